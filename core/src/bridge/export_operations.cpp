#include "terralux/bridge/operations.hpp"

namespace terralux::bridge {

std::vector<Operation> exportOperations() {
  return {};
}

}  // namespace terralux::bridge
