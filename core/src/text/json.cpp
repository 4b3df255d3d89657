/*
 * Parses JSON with a limit on nesting depth and writes it back out. Every parse failure becomes a
 * UserError.
 */
#include "terralux/text/json.hpp"

#include "terralux/error.hpp"

namespace terralux::text {

namespace {
struct TooDeep {};
}  // namespace

nlohmann::json parseJson(std::string_view text, int maxDepth) {
  try {
    return nlohmann::json::parse(
        text.begin(), text.end(),
        [maxDepth](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
          // The callback sees the nesting depth of each event. Throwing a type private to this
          // file lets the depth failure be told apart from other parse errors below.
          if (depth > maxDepth) throw TooDeep{};
          return true;
        });
  } catch (const TooDeep&) {
    throw UserError("JSON inválido: aninhamento profundo demais.");
  } catch (const nlohmann::json::exception&) {
    throw UserError("JSON inválido.");
  }
}

std::string dumpJson(const nlohmann::json& value) {
  // Compact output with non-ASCII kept as is. Invalid UTF-8 is replaced by U+FFFD instead of
  // throwing.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace terralux::text
