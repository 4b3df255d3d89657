// monitoring.*: NDVI series and scenes, which need a satellite imagery source.
#include "routers/context.hpp"

namespace terralux::server {

Json imageryNotConfigured(Context& ctx);

void registerMonitoringRouter(ProcedureTable& t) {
  t["monitoring.serie"] = {member("VISUALIZADOR"), imageryNotConfigured};
  t["monitoring.imagem"] = {member("VISUALIZADOR"), imageryNotConfigured};
}

}  // namespace terralux::server
