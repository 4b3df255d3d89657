#include "terralux/bridge/operations.hpp"

namespace terralux::bridge {

std::vector<Operation> zoningOperations() {
  return {};
}

}  // namespace terralux::bridge
