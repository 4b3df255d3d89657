#pragma once

#include <string>
#include <vector>

namespace terralux::server::store {

//! One numbered schema step; statements are separated by a semicolon at the end of a line.
struct Migration {
  int version;
  const char* name;
  const char* sql;
};

//! Every migration compiled into the binary, in version order.
const std::vector<Migration>& migrations();

}  // namespace terralux::server::store
