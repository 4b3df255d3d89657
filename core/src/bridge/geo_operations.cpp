#include "terralux/bridge/operations.hpp"

namespace terralux::bridge {

std::vector<Operation> geoOperations() {
  return {};
}

}  // namespace terralux::bridge
