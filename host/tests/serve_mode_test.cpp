#include <gtest/gtest.h>

#include "serve_mode.hpp"

namespace terralux::host {
namespace {

TEST(ParseLoopbackAddressTest, AcceptsOnlyLoopback) {
  struct Row {
    const char* text;
    bool accepted;
    const char* host;
    int port;
  };
  const Row rows[] = {
      {"127.0.0.1:8080", true, "127.0.0.1", 8080},
      {"127.1.2.3:0", true, "127.1.2.3", 0},
      {"localhost:5173", true, "127.0.0.1", 5173},
      {"[::1]:9000", true, "::1", 9000},
      {"0.0.0.0:8080", false, "", 0},
      {"192.168.0.10:8080", false, "", 0},
      {"10.0.0.1:80", false, "", 0},
      {"127.0.0.1", false, "", 0},
      {"127.0.0.1:99999", false, "", 0},
      {"127.0.0.1:80x", false, "", 0},
      {"127.0.0:80", false, "", 0},
      {"127.0.0.1.5:80", false, "", 0},
      {"example.com:80", false, "", 0},
  };
  for (const Row& row : rows) {
    auto parsed = parseLoopbackAddress(row.text);
    EXPECT_EQ(parsed.has_value(), row.accepted) << row.text;
    // Host and port are compared only when the row expects acceptance, so a wrongly accepted row
    // fails once without also comparing empty fields.
    if (parsed && row.accepted) {
      EXPECT_EQ(parsed->host, row.host) << row.text;
      EXPECT_EQ(parsed->port, row.port) << row.text;
    }
  }
}

TEST(OriginAllowedTest, OwnOriginOrNone) {
  EXPECT_TRUE(originAllowed("", 8080));
  EXPECT_TRUE(originAllowed("http://127.0.0.1:8080", 8080));
  EXPECT_TRUE(originAllowed("http://localhost:8080", 8080));
  EXPECT_FALSE(originAllowed("http://127.0.0.1:8081", 8080));
  EXPECT_FALSE(originAllowed("https://evil.example", 8080));
  // The literal origin "null" is rejected, even though an absent Origin passes.
  EXPECT_FALSE(originAllowed("null", 8080));
}

}  // namespace
}  // namespace terralux::host
