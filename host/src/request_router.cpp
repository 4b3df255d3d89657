/*
 * Routes one request by path: bridge operations under /core/, the settings document, or embedded
 * assets. It returns status, content type and body for the scheme handler or the HTTP server to
 * send.
 */
#include "request_router.hpp"

#include "asset_table.hpp"
#include "settings.hpp"
#include "terralux/bridge/operations.hpp"
#include "terralux/text/json.hpp"

namespace terralux::host {

namespace {

constexpr std::string_view kBridgePrefix = "/core/";
constexpr std::string_view kJson = "application/json";

// Query and fragment are cut off, so "/app.js?v=2" finds "/app.js".
std::string_view stripQuery(std::string_view path) {
  auto cut = path.find_first_of("?#");
  return cut == std::string_view::npos ? path : path.substr(0, cut);
}

HostResponse bridgeError(int status, const std::string& message) {
  return {status, std::string(kJson), text::dumpJson({{"error", {{"message", message}}}})};
}

}  // namespace

HostResponse handleRequest(std::string_view method, std::string_view rawPath,
                           std::string_view body) {
  std::string_view path = stripQuery(rawPath);
  if (path.starts_with(kBridgePrefix)) {
    if (method != "POST") return bridgeError(405, "Use POST para chamar operações do núcleo.");
    // The operation name is the rest of the path, so "/core/importar" passes "importar". The
    // bridge's status and body pass through unchanged.
    bridge::Reply reply = bridge::dispatch(path.substr(kBridgePrefix.size()), body);
    return {reply.status, std::string(kJson), std::move(reply.body)};
  }
  // This is checked before the method test, so any method gets the settings.
  if (path == "/settings.json") {
    return {200, std::string(kJson), text::dumpJson(settingsFromEnvironment())};
  }
  if (method != "GET" && method != "HEAD") {
    return {405, "text/plain; charset=utf-8", "Método não permitido"};
  }
  const Asset* asset = findAsset(embeddedAssets(), path);
  if (!asset) return {404, "text/plain; charset=utf-8", "Não encontrado"};
  // The content type follows the entry actually found, so "/reports" served from "/reports.html"
  // goes out as text/html.
  return {200, std::string(contentTypeFor(asset->path)), decompress(*asset)};
}

}  // namespace terralux::host
