#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace terralux::exporting {

//! 8-bit RGBA pixels, rows top to bottom, not premultiplied.
struct ImagemRgba {
  int largura = 0;
  int altura = 0;
  std::vector<std::uint8_t> rgba;
};

//! Largest side accepted from outside, so a tiny file cannot claim a huge canvas.
inline constexpr int kLadoMaximoImagem = 8192;

//! Decodes PNG, JPEG, WebP or GIF (first frame) by signature; none when the bytes are not a
//! readable image of one of those kinds or it is larger than kLadoMaximoImagem.
std::optional<ImagemRgba> decodificarImagem(const std::vector<std::uint8_t>& bytes);

//! PNG bytes with alpha.
std::vector<std::uint8_t> codificarPng(const ImagemRgba& imagem);

//! Baseline JPEG of the RGB channels (alpha dropped), quality 1..100.
std::vector<std::uint8_t> codificarJpeg(const ImagemRgba& imagem, int qualidade);

}  // namespace terralux::exporting
