#include "settings.hpp"

#include <cstdlib>
#include <stdexcept>

namespace terralux::server {

namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

int positiveInt(const char* name, int fallback) {
  auto v = env(name);
  if (v.empty()) return fallback;
  try {
    std::size_t used = 0;
    int n = std::stoi(v, &used);
    if (used == v.size() && n > 0) return n;
  } catch (const std::exception&) {
  }
  throw std::invalid_argument(std::string("valor inválido em ") + name + ": " + v);
}

}  // namespace

Settings Settings::fromEnvironment() {
  Settings s;
  if (auto listen = env("TERRALUX_LISTEN"); !listen.empty()) {
    auto colon = listen.rfind(':');
    if (colon == std::string::npos) throw std::invalid_argument("TERRALUX_LISTEN deve ser HOST:PORTA");
    s.listenHost = listen.substr(0, colon);
    if (s.listenHost.size() > 2 && s.listenHost.front() == '[') s.listenHost = s.listenHost.substr(1, s.listenHost.size() - 2);
    try {
      std::size_t used = 0;
      s.listenPort = std::stoi(listen.substr(colon + 1), &used);
      if (used != listen.size() - colon - 1 || s.listenPort < 0 || s.listenPort > 65535) throw std::out_of_range("port");
    } catch (const std::exception&) {
      throw std::invalid_argument("porta inválida em TERRALUX_LISTEN: " + listen);
    }
  }
  if (auto d = env("TERRALUX_DATA_DIR"); !d.empty()) s.dataDir = d;
  s.databaseUrl = env("TERRALUX_DATABASE_URL");
  if (auto origins = env("TERRALUX_CORS_ORIGINS"); !origins.empty()) {
    s.corsOrigins.clear();
    std::size_t start = 0;
    while (start <= origins.size()) {
      auto comma = origins.find(',', start);
      auto item = origins.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      auto b = item.find_first_not_of(' '), e = item.find_last_not_of(' ');
      if (b != std::string::npos) s.corsOrigins.push_back(item.substr(b, e - b + 1));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  s.smtpUrl = env("TERRALUX_SMTP_URL");
  if (auto f = env("TERRALUX_SMTP_FROM"); !f.empty()) s.smtpFrom = f;
  if (auto a = env("TERRALUX_APP_URL"); !a.empty()) s.appUrl = a;
  s.accessTtlSeconds = positiveInt("TERRALUX_ACCESS_TTL_SECONDS", s.accessTtlSeconds);
  s.refreshTtlSeconds = positiveInt("TERRALUX_REFRESH_TTL_SECONDS", s.refreshTtlSeconds);
  s.loginMaxFailures = positiveInt("TERRALUX_LOGIN_MAX_FAILURES", s.loginMaxFailures);
  s.loginWindowSeconds = positiveInt("TERRALUX_LOGIN_WINDOW_SECONDS", s.loginWindowSeconds);
  s.threads = positiveInt("TERRALUX_THREADS", s.threads);
  return s;
}

}  // namespace terralux::server
