/*
 * Runs mapaSatelite against a loopback HTTP tile server and checks the JPEG it returns. TileServer
 * binds a free port and answers each connection on its own thread with one red PNG tile or a 404.
 * It records every requested path under a mutex, and the tests read those paths back to learn
 * which zoom was used and how many tiles were fetched. Helpers build square or rectangular zones,
 * decode the returned data URL and read pixels, comparing colours with a tolerance.
 */
#include "terralux/export/satellite_picture.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

#include "terralux/export/export_file.hpp"
#include "terralux/export/image_codec.hpp"

namespace terralux::exporting {
namespace {

// A loopback XYZ tile server: red 256 × 256 PNG tiles, 404 for every tile of column `colunaFalha`.
class TileServer {
 public:
  // The PNG is encoded once and reused for every reply. The zeroed address leaves the port at 0,
  // so the kernel picks a free one, which getsockname reads back. The thread starts only after
  // port_ is set.
  explicit TileServer(long colunaFalha = -1) : colunaFalha_(colunaFalha) {
    ImagemRgba vermelho{256, 256, {}};
    for (int idx = 0; idx < 256 * 256; ++idx) vermelho.rgba.insert(vermelho.rgba.end(), {200, 0, 0, 255});
    png_ = codificarPng(vermelho);
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(fd_, 128);
    socklen_t len = sizeof addr;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  // Order matters: parar_ is set first, then shutdown wakes the blocked accept so it returns a
  // negative descriptor and serve exits, and only then is the thread joined.
  ~TileServer() {
    parar_ = true;
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    thread_.join();
  }
  // The path puts y before x, so the last segment is the column that colunaFalha_ is compared
  // with.
  std::string modelo() const { return "http://127.0.0.1:" + std::to_string(port_) + "/tile/{z}/{y}/{x}"; }
  // Returns a copy made under the lock, since serve appends from its own thread.
  std::vector<std::string> caminhos() {
    std::lock_guard lock(mutex_);
    return caminhos_;
  }

 private:
  // Handles one request per connection: it reads until the blank line that ends the headers or
  // until the peer closes, then replies and closes. Paths are recorded before the column check, so
  // failed tiles are counted too. Anything not matching the tile pattern gets the 404.
  void serve() {
    while (!parar_) {
      const int client = accept(fd_, nullptr, nullptr);
      if (client < 0) return;
      std::string request;
      char buffer[2048];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = read(client, buffer, sizeof buffer);
        if (n <= 0) break;
        request.append(buffer, n);
      }
      std::smatch match;
      std::string resposta = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
      if (std::regex_search(request, match, std::regex(R"(GET (/tile/(\d+)/(-?\d+)/(-?\d+)) )"))) {
        {
          std::lock_guard lock(mutex_);
          caminhos_.push_back(match[1]);
        }
        if (std::stol(match[4]) != colunaFalha_) {
          resposta = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\nContent-Length: " +
                     std::to_string(png_.size()) + "\r\n\r\n" + std::string(png_.begin(), png_.end());
        }
      }
      // write may send less than asked, so the loop resumes from sent until the whole reply is out
      // or the socket fails.
      for (size_t sent = 0; sent < resposta.size();) {
        const ssize_t n = write(client, resposta.data() + sent, resposta.size() - sent);
        if (n <= 0) break;
        sent += n;
      }
      close(client);
    }
  }

  // Column whose tiles get a 404; the default -1 matches only a request for x = -1.
  long colunaFalha_;
  std::vector<std::uint8_t> png_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> parar_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> caminhos_;
};

// Closed ring running counter-clockwise from the south-west corner; unlike quadrado it carries no
// properties.
ZonaMapa retangulo(double oeste, double sul, double largura, double altura) {
  return nlohmann::json{{"id", "r"},
                        {"geometry",
                         {{"type", "Polygon"},
                          {"coordinates", {{{oeste, sul}, {oeste + largura, sul}, {oeste + largura, sul + altura},
                                            {oeste, sul + altura}, {oeste, sul}}}}}}}
      .get<ZonaMapa>();
}

ZonaMapa quadrado(double oeste, double sul, double lado, nlohmann::json props = nlohmann::json::object()) {
  return nlohmann::json{{"id", "z"},
                        {"geometry",
                         {{"type", "Polygon"},
                          {"coordinates", {{{oeste, sul}, {oeste + lado, sul}, {oeste + lado, sul + lado},
                                            {oeste, sul + lado}, {oeste, sul}}}}}},
                        {"propriedades", props}}
      .get<ZonaMapa>();
}

// Fails the test if the data URL is not a decodable JPEG, then returns an empty image so callers
// still get a value.
ImagemRgba decodificar(const ImagemRelatorio& imagem) {
  std::string tipo;
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(decodeDataUrl(imagem.dataUrl, tipo, bytes));
  EXPECT_EQ(tipo, "image/jpeg");
  auto rgba = decodificarImagem(bytes);
  EXPECT_TRUE(rgba);
  return rgba.value_or(ImagemRgba{});
}

// Row-major RGBA at four bytes per pixel, with alpha dropped; x and y must lie inside the image.
std::array<int, 3> pixel(const ImagemRgba& imagem, int x, int y) {
  const auto* p = imagem.rgba.data() + (static_cast<size_t>(y) * imagem.largura + x) * 4;
  return {p[0], p[1], p[2]};
}

std::set<int> zooms(const std::vector<std::string>& caminhos) {
  std::set<int> out;
  // substr(6) skips "/tile/" and stoi stops at the next slash, so "/tile/17/…" yields 17.
  for (const auto& c : caminhos) out.insert(std::stoi(c.substr(6)));
  return out;
}

// Web Mercator pixel row at zoom z with 256-pixel tiles. It grows southward, so the south edge
// minus the north edge gives the height: about 967 px for -15.5 to -15.49 at zoom 17.
double mercatorY(double lat, int z) {
  const double phi = lat * M_PI / 180;
  return (1 - std::asinh(std::tan(phi)) / M_PI) / 2 * std::pow(2, z) * 256;
}

TEST(SatellitePicture, FieldSizedZoneAtZoom17WithTilesAndColours) {
  TileServer server;
  // Two zones of one 0.01° block with doses 100 and 500: lowest class green, highest red-pink.
  std::vector<ZonaMapa> zonas{quadrado(-47.5, -15.5, 0.005, {{"Dose", 100}}),
                              quadrado(-47.495, -15.495, 0.005, {{"Dose", "500"}})};
  // Dose 100 is a number and 500 a string, and both are read as doses to pick the colour classes.
  const auto imagem = mapaSatelite(zonas, std::string("Dose"), {server.modelo(), 5000});
  ASSERT_TRUE(imagem);
  // 0.01° is 932.07 px at zoom 17 (1864 at 18): plus 2 × 24 px of margin.
  EXPECT_EQ(imagem->w, 981);
  EXPECT_EQ(imagem->h, std::ceil(mercatorY(-15.5, 17) - mercatorY(-15.49, 17) + 48));
  const auto caminhos = server.caminhos();
  EXPECT_EQ(zooms(caminhos), std::set<int>{17});
  EXPECT_EQ(caminhos.size(), 25u);  // a 5 × 5 block of tiles covers the canvas

  const ImagemRgba rgba = decodificar(*imagem);
  EXPECT_EQ(rgba.largura, 981);
  // Margin: the red tile; inside the first zone: 60 % #86efac over red; the second, #f89191.
  auto perto = [](std::array<int, 3> got, std::array<double, 3> want) {
    for (int c = 0; c < 3; ++c) {
      if (std::abs(got[c] - want[c]) > 12) return false;
    }
    return true;
  };
  EXPECT_TRUE(perto(pixel(rgba, 5, 5), {200, 0, 0}));
  // The first zone fills the lower-left quarter of the block; x = 24 + 233 is about its horizontal
  // centre (466 / 2), and y sits about 240 px above the bottom margin.
  const auto verde = pixel(rgba, 24 + 233, rgba.altura - 24 - 240);
  // The expected colour is the 60 % blend 0.6 × fill + 0.4 × the red tile (200, 0, 0); for
  // example, the green channel is 0.6 × 239 ≈ 143.
  EXPECT_TRUE(perto(verde, {0.6 * 134 + 0.4 * 200, 0.6 * 239, 0.6 * 172})) << verde[0] << "," << verde[1] << "," << verde[2];
  // 700 ≈ 466 + 233 puts this pixel at the centre of the second, upper-right zone.
  const auto rosa = pixel(rgba, 24 + 700, 24 + 240);
  EXPECT_TRUE(perto(rosa, {0.6 * 248 + 0.4 * 200, 0.6 * 145, 0.6 * 145})) << rosa[0] << "," << rosa[1] << "," << rosa[2];
}

TEST(SatellitePicture, FailedTilesLeaveTheGreyAndZoomStepsDown) {
  // A 1° zone: 728 px at zoom 10.
  std::vector<ZonaMapa> zonas{quadrado(-48, -16, 1)};
  // Created before the inner block but queried only after the whole-world call, so its recorded
  // paths come from that call alone.
  TileServer server(0);
  {
    // Tile column under the canvas's left edge at zoom 10: x = 132 / 360 × 262144 ≈ 96119.5 px,
    // minus the 24 px margin ≈ 96095.5, divided by 256 ≈ 375.4, floored to 375.
    const long coluna = static_cast<long>(std::floor(((-48 + 180) / 360.0 * 1024 * 256 - 24) / 256));
    TileServer semColuna(coluna);
    const auto imagem = mapaSatelite(zonas, std::nullopt, {semColuna.modelo(), 5000});
    ASSERT_TRUE(imagem);
    EXPECT_EQ(zooms(semColuna.caminhos()), std::set<int>{10});
    const ImagemRgba rgba = decodificar(*imagem);
    // The first column of tiles failed: grey there, red further right (both in the margin).
    const auto cinza = pixel(rgba, 2, 2);
    // A red channel near 229 with blue near 235 cannot come from the (200, 0, 0) tile, so no tile
    // was drawn at this pixel.
    EXPECT_NEAR(cinza[0], 229, 6);
    EXPECT_NEAR(cinza[2], 235, 6);
    // Three pixels in from the right edge lies a later column, which loaded.
    EXPECT_NEAR(pixel(rgba, rgba.largura - 3, 2)[0], 200, 12);
    // No dose field: every zone in #34d399 at 60 %.
    const auto centro = pixel(rgba, rgba.largura / 2, rgba.altura / 2);
    // Over the red tile, the green channel comes only from the fill: 0.6 × 211 ≈ 127.
    EXPECT_NEAR(centro[1], 0.6 * 211, 12);
  }
  // Nearly the whole world does not fit at zoom 3: zoom 2.
  const auto mundo = mapaSatelite({retangulo(-175, -60, 350, 120)}, std::nullopt, {server.modelo(), 5000});
  ASSERT_TRUE(mundo);
  EXPECT_EQ(zooms(server.caminhos()), std::set<int>{2});
}

TEST(SatellitePicture, NoneWithoutUsableBounds) {
  TileServer server;
  EXPECT_FALSE(mapaSatelite({}, std::nullopt, {server.modelo(), 1000}));
  const auto semGeometria = nlohmann::json{{"id", "x"}, {"geometry", nullptr}}.get<ZonaMapa>();
  // A zone whose geometry is null contributes no bounds either.
  EXPECT_FALSE(mapaSatelite({semGeometria}, std::nullopt, {server.modelo(), 1000}));
  // Latitude 90 projects to infinity.
  EXPECT_FALSE(mapaSatelite({quadrado(0, 80, 10)}, std::nullopt, {server.modelo(), 1000}));
  // None of the three refusals reached the tile server.
  EXPECT_TRUE(server.caminhos().empty());
}

}  // namespace
}  // namespace terralux::exporting
