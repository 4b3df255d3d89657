// Image bytes from outside (an organization's logo, a map tile) in: pixels or none, and a PNG
// that decodes back to the same size; never a crash or an oversized canvas.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "terralux/export/image_codec.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace terralux::exporting;
  const std::vector<std::uint8_t> bytes(data, data + size);
  const auto imagem = decodificarImagem(bytes);
  if (!imagem) return 0;
  if (imagem->largura <= 0 || imagem->altura <= 0 || imagem->largura > kLadoMaximoImagem ||
      imagem->altura > kLadoMaximoImagem ||
      imagem->rgba.size() != static_cast<size_t>(imagem->largura) * imagem->altura * 4) {
    __builtin_trap();
  }
  const auto again = decodificarImagem(codificarPng(*imagem));
  if (!again || again->largura != imagem->largura || again->altura != imagem->altura) __builtin_trap();
  return 0;
}
