#include "routers/context.hpp"

namespace terralux::server {

void registerCampoRouter(ProcedureTable&) {}

}  // namespace terralux::server
