#include "routers/context.hpp"

namespace terralux::server {

void registerPlatformRouter(ProcedureTable&) {}

}  // namespace terralux::server
