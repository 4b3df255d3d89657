#pragma once

#include <memory>
#include <string>

#include "http/dispatcher.hpp"
#include "settings.hpp"

namespace terralux::server {

//! The HTTP front: /trpc/<router>.<procedure>, /healthz, CORS, body and time limits.
class Listener {
 public:
  Listener(const Settings& settings, Dispatcher& dispatcher);
  ~Listener();
  //! Binds the configured address; returns the port (useful with port 0). Throws on failure.
  int bind();
  //! Serves until stop().
  void run();
  void stop();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

//! Whether origin matches the allowed list (an entry ending in ":*" allows any port).
bool originAllowed(const std::vector<std::string>& allowed, const std::string& origin);

}  // namespace terralux::server
