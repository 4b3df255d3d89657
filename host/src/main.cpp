/*
 * Parses the command line, checks the embedded context, then runs either the loopback HTTP server
 * or the desktop window.
 */
#include <cstdio>
#include <cstring>
#include <string_view>

#include "serve_mode.hpp"
#include "static_context.hpp"
#include "terralux/version.hpp"
#include "window.hpp"

namespace {

constexpr int kStartupFailure = 101;

void usage() {
  std::printf(
      "uso: terralux              abre o aplicativo\n"
      "     terralux --serve 127.0.0.1:PORTA\n"
      "                           serve a interface e o núcleo por HTTP em loopback\n"
      "     terralux --version\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::string_view serveAddress;
  // --version and --help end the program at once. For --serve the last address given wins, and a
  // trailing --serve with no value is ignored.
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--version") {
      std::printf("%s %s\n", terralux::kProductName, terralux::kVersion);
      return 0;
    }
    if (arg == "--help" || arg == "-h") {
      usage();
      return 0;
    }
    if (arg == "--serve" && i + 1 < argc) {
      serveAddress = argv[++i];
    } else if (arg.starts_with("--serve=")) {
      serveAddress = arg.substr(std::strlen("--serve="));
    }
  }

  // The context is built before either mode, so a broken asset table stops start-up with
  // kStartupFailure instead of opening an empty page.
  try {
    terralux::host::assembleStaticContext();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "terralux: falha ao preparar o contexto do aplicativo: %s\n", e.what());
    return kStartupFailure;
  }

  // An empty address, including "--serve=", leads to window mode.
  if (!serveAddress.empty()) return terralux::host::runServeMode(serveAddress);
  return terralux::host::runWindow(argc, argv);
}
