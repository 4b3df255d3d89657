#include "routers/context.hpp"

namespace terralux::server {

void registerMonitoringRouter(ProcedureTable&) {}

}  // namespace terralux::server
