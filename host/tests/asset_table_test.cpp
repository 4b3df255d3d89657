/*
 * Tests the embedded web bundle and the host's request handling. findAsset must fall back from an
 * exact path to a ".html" file, then to a folder's index.html, and finally to the root
 * /index.html. contentTypeFor chooses a type by extension. The packed table must match the built
 * bundle byte for byte, share storage between identical files and carry one CSP digest per script.
 * handleRequest must serve the page shell, answer the bridge in a JSON envelope and build its
 * settings from the environment.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "asset_table.hpp"
#include "request_router.hpp"

namespace terralux::host {
namespace {

namespace fs = std::filesystem;

// A tiny table whose "compressed" bytes are never read: lookups only compare paths.
constexpr Asset kTable[] = {
    {"/index.html", {}, 0},
    {"/about.html", {}, 0},
    {"/docs/index.html", {}, 0},
    {"/assets/app.js", {}, 0},
};

// One parameterised lookup: name becomes the test's suffix, request is the path asked for, and
// served is the table path expected back.
struct LookupCase {
  const char* name;
  const char* request;
  const char* served;
  // Lets gtest print a failing case as its quoted request.
  friend void PrintTo(const LookupCase& c, std::ostream* os) { *os << '"' << c.request << '"'; }
};

class FindAssetTest : public ::testing::TestWithParam<LookupCase> {};

TEST_P(FindAssetTest, FollowsTheFallbackOrder) {
  const Asset* asset = findAsset(kTable, GetParam().request);
  ASSERT_NE(asset, nullptr);
  EXPECT_EQ(asset->path, GetParam().served);
}

// Besides the exact, ".html" and folder-index steps, an empty path, a missing file and an app
// route all end at "/index.html", so app routes load the page shell.
INSTANTIATE_TEST_SUITE_P(Paths, FindAssetTest,
                         ::testing::Values(
                             LookupCase{"exact", "/assets/app.js", "/assets/app.js"},
                             LookupCase{"withHtml", "/about", "/about.html"},
                             LookupCase{"folderIndex", "/docs", "/docs/index.html"},
                             LookupCase{"folderSlash", "/docs/", "/docs/index.html"},
                             LookupCase{"root", "/", "/index.html"},
                             LookupCase{"empty", "", "/index.html"},
                             LookupCase{"missingFile", "/nothing/here.js", "/index.html"},
                             LookupCase{"route", "/analises/nova", "/index.html"}),
                         [](const auto& info) { return std::string(info.param.name); });

// With no "/index.html" in the table there is no last fallback, so a miss returns nullptr rather
// than another entry.
TEST(FindAssetTest, NothingWithoutARootPage) {
  constexpr Asset kNoRoot[] = {{"/a.js", {}, 0}};
  EXPECT_EQ(findAsset(kNoRoot, "/b.js"), nullptr);
}

// Matching ignores case, so "CSS" still gives text/css. A dot in a folder name such as "dir.v2" is
// not taken as the extension, so that path gets the generic binary type.
TEST(ContentTypeTest, ByExtension) {
  EXPECT_EQ(contentTypeFor("/index.html"), "text/html; charset=utf-8");
  EXPECT_EQ(contentTypeFor("/assets/index-x.js"), "text/javascript; charset=utf-8");
  EXPECT_EQ(contentTypeFor("/assets/index-x.CSS"), "text/css; charset=utf-8");
  EXPECT_EQ(contentTypeFor("/favicon.ico"), "image/x-icon");
  EXPECT_EQ(contentTypeFor("/a/campo.jpg"), "image/jpeg");
  EXPECT_EQ(contentTypeFor("/font.woff2"), "font/woff2");
  EXPECT_EQ(contentTypeFor("/dir.v2/file"), "application/octet-stream");
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buf;
  buf << in.rdbuf();
  return buf.str();
}

// The packed table against the bundle it was packed from.
TEST(EmbeddedAssetsTest, EveryBundleFileIsServedIntact) {
  // TERRALUX_UI_DIST comes from the build as the folder the table was packed from.
  fs::path dist = TERRALUX_UI_DIST;
  size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dist)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    // Turns a bundle file into the table's key form, e.g. "assets/app.js" becomes
    // "/assets/app.js", with forward slashes on every platform.
    std::string path = "/" + fs::relative(entry.path(), dist).generic_string();
    const Asset* asset = findAsset(embeddedAssets(), path);
    ASSERT_NE(asset, nullptr) << path;
    // Checks the exact path, since findAsset would otherwise hide a missing file behind its
    // /index.html fallback.
    EXPECT_EQ(asset->path, path);
    EXPECT_EQ(decompress(*asset), readFile(entry.path())) << path;
  }
  // Equal counts mean the table holds no entry beyond the bundle's files.
  EXPECT_EQ(embeddedAssets().size(), files);
}

TEST(EmbeddedAssetsTest, IdenticalContentsAreStoredOnce) {
  // The root logo and its copy under /assets must point at the same compressed bytes, and exactly
  // one such copy is expected.
  const Asset* rootLogo = findAsset(embeddedAssets(), "/logo-terralux.png");
  ASSERT_NE(rootLogo, nullptr);
  ASSERT_EQ(rootLogo->path, "/logo-terralux.png");
  int sharing = 0;
  for (const Asset& asset : embeddedAssets()) {
    if (asset.path != rootLogo->path && asset.path.starts_with("/assets/logo-terralux")) {
      EXPECT_EQ(asset.compressed.data(), rootLogo->compressed.data());
      ++sharing;
    }
  }
  EXPECT_EQ(sharing, 1);
}

TEST(EmbeddedAssetsTest, ScriptsHaveCspDigests) {
  size_t scripts = 0;
  for (const Asset& asset : embeddedAssets()) {
    if (asset.path.ends_with(".js")) ++scripts;
  }
  ASSERT_GT(scripts, 0u);
  ASSERT_EQ(embeddedScriptDigests().size(), scripts);
  for (const auto& digest : embeddedScriptDigests()) {
    // 53 characters: 8 for "'sha256-", 44 for the base64 of a 32-byte SHA-256 digest, and 1 for
    // the closing quote.
    EXPECT_EQ(digest.digest.size(), 53u) << digest.path;
    EXPECT_TRUE(digest.digest.starts_with("'sha256-")) << digest.path;
    EXPECT_TRUE(digest.digest.ends_with("'")) << digest.path;
  }
}

TEST(RequestRouterTest, ServesThePageShellForUnknownRoutes) {
  // The query string is not part of the lookup, so "/talhoes?x=1" still gets index.html with its
  // root div.
  HostResponse res = handleRequest("GET", "/talhoes?x=1", "");
  EXPECT_EQ(res.status, 200);
  EXPECT_EQ(res.contentType, "text/html; charset=utf-8");
  EXPECT_NE(res.body.find("<div id=\"root\"></div>"), std::string::npos);
  EXPECT_NE(res.body.find("lang=\"pt-BR\""), std::string::npos);
}

TEST(RequestRouterTest, BridgeAnswersInItsEnvelope) {
  // Bridge calls go by POST to /core/<procedure>. Success wraps the data in result.data and errors
  // in error.message; a GET gets 405 and an unparsable body gets 400.
  HostResponse ok = handleRequest("POST", "/core/sistema.versao", "{}");
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.contentType, "application/json");
  EXPECT_EQ(ok.body, R"({"result":{"data":{"nome":"Terralux","versao":"1.2.5"}}})");

  HostResponse get = handleRequest("GET", "/core/sistema.versao", "");
  EXPECT_EQ(get.status, 405);
  EXPECT_NE(get.body.find("\"error\""), std::string::npos);

  HostResponse bad = handleRequest("POST", "/core/sistema.versao", "not json");
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(bad.body, R"({"error":{"message":"JSON inválido."}})");
}

TEST(RequestRouterTest, SettingsComeFromTheEnvironment) {
  setenv("TERRALUX_API_URL", "http://127.0.0.1:9999/trpc", 1);
  HostResponse res = handleRequest("GET", "/settings.json", "");
  // Removed right after the call so the variable does not leak into other tests.
  unsetenv("TERRALUX_API_URL");
  EXPECT_EQ(res.status, 200);
  EXPECT_NE(res.body.find(R"("apiUrl":"http://127.0.0.1:9999/trpc")"), std::string::npos);
  EXPECT_NE(res.body.find("\"tilesUrl\""), std::string::npos);
}

}  // namespace
}  // namespace terralux::host
