/*
 * Supplies the report logo as a base64 PNG data URL together with its pixel size. logoDeDataUrl
 * decodes the image inside a caller's data URL and re-encodes it as PNG. logoPadrao draws the
 * built-in mark with Cairo on first use and keeps a successful result in a static guarded by a
 * mutex. Both paths end in comoDataUrl, so each result is PNG whatever format came in.
 */
#include "terralux/export/logo.hpp"

#include <cairo.h>

#include <cmath>
#include <mutex>

#include "terralux/export/export_file.hpp"
#include "terralux/export/image_codec.hpp"

namespace terralux::exporting {

namespace {

ImagemRelatorio comoDataUrl(const std::vector<std::uint8_t>& png, int w, int h) {
  return {"data:image/png;base64," + base64Encode(png), static_cast<double>(w), static_cast<double>(h)};
}

//! The product mark: a white leaf over a green rounded square.
std::optional<ImagemRelatorio> desenharLogo() {
  constexpr int kLado = 256;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kLado, kLado);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return std::nullopt;
  }
  cairo_t* cr = cairo_create(surface);
  const double r = 48;
  cairo_new_sub_path(cr);
  // The four arcs trace the 256-pixel square with 48-pixel rounded corners, going clockwise from
  // the top right.
  cairo_arc(cr, kLado - r, r, r, -M_PI / 2, 0);
  cairo_arc(cr, kLado - r, kLado - r, r, 0, M_PI / 2);
  cairo_arc(cr, r, kLado - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, r, r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 22 / 255.0, 163 / 255.0, 74 / 255.0);
  cairo_fill(cr);
  // The leaf is two Bezier curves joining (64,196) and (200,56); the green stroke after it draws
  // the vein over the white fill.
  cairo_move_to(cr, 64, 196);
  cairo_curve_to(cr, 64, 96, 128, 56, 200, 56);
  cairo_curve_to(cr, 200, 144, 152, 196, 64, 196);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill(cr);
  cairo_move_to(cr, 64, 196);
  cairo_line_to(cr, 150, 110);
  cairo_set_line_width(cr, 8);
  cairo_set_source_rgb(cr, 22 / 255.0, 163 / 255.0, 74 / 255.0);
  cairo_stroke(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);

  // Cairo keeps premultiplied BGRA words: unpack to straight RGBA for the PNG encoder.
  ImagemRgba imagem{kLado, kLado, std::vector<std::uint8_t>(kLado * kLado * 4)};
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < kLado; ++y) {
    for (int x = 0; x < kLado; ++x) {
      // Reading each pixel as a native 32-bit word puts alpha in the top byte whatever the
      // machine's byte order.
      const auto pixel = *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
      const std::uint8_t a = pixel >> 24;
      // Undoes premultiplication with rounding: alpha 128 and a stored channel of 64 give
      // (64*255+64)/128 = 128; fully transparent pixels get 0.
      auto straight = [a](std::uint32_t c) { return static_cast<std::uint8_t>(a ? (c * 255 + a / 2) / a : 0); };
      std::uint8_t* p = imagem.rgba.data() + (y * kLado + x) * 4;
      p[0] = straight((pixel >> 16) & 0xFF);
      p[1] = straight((pixel >> 8) & 0xFF);
      p[2] = straight(pixel & 0xFF);
      p[3] = a;
    }
  }
  cairo_surface_destroy(surface);
  return comoDataUrl(codificarPng(imagem), kLado, kLado);
}

}  // namespace

std::optional<ImagemRelatorio> logoDeDataUrl(std::string_view dataUrl) {
  std::string tipo;
  std::vector<std::uint8_t> bytes;
  if (!decodeDataUrl(dataUrl, tipo, bytes)) return std::nullopt;
  const auto imagem = decodificarImagem(bytes);
  if (!imagem) return std::nullopt;
  return comoDataUrl(codificarPng(*imagem), imagem->largura, imagem->altura);
}

std::optional<ImagemRelatorio> logoPadrao() {
  // Only a success is remembered; a failure is tried again next time.
  static std::mutex guarda;
  static std::optional<ImagemRelatorio> lembrado;
  std::lock_guard lock(guarda);
  if (!lembrado) lembrado = desenharLogo();
  return lembrado;
}

}  // namespace terralux::exporting
