/*
 * Parses client JSON under a depth limit, turning each parse failure into a BAD_REQUEST RpcError,
 * and dumps replies as compact text.
 */
#include "http/json.hpp"

#include "http/rpc_error.hpp"

namespace terralux::server {

namespace {
struct TooDeep {};
}  // namespace

Json parseInputJson(std::string_view text) {
  try {
    return Json::parse(text.begin(), text.end(), [](int depth, Json::parse_event_t, Json&) {
      // The parser callback sees the depth of each value; past kMaxInputDepth it throws to abort
      // the parse.
      if (depth > kMaxInputDepth) throw TooDeep{};
      return true;
    });
  } catch (const TooDeep&) {
    throw RpcError(ErrorCode::BadRequest, "JSON inválido: aninhamento profundo demais.");
  } catch (const nlohmann::json::exception&) {
    throw RpcError(ErrorCode::BadRequest, "JSON inválido na requisição.");
  }
}

std::string dumpJson(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace terralux::server
