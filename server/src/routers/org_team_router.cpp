// org.* team procedures: members, roles, portfolios and technicians.
#include "routers/context.hpp"

namespace terralux::server {

void registerOrgTeamProcedures(ProcedureTable&) {}

}  // namespace terralux::server
