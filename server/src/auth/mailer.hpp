#pragma once

#include <string>

#include "settings.hpp"

namespace terralux::server {

//! Sends mail by SMTP when TERRALUX_SMTP_URL is set; otherwise writes it to
//! <data dir>/outbox, a folder only the server's user can read.
class Mailer {
 public:
  explicit Mailer(const Settings& settings);
  //! Never throws: a mail that cannot go out is logged (without its content).
  void send(const std::string& to, const std::string& subject, const std::string& body);
  std::string outboxDir() const;

 private:
  void writeToOutbox(const std::string& message);
  void sendSmtp(const std::string& to, const std::string& message);
  const Settings& settings_;
};

}  // namespace terralux::server
