#pragma once

#include <string>
#include <vector>

namespace terralux::server {

//! Server settings, from TERRALUX_* environment variables with safe defaults.
struct Settings {
  std::string listenHost = "127.0.0.1";
  int listenPort = 8787;
  std::string dataDir = "./var";
  std::string databaseUrl;  //!< empty: SQLite file under dataDir
  //! Allowed CORS origins; an entry ending in ":*" allows any port of that host.
  std::vector<std::string> corsOrigins = {"terralux://app", "http://127.0.0.1:*", "http://localhost:*"};
  std::string smtpUrl;
  std::string smtpFrom = "Terralux <nao-responda@terralux.local>";
  //! Address the reset link opens; the token travels after "#" as the page's routes do.
  std::string appUrl = "terralux://app/";
  int accessTtlSeconds = 15 * 60;
  int refreshTtlSeconds = 30 * 24 * 3600;
  int resetTtlSeconds = 3600;
  int loginMaxFailures = 10;
  int loginWindowSeconds = 15 * 60;
  int threads = 96;
  std::size_t maxBodyBytes = 32u << 20;

  //! Reads the environment; throws std::invalid_argument with a pt-BR message on a bad value.
  static Settings fromEnvironment();
};

}  // namespace terralux::server
