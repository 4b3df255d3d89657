#include "routers/context.hpp"

namespace terralux::server {

void registerZonesRouter(ProcedureTable&) {}

}  // namespace terralux::server
