/*
 * Renders the zones over web map tiles into a JPEG data URL. mapaSatelite picks the deepest zoom
 * at which the zones fit in about 1400 px and sizes a canvas with a margin around them. It then
 * fetches every covering tile concurrently with libcurl and paints the decoded tiles with cairo
 * over a grey background. Last, it fills each zone ring with its class colour at 60% opacity and
 * outlines it in white. Tiles that fail to download or decode leave the background showing, and an
 * empty tile template draws only background and zones.
 */
#include "terralux/export/satellite_picture.hpp"

#include <cairo.h>
#include <curl/curl.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "terralux/export/dose_classes.hpp"
#include "terralux/export/export_file.hpp"
#include "terralux/export/image_codec.hpp"

namespace terralux::exporting {

namespace {

constexpr int kTile = 256;
constexpr double kMargem = 24;
// Largest width or height, in pixels, that the zones may span at the chosen zoom.
constexpr double kExtensaoMaxima = 1400;
//! Bounds that are not real coordinates must not ask for an enormous canvas.
constexpr double kCanvasMaximo = 4096;
// Per-tile download cap of 4 MiB.
constexpr size_t kTileMaximoBytes = 4 << 20;
constexpr Cor kFundo{229, 231, 235};

// Web map tile coordinates at zoom z, as fractions; multiplied by 256 they become pixels. At z =
// 1, longitude 0 gives 1.0, and the equator gives 1.0 on the other axis.
double tileX(double lon, int z) { return (lon + 180) / 360 * std::ldexp(1.0, z); }
double tileY(double lat, int z) {
  const double phi = lat * M_PI / 180;
  // Spherical Mercator, with y growing southwards, so the north edge has the smaller value.
  return (1 - std::log(std::tan(phi) + 1 / std::cos(phi)) / M_PI) / 2 * std::ldexp(1.0, z);
}

// Replaces every {z}, {x} and {y} in the template; the search resumes after the inserted text, so
// a replacement is never rescanned.
std::string urlDoTile(std::string modelo, int z, long x, long y) {
  auto trocar = [&modelo](const std::string& chave, const std::string& valor) {
    for (size_t at = modelo.find(chave); at != std::string::npos; at = modelo.find(chave, at + valor.size())) {
      modelo.replace(at, chave.size(), valor);
    }
  };
  trocar("{z}", std::to_string(z));
  trocar("{x}", std::to_string(x));
  trocar("{y}", std::to_string(y));
  return modelo;
}

struct Pedido {
  long coluna = 0;
  long linha = 0;
  std::string url;
  std::vector<std::uint8_t> corpo;
  bool grandeDemais = false;
};

// libcurl write callback. Returning 0 instead of n makes libcurl abort the transfer, and the flag
// lets the result check discard what arrived.
size_t receber(char* data, size_t size, size_t count, void* user) {
  auto* pedido = static_cast<Pedido*>(user);
  const size_t n = size * count;
  if (pedido->corpo.size() + n > kTileMaximoBytes) {
    pedido->grandeDemais = true;
    return 0;
  }
  pedido->corpo.insert(pedido->corpo.end(), data, data + n);
  return n;
}

//! Fetches every tile at once; a tile that fails keeps an empty body.
void buscarTiles(std::vector<Pedido>& pedidos, long timeoutMs) {
  // The static makes libcurl's global setup run once per process; if it failed, no tile is fetched
  // and every body stays empty.
  static const bool iniciado = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!iniciado) return;
  CURLM* multi = curl_multi_init();
  std::vector<CURL*> handles;
  for (auto& pedido : pedidos) {
    CURL* easy = curl_easy_init();
    if (!easy) continue;
    curl_easy_setopt(easy, CURLOPT_URL, pedido.url.c_str());
    // Only HTTP and HTTPS are allowed and redirects are not followed; NOSIGNAL keeps timeouts from
    // relying on signals.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Terralux");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, receber);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &pedido);
    // The Pedido pointer is stored on the handle so each finished transfer can be matched back to
    // it; pedidos must not be resized while the handles exist.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &pedido);
    curl_multi_add_handle(multi, easy);
    handles.push_back(easy);
  }
  int ativos = 0;
  do {
    if (curl_multi_perform(multi, &ativos) != CURLM_OK) break;
    // Between perform calls, waits up to 200 ms for activity, until no transfer is running.
    if (ativos > 0) curl_multi_poll(multi, nullptr, 0, 200, nullptr);
  } while (ativos > 0);
  int restantes = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi, &restantes)) {
    if (msg->msg != CURLMSG_DONE) continue;
    Pedido* pedido = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &pedido);
    long status = 0;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_RESPONSE_CODE, &status);
    // A transport error, any status other than 200, or an oversized body empties the body, and
    // mapaSatelite then skips that tile.
    if (pedido && (msg->data.result != CURLE_OK || status != 200 || pedido->grandeDemais)) pedido->corpo.clear();
  }
  for (CURL* easy : handles) {
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
  }
  curl_multi_cleanup(multi);
}

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

//! Straight RGBA to cairo's premultiplied native-endian ARGB.
Surface superficieDe(const ImagemRgba& imagem) {
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, imagem.largura, imagem.altura),
                  cairo_surface_destroy);
  // On failure the error surface is returned as it is; callers check its status.
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return surface;
  // Direct pixel writes are bracketed by flush and mark_dirty so cairo sees them.
  cairo_surface_flush(surface.get());
  unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (int y = 0; y < imagem.altura; ++y) {
    for (int x = 0; x < imagem.largura; ++x) {
      const std::uint8_t* p = imagem.rgba.data() + (static_cast<size_t>(y) * imagem.largura + x) * 4;
      const std::uint32_t a = p[3];
      // Premultiplies with rounding: colour 200 at alpha 128 gives (25600 + 127) / 255 = 100.
      auto pre = [a](std::uint32_t c) { return (c * a + 127) / 255; };
      *reinterpret_cast<std::uint32_t*>(data + y * stride + x * 4) = (a << 24) | (pre(p[0]) << 16) | (pre(p[1]) << 8) | pre(p[2]);
    }
  }
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

ImagemRgba rgbaDe(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  ImagemRgba imagem{cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface), {}};
  imagem.rgba.resize(static_cast<size_t>(imagem.largura) * imagem.altura * 4);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < imagem.altura; ++y) {
    for (int x = 0; x < imagem.largura; ++x) {
      // The canvas is opaque (grey background), so premultiplied equals straight.
      const auto pixel = *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
      std::uint8_t* p = imagem.rgba.data() + (static_cast<size_t>(y) * imagem.largura + x) * 4;
      p[0] = (pixel >> 16) & 0xFF;
      p[1] = (pixel >> 8) & 0xFF;
      p[2] = pixel & 0xFF;
      p[3] = 255;
    }
  }
  return imagem;
}

}  // namespace

std::optional<ImagemRelatorio> mapaSatelite(const std::vector<ZonaMapa>& zonas,
                                            const std::optional<std::string>& campo,
                                            const OpcoesSatelite& opcoes) {
  const auto caixa = caixaDasZonas(zonas);
  if (!caixa) return std::nullopt;
  const double oeste = caixa->west, sul = caixa->south, leste = caixa->east, norte = caixa->north;

  int z = 2;
  // Tries zooms 19 down to 3 and keeps the first at which the zones fit; otherwise z stays 2. A
  // box 0.01° wide spans 0.01 / 360 × 131072 × 256 ≈ 932 px at zoom 17, and zoom 18 doubles that
  // to 1864, so 17 is chosen if the height also fits.
  for (int tentativa = 19; tentativa >= 3; --tentativa) {
    const double largura = (tileX(leste, tentativa) - tileX(oeste, tentativa)) * kTile;
    const double altura = (tileY(sul, tentativa) - tileY(norte, tentativa)) * kTile;
    if (std::max(largura, altura) <= kExtensaoMaxima) {
      z = tentativa;
      break;
    }
  }
  auto px = [z](double lon) { return tileX(lon, z) * kTile; };
  auto py = [z](double lat) { return tileY(lat, z) * kTile; };
  // A 24 px margin surrounds the zones; the origin is floored and the size rounded up to whole
  // pixels.
  const double x0 = std::floor(px(oeste) - kMargem);
  const double y0 = std::floor(py(norte) - kMargem);
  const double w = std::ceil(px(leste) - px(oeste) + 2 * kMargem);
  const double h = std::ceil(py(sul) - py(norte) + 2 * kMargem);
  // Mercator values that are not finite, such as those from latitudes past the poles, end the
  // render here.
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(w) || !std::isfinite(h)) return std::nullopt;
  if (w <= 0 || h <= 0 || w > kCanvasMaximo || h > kCanvasMaximo) return std::nullopt;

  Surface canvas(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(w), static_cast<int>(h)),
                 cairo_surface_destroy);
  if (cairo_surface_status(canvas.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
  std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(canvas.get()), cairo_destroy);
  cairo_set_source_rgb(cr.get(), kFundo.r / 255.0, kFundo.g / 255.0, kFundo.b / 255.0);
  cairo_paint(cr.get());

  std::vector<Pedido> pedidos;
  // Tile columns and rows covering the canvas, inclusive at both ends.
  const long colunaInicial = static_cast<long>(std::floor(x0 / kTile));
  const long colunaFinal = static_cast<long>(std::floor((x0 + w) / kTile));
  const long linhaInicial = static_cast<long>(std::floor(y0 / kTile));
  const long linhaFinal = static_cast<long>(std::floor((y0 + h) / kTile));
  for (long linha = linhaInicial; linha <= linhaFinal; ++linha) {
    for (long coluna = colunaInicial; coluna <= colunaFinal; ++coluna) {
      pedidos.push_back({coluna, linha, urlDoTile(opcoes.urlTiles, z, coluna, linha), {}, false});
    }
  }
  // With an empty template no request is made, and every tile is skipped below.
  if (!opcoes.urlTiles.empty()) buscarTiles(pedidos, opcoes.timeoutMs);
  for (const auto& pedido : pedidos) {
    if (pedido.corpo.empty()) continue;
    const auto imagem = decodificarImagem(pedido.corpo);
    if (!imagem) continue;
    Surface tile = superficieDe(*imagem);
    if (cairo_surface_status(tile.get()) != CAIRO_STATUS_SUCCESS) continue;
    // Tile position relative to the canvas origin; the clip and the scale fit a tile of any pixel
    // size exactly into its 256 px cell.
    const double dx = pedido.coluna * kTile - x0;
    const double dy = pedido.linha * kTile - y0;
    cairo_save(cr.get());
    cairo_rectangle(cr.get(), dx, dy, kTile, kTile);
    cairo_clip(cr.get());
    cairo_translate(cr.get(), dx, dy);
    cairo_scale(cr.get(), static_cast<double>(kTile) / imagem->largura, static_cast<double>(kTile) / imagem->altura);
    cairo_set_source_surface(cr.get(), tile.get(), 0, 0);
    cairo_paint(cr.get());
    cairo_restore(cr.get());
  }

  Rampa rampa;
  if (campo) {
    std::vector<double> valores;
    for (const auto& zona : zonas) {
      if (auto v = zona.valor(*campo)) valores.push_back(*v);
    }
    // Classes come from the zones that have the field's value, built with the same palette as the
    // report's own colouring.
    rampa = construirClasses(valores, paletaPorChave());
  }
  cairo_set_line_join(cr.get(), CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_width(cr.get(), 2);
  for (const auto& zona : zonas) {
    if (!zona.geometria) continue;
    // Zones without the field's value, and all zones when no field is given, get the default
    // colour.
    const auto valor = campo ? zona.valor(*campo) : std::nullopt;
    const Cor cor = valor ? corDaClasse(rampa, valor) : kCorZonaPadrao;
    for (const auto& poligono : zona.geometria->polygons) {
      for (const auto& anel : poligono) {
        if (anel.size() < 3) continue;
        cairo_new_path(cr.get());
        for (const auto& pos : anel) cairo_line_to(cr.get(), px(pos.lon) - x0, py(pos.lat) - y0);
        cairo_close_path(cr.get());
        cairo_set_source_rgba(cr.get(), cor.r / 255.0, cor.g / 255.0, cor.b / 255.0, 0.6);
        // fill_preserve keeps the ring's path, so the 2 px white outline is stroked on the same
        // shape.
        cairo_fill_preserve(cr.get());
        cairo_set_source_rgb(cr.get(), 1, 1, 1);
        cairo_stroke(cr.get());
      }
    }
  }
  // The canvas is encoded as JPEG at quality 90, and the returned w and h are the canvas size in
  // pixels.
  const auto jpeg = codificarJpeg(rgbaDe(canvas.get()), 90);
  return ImagemRelatorio{"data:image/jpeg;base64," + base64Encode(jpeg), w, h};
}

}  // namespace terralux::exporting
