// The HTTP wire form: envelopes, statuses, limits and CORS, against a real server process.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "server_process.hpp"

namespace terralux::test {
namespace {

// Sends raw bytes and returns the whole reply text (for what a client library would not send).
std::string rawExchange(int port, const std::string& request) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return {};
  // MSG_NOSIGNAL stops a server that closes early, as when it refuses a body before reading it,
  // from raising SIGPIPE in the test process.
  send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string reply;
  char buf[4096];
  // Each recv waits at most 5 seconds, so a server that neither answers in full nor closes ends
  // the loop instead of hanging the test.
  timeval tv{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  // Stops once the whole reply is in: the server may keep the connection a while after it.
  while (true) {
    auto n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    reply.append(buf, static_cast<std::size_t>(n));
    // The reply is complete once the header block has ended, a Content-Length header sits inside
    // it, and the bytes after the blank line reach that length. std::stoul reads the digits after
    // the 16-character label and stops at the CR. For example, a blank line at offset 100 and a
    // length of 50 need 154 bytes. The label is matched case-sensitively, so a reply without it is
    // read until close or timeout.
    auto headerEnd = reply.find("\r\n\r\n");
    auto lengthAt = reply.find("Content-Length: ");
    if (headerEnd != std::string::npos && lengthAt != std::string::npos && lengthAt < headerEnd &&
        reply.size() >= headerEnd + 4 + std::stoul(reply.substr(lengthAt + 16)))
      break;
  }
  close(fd);
  return reply;
}

TEST(WireForm, HealthAndSuccessEnvelope) {
  auto& server = sharedServer();
  auto c = server.client();
  // The health check lives outside /trpc and needs no token.
  auto health = c.Get("/healthz");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);

  auto account = signUp(server, "wire");
  auto me = server.get("auth.me", Json(), account.accessToken);
  EXPECT_EQ(me.status, 200);
  // A success carries its payload under result.data.
  EXPECT_TRUE(me.body.at("result").contains("data"));
}

// One row of the failure table. The method and path go to the server as given, and the body is
// sent only for POST. authorised adds the bearer token. status and code are the expected HTTP
// status and error.data.code.
struct FailureCase {
  const char* name;
  const char* method;
  const char* path;
  const char* body;
  bool authorised;
  int status;
  const char* code;
};

class Failures : public testing::TestWithParam<FailureCase> {};

TEST_P(Failures, AnswerTheErrorEnvelopeWithItsStatus) {
  const auto& c = GetParam();
  auto& server = sharedServer();
  // Static, so the first case signs the account up once and every other case in the process shares
  // it.
  static Account account = signUp(server, "fail");
  auto client = server.client();
  httplib::Headers headers;
  if (c.authorised) headers.emplace("Authorization", "Bearer " + account.accessToken);
  auto res = std::string(c.method) == "GET" ? client.Get(c.path, headers)
                                            : client.Post(c.path, headers, c.body, "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, c.status);
  auto body = Json::parse(res->body);
  const auto& error = body.at("error");
  // Every failure shares one envelope: an integer error.code, a non-empty message, and error.data
  // repeating the code name and the HTTP status.
  EXPECT_TRUE(error.at("code").is_number_integer());
  EXPECT_FALSE(error.at("message").get<std::string>().empty());
  EXPECT_EQ(error.at("data").at("code"), c.code);
  EXPECT_EQ(error.at("data").at("httpStatus"), c.status);
}

// The generator names each instance after its row, so a failure reads with a suffix such as
// no_token. Row names must therefore stay valid test-name identifiers.
INSTANTIATE_TEST_SUITE_P(
    Table, Failures,
    testing::Values(
        FailureCase{"unknown_procedure", "GET", "/trpc/producers.nada", "", true, 404, "NOT_FOUND"},
        FailureCase{"unknown_path", "GET", "/outra/coisa", "", true, 404, "NOT_FOUND"},
        FailureCase{"no_token", "GET", "/trpc/auth.me", "", false, 401, "UNAUTHORIZED"},
        FailureCase{"query_by_post", "POST", "/trpc/auth.me", "", true, 405, "METHOD_NOT_SUPPORTED"},
        FailureCase{"mutation_by_get", "GET", "/trpc/producers.create", "", true, 405, "METHOD_NOT_SUPPORTED"},
        FailureCase{"malformed_json", "POST", "/trpc/producers.create", "{\"nome\":", true, 400, "BAD_REQUEST"},
        FailureCase{"broken_rule", "POST", "/trpc/producers.create", "{\"nome\":\"\"}", true, 400, "BAD_REQUEST"},
        FailureCase{"bad_query_input", "GET", "/trpc/fields.get?input=%7Bnope", "", true, 400, "BAD_REQUEST"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST(WireForm, DeepJsonIsRefusedNotCrashing) {
  auto& server = sharedServer();
  auto account = signUp(server, "deep");
  // The input is 100000 opening brackets nested under config and never closed. The server must
  // answer 400, and the health check that follows shows the process survived.
  std::string deep(100000, '[');
  auto res = server.client().Post("/trpc/org.setConfig", {{"Authorization", "Bearer " + account.accessToken}},
                                  "{\"config\":" + deep, "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 400);
  EXPECT_EQ(server.client().Get("/healthz")->status, 200);
}

TEST(WireForm, RuleRefusalCarriesTheMessageAndField) {
  auto& server = sharedServer();
  // senha is too short, and the refusal names the field in inputPath and the procedure in path as
  // well as giving the message.
  auto r = server.post("auth.register", {{"nome", "A"}, {"email", "a@b.co"}, {"senha", "curta"}, {"organizacaoNome", "O"}});
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.message(), "A senha deve ter ao menos 8 caracteres");
  EXPECT_EQ(r.body["error"]["data"]["inputPath"], "senha");
  EXPECT_EQ(r.body["error"]["data"]["path"], "auth.register");
}

TEST(WireForm, OversizedAndUndeclaredBodiesAreRefusedBeforeReading) {
  auto& server = sharedServer();
  // The request declares 40,000,000 bytes but sends one. A 413 can only come back if the server
  // judges the declared length before reading. Otherwise it would wait for the rest until
  // rawExchange times out.
  auto big = rawExchange(server.port(),
                         "POST /trpc/producers.create HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                         "Content-Length: 40000000\r\n\r\n{");
  EXPECT_NE(big.find("HTTP/1.1 413"), std::string::npos) << big;
  EXPECT_NE(big.find("PAYLOAD_TOO_LARGE"), std::string::npos);

  // A chunked body, sent with no Content-Length, is refused with 400.
  auto chunked = rawExchange(server.port(),
                             "POST /trpc/producers.create HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                             "Transfer-Encoding: chunked\r\n\r\n5\r\n{\"a\":\r\n0\r\n\r\n");
  EXPECT_NE(chunked.find("HTTP/1.1 400"), std::string::npos) << chunked;

  // A body just under the limit is read and judged on its content.
  auto account = signUp(server, "big");
  // 31 << 20 is 32,505,856 bytes, below the size refused above. The reply is 400, not 413, so the
  // body was read and then refused for its content.
  std::string logo(31u << 20, 'a');
  auto res = server.client().Post("/trpc/org.setBranding", {{"Authorization", "Bearer " + account.accessToken}},
                                  "{\"logoBase64\":\"" + logo + "\"}", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 400);
}

TEST(WireForm, CorsAnswersAllowedOriginsOnly) {
  auto& server = sharedServer();
  struct Row {
    const char* origin;
    bool allowed;
  };
  // Three origins are allowed and two refused. The last puts a loopback address in front of
  // another host, to show that a matching prefix is not enough.
  for (auto row : {Row{"terralux://app", true}, Row{"http://127.0.0.1:5173", true}, Row{"http://localhost:41234", true},
                   Row{"https://evil.example", false}, Row{"http://127.0.0.1.evil.example:80", false}}) {
    auto c = server.client();
    auto pre = c.Options("/trpc/auth.login", {{"Origin", row.origin},
                                              {"Access-Control-Request-Method", "POST"},
                                              {"Access-Control-Request-Headers", "content-type,authorization"}});
    ASSERT_TRUE(pre);
    // A preflight answers 204 either way, but only an allowed origin is echoed. httplib returns an
    // empty string for the absent header.
    EXPECT_EQ(pre->status, 204);
    EXPECT_EQ(pre->get_header_value("Access-Control-Allow-Origin"), row.allowed ? row.origin : "") << row.origin;
    if (row.allowed) {
      EXPECT_NE(pre->get_header_value("Access-Control-Allow-Headers").find("authorization"), std::string::npos);
      // An actual request from an allowed origin also carries the echo, not only the preflight.
      auto get = c.Get("/trpc/auth.me", {{"Origin", row.origin}});
      EXPECT_EQ(get->get_header_value("Access-Control-Allow-Origin"), row.origin);
    }
  }
}

}  // namespace
}  // namespace terralux::test
