#pragma once

#include <string>
#include <string_view>

namespace terralux::host {

struct HostResponse {
  int status = 200;
  std::string contentType;
  std::string body;
};

//! Answers one page request, the same way for the window's scheme and for serve mode:
//! POST /core/<op> runs a core operation, /settings.json gives the service addresses,
//! anything else is an embedded asset (with the path fallbacks).
HostResponse handleRequest(std::string_view method, std::string_view path, std::string_view body);

}  // namespace terralux::host
