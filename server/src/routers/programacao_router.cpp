#include "routers/context.hpp"

namespace terralux::server {

void registerProgramacaoRouter(ProcedureTable&) {}

}  // namespace terralux::server
