#pragma once

#include <string>

#include "auth/mailer.hpp"
#include "settings.hpp"
#include "store/database.hpp"

namespace terralux::server {

struct RpcRequest {
  std::string procedure;   //!< "router.procedure"
  bool isPost = false;
  bool hasInput = false;   //!< an ?input= parameter or a non-empty body was sent
  std::string inputText;
  std::string bearerToken;
  std::string clientAddress;
};

struct RpcReply {
  int status = 200;
  std::string body;  //!< the JSON envelope
};

//! Runs one procedure call: lookup, method, authentication and role, input rules, handler.
//! Every failure becomes the error envelope; unexpected ones are logged with a request id
//! and answered without internals.
class Dispatcher {
 public:
  Dispatcher(const Settings& settings, store::Database& database, Mailer& mailer)
      : settings_(settings), database_(database), mailer_(mailer) {}
  RpcReply call(const RpcRequest& request);

 private:
  const Settings& settings_;
  store::Database& database_;
  Mailer& mailer_;
};

//! The error envelope of the wire form.
std::string errorEnvelope(int jsonCode, const std::string& message, const std::string& codeName, int httpStatus,
                          const std::string& path, const std::string& inputPath = {});

}  // namespace terralux::server
