/*
 * Formats Unix milliseconds as ISO 8601 UTC text with a three-digit millisecond fraction. For
 * example, 1500 ms gives a seconds field of 01 and a fraction of .500.
 */
#include "routers/records.hpp"

#include <fmt/format.h>

#include <ctime>

namespace terralux::server {

std::string isoTime(long long ms) {
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                     tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms % 1000));
}

}  // namespace terralux::server
