#pragma once

#include <stdexcept>
#include <string>

namespace terralux {

//! A failure the user reads: what() is the pt-BR message the page shows as it stands.
class UserError : public std::runtime_error {
 public:
  explicit UserError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace terralux
