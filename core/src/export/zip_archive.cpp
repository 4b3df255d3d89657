#include "terralux/export/zip_archive.hpp"

#include <zip.h>

#include <cstring>

#include "terralux/error.hpp"

namespace terralux::exporting {

namespace {

[[noreturn]] void fail(const char* what, zip_error_t* error) {
  std::string message = std::string("Falha ao montar o arquivo compactado (") + what;
  if (error) message += std::string(": ") + zip_error_strerror(error);
  throw UserError(message + ").");
}

}  // namespace

struct ZipArchive::State {
  zip_source_t* buffer = nullptr;  // kept past zip_close so the bytes can be read back
  zip_t* archive = nullptr;
};

ZipArchive::ZipArchive() : state_(std::make_unique<State>()) {
  zip_error_t error;
  zip_error_init(&error);
  state_->buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (!state_->buffer) fail("memória", &error);
  zip_source_keep(state_->buffer);
  state_->archive = zip_open_from_source(state_->buffer, ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!state_->archive) {
    zip_source_free(state_->buffer);
    state_->buffer = nullptr;
    fail("abertura", &error);
  }
}

ZipArchive::~ZipArchive() {
  if (state_->archive) zip_discard(state_->archive);
  if (state_->buffer) zip_source_free(state_->buffer);
}

void ZipArchive::addFolder(const std::string& name) {
  if (!state_->archive || zip_dir_add(state_->archive, name.c_str(), ZIP_FL_ENC_UTF_8) < 0) {
    fail("pasta", state_->archive ? zip_get_error(state_->archive) : nullptr);
  }
}

void ZipArchive::addFile(const std::string& name, std::string_view bytes) {
  if (!state_->archive) fail("arquivo", nullptr);
  // libzip reads the data at close time: give it its own copy.
  void* copy = std::malloc(bytes.empty() ? 1 : bytes.size());
  if (!copy) fail("memória", nullptr);
  std::memcpy(copy, bytes.data(), bytes.size());
  zip_source_t* source = zip_source_buffer(state_->archive, copy, bytes.size(), 1);
  if (!source) {
    std::free(copy);
    fail("arquivo", zip_get_error(state_->archive));
  }
  const zip_int64_t index =
      zip_file_add(state_->archive, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
  if (index < 0) {
    zip_source_free(source);
    fail("arquivo", zip_get_error(state_->archive));
  }
  if (zip_set_file_compression(state_->archive, index, ZIP_CM_DEFLATE, 6) < 0) {
    fail("compressão", zip_get_error(state_->archive));
  }
}

std::vector<std::uint8_t> ZipArchive::finish() {
  if (!state_->archive) fail("fechamento", nullptr);
  if (zip_close(state_->archive) < 0) fail("fechamento", zip_get_error(state_->archive));
  state_->archive = nullptr;
  std::vector<std::uint8_t> bytes;
  zip_source_t* buffer = state_->buffer;
  zip_stat_t stat;
  zip_stat_init(&stat);
  // An archive without entries has no bytes at all.
  if (zip_source_stat(buffer, &stat) < 0 || !(stat.valid & ZIP_STAT_SIZE) || stat.size == 0) {
    return bytes;
  }
  if (zip_source_open(buffer) < 0) fail("leitura", zip_source_error(buffer));
  bytes.resize(stat.size);
  const zip_int64_t read = zip_source_read(buffer, bytes.data(), bytes.size());
  zip_source_close(buffer);
  if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size) fail("leitura", zip_source_error(buffer));
  return bytes;
}

}  // namespace terralux::exporting
