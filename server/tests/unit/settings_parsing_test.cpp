// Settings that turn outside text into connection and origin decisions.
#include <gtest/gtest.h>

#include <stdexcept>

#include "http/listener.hpp"
#include "store/database.hpp"

using terralux::server::originAllowed;
using terralux::server::store::postgresConnectString;

// URLs become libpq key/value strings. The port defaults to 5432 when absent, percent-escapes in
// the password are decoded and a quote inside it is backslash-escaped, brackets are stripped from
// an IPv6 host, and query parameters are appended as extra keys.
TEST(PostgresUrl, ConvertsToKeyValueWithAnExplicitPort) {
  struct Row {
    const char* url;
    const char* expected;
  };
  for (auto row : {
           Row{"postgresql://postgres@127.0.0.1:5433/terralux", "user='postgres' host='127.0.0.1' port='5433' dbname='terralux'"},
           Row{"postgres://db.internal/app", "host='db.internal' port='5432' dbname='app'"},
           Row{"postgresql://u:p%40ss%27w@h:6000/d?sslmode=require",
               "user='u' password='p@ss\\'w' host='h' port='6000' dbname='d' sslmode='require'"},
           Row{"postgresql://u@[::1]:5434/d", "user='u' host='::1' port='5434' dbname='d'"},
       })
    EXPECT_EQ(postgresConnectString(row.url), row.expected) << row.url;
  // A scheme other than postgres or postgresql, or a malformed percent-escape, is refused with
  // std::invalid_argument instead of producing a string.
  EXPECT_THROW(postgresConnectString("mysql://x/y"), std::invalid_argument);
  EXPECT_THROW(postgresConnectString("postgresql://u:%zz@h/d"), std::invalid_argument);
}

// A trailing ":*" entry accepts only a non-empty numeric port after that exact host. A longer host
// sharing the prefix, a text suffix, or a missing port is refused, and other entries must match
// the whole origin.
TEST(CorsOrigins, ExactOrAnyPortOfAListedHost) {
  const std::vector<std::string> allowed = {"terralux://app", "http://127.0.0.1:*"};
  struct Row {
    const char* origin;
    bool ok;
  };
  for (auto row : {Row{"terralux://app", true}, Row{"http://127.0.0.1:5173", true}, Row{"http://127.0.0.1:", false},
                   Row{"http://127.0.0.1:80.evil.example", false}, Row{"http://127.0.0.10:80", false},
                   Row{"terralux://app.evil", false}, Row{"null", false}, Row{"", false}})
    EXPECT_EQ(originAllowed(allowed, row.origin), row.ok) << row.origin;
}
