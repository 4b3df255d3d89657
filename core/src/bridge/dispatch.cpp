/*
 * Routes a named operation to its handler and wraps the outcome as a status code and a JSON body.
 * The table is built once, on first use, from the five operation groups. A name repeated across
 * groups keeps the first handler, because emplace does not overwrite.
 */
#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "terralux/bridge/operations.hpp"
#include "terralux/error.hpp"
#include "terralux/text/json.hpp"

namespace terralux::bridge {

namespace {

using Table = std::unordered_map<std::string, Handler>;

const Table& table() {
  static const Table kTable = [] {
    Table result;
    for (auto group : {sistemaOperations, agroOperations, geoOperations, zoningOperations,
                       exportOperations}) {
      for (auto& op : group()) result.emplace(std::move(op.name), std::move(op.handler));
    }
    return result;
  }();
  return kTable;
}

Reply errorReply(int status, const std::string& message) {
  return {status, text::dumpJson({{"error", {{"message", message}}}})};
}

}  // namespace

Reply dispatch(std::string_view name, std::string_view body) {
  const auto& ops = table();
  auto found = ops.find(std::string(name));
  if (found == ops.end()) {
    return errorReply(404, "Operação desconhecida: " + std::string(name) + ".");
  }
  try {
    // An empty body becomes JSON null, which the handlers read as having no members.
    nlohmann::json input = body.empty() ? nlohmann::json() : text::parseJson(body);
    nlohmann::json output = found->second(input);
    // Success replies nest the handler output under result.data.
    return {200, text::dumpJson({{"result", {{"data", std::move(output)}}}})};
  } catch (const UserError& e) {
    return errorReply(400, e.what());
  } catch (const nlohmann::json::exception& e) {
    // Input of the wrong shape for the operation's records.
    return errorReply(400, "Dados inválidos para a operação " + std::string(name) + ".");
  } catch (const std::exception& e) {
    // Only unexpected failures are logged; the reply hides their message behind a generic 500.
    std::fprintf(stderr, "bridge: %.*s failed: %s\n", static_cast<int>(name.size()), name.data(),
                 e.what());
    return errorReply(500, "Erro interno ao executar a operação.");
  }
}

std::vector<std::string> operationNames() {
  std::vector<std::string> names;
  for (const auto& [name, handler] : table()) names.push_back(name);
  // Sorted because unordered_map iteration order is unspecified.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace terralux::bridge
