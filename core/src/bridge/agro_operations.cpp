#include "terralux/bridge/operations.hpp"

namespace terralux::bridge {

std::vector<Operation> agroOperations() {
  return {};
}

}  // namespace terralux::bridge
