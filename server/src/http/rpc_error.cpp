/*
 * Maps each ErrorCode to the HTTP status, the numeric error.code and the name carried in the error
 * envelope. When a code is added, all three switches must be updated together.
 */
#include "http/rpc_error.hpp"

namespace terralux::server {

int httpStatus(ErrorCode code) {
  switch (code) {
    case ErrorCode::BadRequest: return 400;
    case ErrorCode::Unauthorized: return 401;
    case ErrorCode::Forbidden: return 403;
    case ErrorCode::NotFound: return 404;
    case ErrorCode::MethodNotSupported: return 405;
    case ErrorCode::Conflict: return 409;
    case ErrorCode::PayloadTooLarge: return 413;
    case ErrorCode::TooManyRequests: return 429;
    case ErrorCode::Internal: return 500;
  }
  // Reached only for a value outside the enumerators, which is then treated as an internal error.
  return 500;
}

int jsonRpcCode(ErrorCode code) {
  switch (code) {
    // Apart from -32600 and -32603, each code is -32000 minus the status's offset above 400; for
    // example, 429 gives -32029.
    case ErrorCode::BadRequest: return -32600;
    case ErrorCode::Unauthorized: return -32001;
    case ErrorCode::Forbidden: return -32003;
    case ErrorCode::NotFound: return -32004;
    case ErrorCode::MethodNotSupported: return -32005;
    case ErrorCode::Conflict: return -32009;
    case ErrorCode::PayloadTooLarge: return -32013;
    case ErrorCode::TooManyRequests: return -32029;
    case ErrorCode::Internal: return -32603;
  }
  return -32603;
}

const char* codeName(ErrorCode code) {
  switch (code) {
    case ErrorCode::BadRequest: return "BAD_REQUEST";
    case ErrorCode::Unauthorized: return "UNAUTHORIZED";
    case ErrorCode::Forbidden: return "FORBIDDEN";
    case ErrorCode::NotFound: return "NOT_FOUND";
    case ErrorCode::MethodNotSupported: return "METHOD_NOT_SUPPORTED";
    case ErrorCode::Conflict: return "CONFLICT";
    case ErrorCode::PayloadTooLarge: return "PAYLOAD_TOO_LARGE";
    case ErrorCode::TooManyRequests: return "TOO_MANY_REQUESTS";
    case ErrorCode::Internal: return "INTERNAL_SERVER_ERROR";
  }
  return "INTERNAL_SERVER_ERROR";
}

}  // namespace terralux::server
