/*
 * Builds the one table that maps procedure names to their guards and handlers, by calling each
 * router's register function on the same ProcedureTable. The function-local static is initialised
 * once, on the first call, and C++ guarantees that initialisation is thread-safe. Every later call
 * returns the same table by reference.
 */
#include "routers/context.hpp"

namespace terralux::server {

// Registration assigns by name, so a router registered later would replace an earlier entry with
// the same name.
const ProcedureTable& procedureTable() {
  static const ProcedureTable table = [] {
    ProcedureTable t;
    registerAuthRouter(t);
    registerOrgRouter(t);
    registerProducersRouter(t);
    registerFarmsRouter(t);
    registerFieldsRouter(t);
    registerZonesRouter(t);
    registerAnalysesRouter(t);
    registerProgramacaoRouter(t);
    registerMonitoringRouter(t);
    registerPlatformRouter(t);
    registerCampoRouter(t);
    return t;
  }();
  return table;
}

}  // namespace terralux::server
