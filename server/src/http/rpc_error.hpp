#pragma once

#include <stdexcept>
#include <string>

namespace terralux::server {

//! The failure kinds of the wire form, each with its HTTP status.
enum class ErrorCode {
  BadRequest,
  Unauthorized,
  Forbidden,
  NotFound,
  MethodNotSupported,
  Conflict,
  PayloadTooLarge,
  TooManyRequests,
  Internal,
};

int httpStatus(ErrorCode code);
//! The numeric JSON-RPC style code carried in error.code.
int jsonRpcCode(ErrorCode code);
const char* codeName(ErrorCode code);

//! A failure that ends a request with a pt-BR message the page shows as it stands.
//! inputPath names the field of the input that broke a rule, when there is one.
class RpcError : public std::runtime_error {
 public:
  RpcError(ErrorCode code, const std::string& message, std::string inputPath = {})
      : std::runtime_error(message), code_(code), inputPath_(std::move(inputPath)) {}
  ErrorCode code() const { return code_; }
  const std::string& inputPath() const { return inputPath_; }

 private:
  ErrorCode code_;
  std::string inputPath_;
};

inline RpcError notFound(const std::string& message) { return {ErrorCode::NotFound, message}; }
inline RpcError forbidden(const std::string& message) { return {ErrorCode::Forbidden, message}; }
inline RpcError badRequest(const std::string& message) { return {ErrorCode::BadRequest, message}; }
inline RpcError conflict(const std::string& message) { return {ErrorCode::Conflict, message}; }

}  // namespace terralux::server
