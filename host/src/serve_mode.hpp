#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace terralux::host {

struct ListenAddress {
  std::string host;
  int port = 0;
};

//! "127.0.0.1:PORT", "[::1]:PORT" or "localhost:PORT"; nothing for any other host, since
//! serve mode exposes the bridge and must stay on this machine.
std::optional<ListenAddress> parseLoopbackAddress(std::string_view text);

//! True when a bridge request with this Origin header may run on a server listening on
//! `port`: no Origin at all (a non-browser client) or one of our own loopback origins.
bool originAllowed(std::string_view origin, int port);

//! Serves the assets, /settings.json and the bridge over HTTP until SIGINT/SIGTERM.
//! Prints "Terralux em http://HOST:PORT/" once listening. Returns the exit status.
int runServeMode(std::string_view address);

}  // namespace terralux::host
