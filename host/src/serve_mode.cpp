/*
 * Runs the router over HTTP on a loopback address only. parseLoopbackAddress validates the
 * command-line address, and originAllowed guards bridge calls against other web origins.
 * runServeMode binds, prints the address, then blocks until the server stops. A signal byte on the
 * stop pipe wakes a waiter thread, which calls server.stop().
 */
#include "serve_mode.hpp"

#include <httplib.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <charconv>
#include <cstdio>
#include <thread>

#include "request_router.hpp"

namespace terralux::host {

std::optional<ListenAddress> parseLoopbackAddress(std::string_view text) {
  // Splits at the last colon, so "[::1]:8080" keeps its brackets in the host.
  auto colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view host = text.substr(0, colon);
  std::string_view portText = text.substr(colon + 1);
  int port = -1;
  auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
  // The whole port text must be digits in 0..65535; 0 asks for any free port at bind time.
  if (ec != std::errc() || end != portText.data() + portText.size() || port < 0 || port > 65535) {
    return std::nullopt;
  }
  if (host == "[::1]") return ListenAddress{"::1", port};
  if (host == "localhost") return ListenAddress{"127.0.0.1", port};
  // 127.0.0.0/8, written as a dotted quad.
  int parts[4];
  const char* p = host.data();
  const char* hostEnd = host.data() + host.size();
  for (int i = 0; i < 4; ++i) {
    auto [next, err] = std::from_chars(p, hostEnd, parts[i]);
    if (err != std::errc() || parts[i] < 0 || parts[i] > 255) return std::nullopt;
    p = next;
    if (i < 3) {
      if (p == hostEnd || *p != '.') return std::nullopt;
      ++p;
    }
  }
  if (p != hostEnd || parts[0] != 127) return std::nullopt;
  // The host text is kept as written for binding.
  return ListenAddress{std::string(host), port};
}

bool originAllowed(std::string_view origin, int port) {
  if (origin.empty()) return true;
  std::string suffix = ":" + std::to_string(port);
  for (std::string_view host : {"http://127.0.0.1", "http://localhost", "http://[::1]"}) {
    if (origin == std::string(host) + suffix) return true;
  }
  return false;
}

namespace {

// SIGINT/SIGTERM write a byte here; a thread waiting on the other end stops the server.
// (Libraries may start threads before main, so blocking signals is not reliable.)
int stopPipe[2] = {-1, -1};

void onStopSignal(int) {
  char byte = 1;
  // write is async-signal-safe. Its result is ignored, since nothing more can be done inside the
  // handler.
  [[maybe_unused]] auto n = ::write(stopPipe[1], &byte, 1);
}

}  // namespace

int runServeMode(std::string_view address) {
  auto listen = parseLoopbackAddress(address);
  if (!listen) {
    std::fprintf(stderr,
                 "terralux: o modo servidor só escuta em loopback (127.0.0.1:PORTA, [::1]:PORTA "
                 "ou localhost:PORTA); recebido \"%.*s\".\n",
                 static_cast<int>(address.size()), address.data());
    return 2;
  }

  // The pipe must exist before the handlers are installed, because the handler writes to it.
  if (::pipe(stopPipe) != 0) return 1;
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  httplib::Server server;
  int port = listen->port;
  // port is captured by reference so that, when 0 was requested, the origin check sees the port
  // actually bound below.
  auto handle = [&port](const httplib::Request& req, httplib::Response& res) {
    if (req.path.starts_with("/core/") &&
        !originAllowed(req.get_header_value("Origin"), port)) {
      res.status = 403;
      res.set_content(R"({"error":{"message":"Origem não permitida."}})", "application/json");
      return;
    }
    HostResponse out = handleRequest(req.method, req.path, req.body);
    res.status = out.status;
    // no-store goes on every response the router produces, assets included.
    res.set_header("Cache-Control", "no-store");
    res.set_content(std::move(out.body), out.contentType);
  };
  server.Get(".*", handle);
  server.Post(".*", handle);
  // Request bodies up to 256 MiB are accepted.
  server.set_payload_max_length(256u * 1024u * 1024u);

  // bind_to_any_port returns the chosen port, or a value the check below rejects.
  if (port == 0) {
    port = server.bind_to_any_port(listen->host);
  } else if (!server.bind_to_port(listen->host, port)) {
    port = -1;
  }
  if (port <= 0) {
    std::fprintf(stderr, "terralux: não foi possível escutar em %.*s.\n",
                 static_cast<int>(address.size()), address.data());
    return 1;
  }
  // The IPv6 host is bracketed again so the printed URL is usable.
  std::string shownHost = listen->host == "::1" ? "[::1]" : listen->host;
  std::printf("Terralux em http://%s:%d/\n", shownHost.c_str(), port);
  // Flushed so a parent process reading stdout sees the address at once.
  std::fflush(stdout);

  std::thread waiter([&server] {
    char byte;
    // Only reads interrupted by a signal are retried; a byte, end of file or any other error all
    // stop the server.
    while (::read(stopPipe[0], &byte, 1) < 0 && errno == EINTR) {
    }
    server.stop();
  });
  bool ok = server.listen_after_bind();
  // Wake the waiter if the server ended on its own.
  onStopSignal(0);
  waiter.join();
  // Exit status 2 means a rejected address; 1 means a pipe, bind or listen failure.
  return ok ? 0 : 1;
}

}  // namespace terralux::host
