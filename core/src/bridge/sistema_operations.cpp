/*
 * Registers one bridge operation, "sistema.versao", which ignores its input and answers with the
 * product name and version.
 */
#include "terralux/bridge/operations.hpp"
#include "terralux/version.hpp"

namespace terralux::bridge {

std::vector<Operation> sistemaOperations() {
  return {
      {"sistema.versao",
       [](const nlohmann::json&) {
         return nlohmann::json{{"nome", kProductName}, {"versao", kVersion}};
       }},
  };
}

}  // namespace terralux::bridge
