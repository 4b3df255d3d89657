/*
 * Decodes PNG, JPEG, WebP and GIF bytes into one RGBA buffer and encodes RGBA back to PNG or JPEG.
 * decodificarImagem picks the decoder from the leading signature bytes. Each decoder checks the
 * declared size against kLadoMaximoImagem before it allocates pixels, and it reports a failure as
 * an empty optional, while the encoders throw UserError. On the JPEG paths, fatal libjpeg errors
 * longjmp back to a setjmp point in the calling function, where the codec state is destroyed.
 */
#include "terralux/export/image_codec.hpp"

#include <cstdio>  // jpeglib.h needs FILE declared first

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <webp/decode.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "terralux/error.hpp"

namespace terralux::exporting {

namespace {

// Both sides must be positive and at most kLadoMaximoImagem, so zero-sized and negative dimensions
// are refused.
bool tamanhoAceito(long w, long h) { return w > 0 && h > 0 && w <= kLadoMaximoImagem && h <= kLadoMaximoImagem; }

std::optional<ImagemRgba> decodificarPng(const std::vector<std::uint8_t>& bytes) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  // The simplified libpng API reads only the header here; the pixel buffer is sized after the size
  // check.
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
  if (!tamanhoAceito(image.width, image.height)) {
    png_image_free(&image);
    return std::nullopt;
  }
  // Requesting RGBA makes libpng convert any source format, so PNG_IMAGE_SIZE is width*height*4;
  // for example, 100x50 gives 20000 bytes.
  image.format = PNG_FORMAT_RGBA;
  ImagemRgba out{static_cast<int>(image.width), static_cast<int>(image.height), {}};
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return out;
}

struct JpegErro {
  jpeg_error_mgr base;
  std::jmp_buf salto;
};

// Runs on any fatal libjpeg error. Casting err back to JpegErro works because base is its first
// member, and longjmp returns to the setjmp in the function that installed this handler.
void jpegFalhou(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegErro*>(cinfo->err)->salto, 1); }
// Drops libjpeg warnings and trace messages instead of printing them.
void jpegSilencio(j_common_ptr, int) {}

std::optional<ImagemRgba> decodificarJpeg(const std::vector<std::uint8_t>& bytes) {
  jpeg_decompress_struct cinfo;
  JpegErro erro;
  cinfo.err = jpeg_std_error(&erro.base);
  erro.base.error_exit = jpegFalhou;
  erro.base.emit_message = jpegSilencio;
  // Declared before setjmp: a failure returns through longjmp and `out` must stay valid.
  ImagemRgba out;
  if (setjmp(erro.salto)) {
    jpeg_destroy_decompress(&cinfo);
    return std::nullopt;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  // A corrupt header jumps back to the setjmp branch above, which destroys cinfo and returns no
  // image.
  jpeg_read_header(&cinfo, TRUE);
  if (!tamanhoAceito(cinfo.image_width, cinfo.image_height)) {
    jpeg_destroy_decompress(&cinfo);
    return std::nullopt;
  }
  // Requesting RGB makes libjpeg deliver three bytes per pixel, so each scanline is width*3 bytes;
  // the alpha bytes were prefilled with 255.
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  out.largura = static_cast<int>(cinfo.output_width);
  out.altura = static_cast<int>(cinfo.output_height);
  out.rgba.assign(static_cast<size_t>(out.largura) * out.altura * 4, 255);
  std::vector<std::uint8_t> linha(static_cast<size_t>(out.largura) * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    const size_t y = cinfo.output_scanline;
    JSAMPROW row = linha.data();
    jpeg_read_scanlines(&cinfo, &row, 1);
    std::uint8_t* destino = out.rgba.data() + y * out.largura * 4;
    // Copies the three color bytes of each pixel into its four-byte slot and leaves the 255 alpha
    // in place.
    for (int x = 0; x < out.largura; ++x) std::memcpy(destino + x * 4, linha.data() + x * 3, 3);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return out;
}

std::optional<ImagemRgba> decodificarWebp(const std::vector<std::uint8_t>& bytes) {
  int w = 0, h = 0;
  if (!WebPGetInfo(bytes.data(), bytes.size(), &w, &h) || !tamanhoAceito(w, h)) return std::nullopt;
  std::uint8_t* pixels = WebPDecodeRGBA(bytes.data(), bytes.size(), &w, &h);
  if (!pixels) return std::nullopt;
  // The pixels are copied into the vector so that WebPFree can release the libwebp buffer.
  ImagemRgba out{w, h, std::vector<std::uint8_t>(pixels, pixels + static_cast<size_t>(w) * h * 4)};
  WebPFree(pixels);
  return out;
}

struct LeitorGif {
  const std::vector<std::uint8_t>* bytes;
  size_t pos = 0;
};

int lerGif(GifFileType* gif, GifByteType* destino, int tamanho) {
  auto* leitor = static_cast<LeitorGif*>(gif->UserData);
  // Gives giflib at most what is left of the buffer, and 0 once it is exhausted.
  const size_t n = std::min<size_t>(tamanho, leitor->bytes->size() - leitor->pos);
  std::memcpy(destino, leitor->bytes->data() + leitor->pos, n);
  leitor->pos += n;
  return static_cast<int>(n);
}

std::optional<ImagemRgba> decodificarGif(const std::vector<std::uint8_t>& bytes) {
  LeitorGif leitor{&bytes};
  int erro = 0;
  GifFileType* gif = DGifOpen(&leitor, lerGif, &erro);
  if (!gif) return std::nullopt;
  std::optional<ImagemRgba> result;
  // The screen size is known before any frame is read: refuse huge canvases up front.
  if (tamanhoAceito(gif->SWidth, gif->SHeight) && DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0) {
    const SavedImage& frame = gif->SavedImages[0];
    // The frame's own color map takes precedence over the global screen map; with neither, no
    // image is returned.
    const ColorMapObject* mapa = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
    GraphicsControlBlock gcb{};
    int transparente = NO_TRANSPARENT_COLOR;
    if (DGifSavedExtensionToGCB(gif, 0, &gcb) == GIF_OK) transparente = gcb.TransparentColor;
    if (mapa) {
      // Only the first frame is drawn, onto a transparent canvas the size of the screen. Pixels
      // outside the canvas, pixels with the transparent index and indices beyond the map stay
      // clear.
      ImagemRgba out{gif->SWidth, gif->SHeight, {}};
      out.rgba.assign(static_cast<size_t>(out.largura) * out.altura * 4, 0);
      const auto& d = frame.ImageDesc;
      for (int y = 0; y < d.Height; ++y) {
        for (int x = 0; x < d.Width; ++x) {
          const int cx = d.Left + x, cy = d.Top + y;
          if (cx < 0 || cy < 0 || cx >= out.largura || cy >= out.altura) continue;
          const int indice = frame.RasterBits[y * d.Width + x];
          if (indice == transparente || indice >= mapa->ColorCount) continue;
          std::uint8_t* p = out.rgba.data() + (static_cast<size_t>(cy) * out.largura + cx) * 4;
          p[0] = mapa->Colors[indice].Red;
          p[1] = mapa->Colors[indice].Green;
          p[2] = mapa->Colors[indice].Blue;
          p[3] = 255;
        }
      }
      result = std::move(out);
    }
  }
  // Reached on every path after a successful open, including a refused size.
  DGifCloseFile(gif, &erro);
  return result;
}

}  // namespace

std::optional<ImagemRgba> decodificarImagem(const std::vector<std::uint8_t>& bytes) {
  const auto comeca = [&](std::string_view assinatura, size_t at = 0) {
    return bytes.size() >= at + assinatura.size() && std::memcmp(bytes.data() + at, assinatura.data(), assinatura.size()) == 0;
  };
  if (comeca("\x89PNG\r\n\x1a\n")) return decodificarPng(bytes);
  if (comeca("\xFF\xD8\xFF")) return decodificarJpeg(bytes);
  if (comeca("RIFF") && comeca("WEBP", 8)) return decodificarWebp(bytes);
  if (comeca("GIF87a") || comeca("GIF89a")) return decodificarGif(bytes);
  return std::nullopt;
}

std::vector<std::uint8_t> codificarPng(const ImagemRgba& imagem) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(imagem.largura);
  image.height = static_cast<png_uint_32>(imagem.altura);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t tamanho = 0;
  // Called first with a null buffer to learn the size, then again to fill the vector; the final
  // resize keeps the byte count that the second call reports.
  if (!png_image_write_to_memory(&image, nullptr, &tamanho, 0, imagem.rgba.data(), 0, nullptr)) {
    throw UserError("Não foi possível gerar a imagem PNG.");
  }
  std::vector<std::uint8_t> out(tamanho);
  if (!png_image_write_to_memory(&image, out.data(), &tamanho, 0, imagem.rgba.data(), 0, nullptr)) {
    throw UserError("Não foi possível gerar a imagem PNG.");
  }
  out.resize(tamanho);
  return out;
}

std::vector<std::uint8_t> codificarJpeg(const ImagemRgba& imagem, int qualidade) {
  jpeg_compress_struct cinfo;
  JpegErro erro;
  cinfo.err = jpeg_std_error(&erro.base);
  erro.base.error_exit = jpegFalhou;
  unsigned char* memoria = nullptr;
  unsigned long tamanho = 0;
  // A libjpeg error lands here, which frees the memory destination buffer before the UserError is
  // thrown.
  if (setjmp(erro.salto)) {
    jpeg_destroy_compress(&cinfo);
    std::free(memoria);
    throw UserError("Não foi possível gerar a imagem JPEG.");
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &memoria, &tamanho);
  cinfo.image_width = static_cast<JDIMENSION>(imagem.largura);
  cinfo.image_height = static_cast<JDIMENSION>(imagem.altura);
  // Only three input components are declared, so each row's alpha is dropped as it is copied into
  // linha.
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, qualidade, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<std::uint8_t> linha(static_cast<size_t>(imagem.largura) * 3);
  while (cinfo.next_scanline < cinfo.image_height) {
    const std::uint8_t* origem = imagem.rgba.data() + static_cast<size_t>(cinfo.next_scanline) * imagem.largura * 4;
    for (int x = 0; x < imagem.largura; ++x) std::memcpy(linha.data() + x * 3, origem + x * 4, 3);
    JSAMPROW row = linha.data();
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // jpeg_mem_dest allocated memoria; its bytes are copied out and then released with free.
  std::vector<std::uint8_t> out(memoria, memoria + tamanho);
  std::free(memoria);
  return out;
}

}  // namespace terralux::exporting
