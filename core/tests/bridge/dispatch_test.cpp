/*
 * Checks dispatch, which runs a named operation on a request body and returns a status with a JSON
 * body. On success the data is wrapped as result.data, on failure the text sits in error.message.
 * Replies are compared as parsed JSON, so key order and spacing do not matter.
 */
#include <gtest/gtest.h>

#include "terralux/bridge/operations.hpp"
#include "terralux/text/json.hpp"

namespace terralux::bridge {
namespace {

struct Case {
  const char* name;
  const char* op;
  const char* body;
  int status;
  const char* expected;  // the whole reply body
  // Lets gtest print a failing case as its operation and body.
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.op << " " << c.body; }
};

class DispatchTest : public ::testing::TestWithParam<Case> {};

TEST_P(DispatchTest, AnswersInTheEnvelope) {
  const Case& c = GetParam();
  Reply reply = dispatch(c.op, c.body);
  EXPECT_EQ(reply.status, c.status);
  EXPECT_EQ(text::parseJson(reply.body), text::parseJson(c.expected));
}

// An empty body must behave like {}, an unknown operation gives 404 with its name in the message,
// and broken JSON gives 400.
INSTANTIATE_TEST_SUITE_P(
    Envelope, DispatchTest,
    ::testing::Values(
        Case{"version", "sistema.versao", "{}", 200,
             R"({"result":{"data":{"nome":"Terralux","versao":"1.2.5"}}})"},
        Case{"emptyBody", "sistema.versao", "", 200,
             R"({"result":{"data":{"nome":"Terralux","versao":"1.2.5"}}})"},
        Case{"unknown", "sistema.nada", "{}", 404,
             R"({"error":{"message":"Operação desconhecida: sistema.nada."}})"},
        Case{"malformed", "sistema.versao", "{\"a\":", 400,
             R"({"error":{"message":"JSON inválido."}})"}),
    [](const auto& info) { return std::string(info.param.name); });

// dispatch must return normally on 100,000 unclosed brackets, with a 400 whose message mentions
// aninhamento.
TEST(DispatchTest, RefusesDeepNestingWithoutCrashing) {
  std::string deep(100000, '[');
  Reply reply = dispatch("sistema.versao", deep);
  EXPECT_EQ(reply.status, 400);
  EXPECT_NE(reply.body.find("aninhamento"), std::string::npos);
}

}  // namespace
}  // namespace terralux::bridge
