#include "routers/context.hpp"

namespace terralux::server {

void registerAnalysesRouter(ProcedureTable&) {}

}  // namespace terralux::server
