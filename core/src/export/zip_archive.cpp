/*
 * Builds a zip archive in memory, using libzip for the container and libdeflate for the
 * compression. compress deflates the bytes once and stores the stream, size and CRC in a deque,
 * returning its index. addContent hands that stream to libzip through a custom source that reports
 * it as already compressed, so one stream can back several entries. The archive writes into a
 * memory buffer source that outlives zip_close, and finish reads the bytes back. Calls go:
 * constructor, any compress and add calls, then finish once; after finish every add call throws.
 */
#include "terralux/export/zip_archive.hpp"

#include <libdeflate.h>
#include <zip.h>

#include <cstring>
#include <ctime>
#include <deque>

#include "large_buffer.hpp"
#include "terralux/error.hpp"

namespace terralux::exporting {

namespace {

// Level for libdeflate, and the level recorded on each entry.
constexpr int kNivelDeflate = 6;

// Turns every failure into a UserError naming the step, with libzip's message appended when an
// error object is given.
[[noreturn]] void fail(const char* what, zip_error_t* error) {
  std::string message = std::string("Falha ao montar o arquivo compactado (") + what;
  if (error) message += std::string(": ") + zip_error_strerror(error);
  throw UserError(message + ").");
}

//! A raw DEFLATE stream with what the entry's headers need.
struct Compressed {
  std::vector<std::uint8_t> deflated;
  zip_uint64_t size = 0;
  zip_uint32_t crc = 0;
};

//! Room for the compressor's worst case, released on every path.
struct Scratch {
  explicit Scratch(size_t size) : size(size), bytes(detail::LargeBufferAllocator<std::uint8_t>().allocate(size)) {}
  ~Scratch() { detail::LargeBufferAllocator<std::uint8_t>().deallocate(bytes, size); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  size_t size;
  std::uint8_t* bytes;
};

//! One entry's reader over compressed bytes the archive keeps alive until zip_close.
struct CompressedReader {
  const Compressed* data = nullptr;
  size_t offset = 0;
  std::time_t mtime = 0;
  // Error reported through ZIP_SOURCE_ERROR; addContent initialises it and ZIP_SOURCE_FREE
  // finalises it.
  zip_error_t error;
};

// A source that reports itself as already DEFLATE-compressed, with size and CRC: libzip then
// copies the stream into the archive instead of compressing it again.
zip_int64_t readCompressed(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto* reader = static_cast<CompressedReader*>(userdata);
  switch (command) {
    // Opening rewinds, so the stream can be read from the start more than once.
    case ZIP_SOURCE_OPEN:
      reader->offset = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      const size_t left = reader->data->deflated.size() - reader->offset;
      // Copies at most length bytes from the current offset; returning 0 once everything is
      // delivered signals the end of data.
      const size_t n = length < left ? static_cast<size_t>(length) : left;
      std::memcpy(data, reader->data->deflated.data() + reader->offset, n);
      reader->offset += n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
      return 0;
    // Supplies uncompressed size, compressed size, CRC, method and time, so the headers are filled
    // without reading the data.
    case ZIP_SOURCE_STAT: {
      auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &reader->error);
      if (!stat) return -1;
      zip_stat_init(stat);
      stat->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD |
                    ZIP_STAT_ENCRYPTION_METHOD | ZIP_STAT_MTIME;
      stat->size = reader->data->size;
      stat->comp_size = reader->data->deflated.size();
      stat->crc = reader->data->crc;
      stat->comp_method = ZIP_CM_DEFLATE;
      stat->encryption_method = ZIP_EM_NONE;
      stat->mtime = reader->mtime;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&reader->error, data, length);
    // Once the source exists, libzip holds the reader and releases it through this command.
    case ZIP_SOURCE_FREE:
      zip_error_fini(&reader->error);
      delete reader;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      // Advertises the readable command set; any other command falls to default and fails with
      // ZIP_ER_OPNOTSUPP.
      return ZIP_SOURCE_SUPPORTS_READABLE;
    default:
      zip_error_set(&reader->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

}  // namespace

struct ZipArchive::State {
  zip_source_t* buffer = nullptr;  // kept past zip_close so the bytes can be read back
  zip_t* archive = nullptr;
  libdeflate_compressor* compressor = nullptr;
  std::deque<Compressed> contents;  // stable addresses for the readers
  // Taken once, so every entry in the archive shares one modification time.
  std::time_t mtime = std::time(nullptr);
};

ZipArchive::ZipArchive() : state_(std::make_unique<State>()) {
  zip_error_t error;
  zip_error_init(&error);
  state_->buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (!state_->buffer) fail("memória", &error);
  zip_source_keep(state_->buffer);
  state_->archive = zip_open_from_source(state_->buffer, ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!state_->archive) {
    // A throwing constructor skips the destructor, so the buffer is released here.
    zip_source_free(state_->buffer);
    state_->buffer = nullptr;
    fail("abertura", &error);
  }
}

// Drops an archive that finish did not close, then releases the kept buffer and the compressor, if
// each exists.
ZipArchive::~ZipArchive() {
  if (state_->archive) zip_discard(state_->archive);
  if (state_->buffer) zip_source_free(state_->buffer);
  if (state_->compressor) libdeflate_free_compressor(state_->compressor);
}

// The caller supplies the trailing '/'; names are flagged as UTF-8.
void ZipArchive::addFolder(const std::string& name) {
  if (!state_->archive || zip_dir_add(state_->archive, name.c_str(), ZIP_FL_ENC_UTF_8) < 0) {
    fail("pasta", state_->archive ? zip_get_error(state_->archive) : nullptr);
  }
}

void ZipArchive::addFile(const std::string& name, std::string_view bytes) {
  addContent(name, compress(bytes));
}

// Allocates the compressor on first use. The CRC is taken over the uncompressed input, as the
// entry headers need. The returned handle is the stream's position in contents and stays usable
// for the archive's whole life.
ZipArchive::Content ZipArchive::compress(std::string_view bytes) {
  if (!state_->compressor) {
    state_->compressor = libdeflate_alloc_compressor(kNivelDeflate);
    if (!state_->compressor) fail("memória", nullptr);
  }
  Compressed& content = state_->contents.emplace_back();
  content.size = bytes.size();
  content.crc = static_cast<zip_uint32_t>(libdeflate_crc32(0, bytes.data(), bytes.size()));
  // The bound is about the input's size: left uninitialised, only the pages written are touched.
  const size_t bound = libdeflate_deflate_compress_bound(state_->compressor, bytes.size());
  const Scratch scratch(bound);
  const size_t written =
      libdeflate_deflate_compress(state_->compressor, bytes.data(), bytes.size(), scratch.bytes, bound);
  // 0 is libdeflate's result when the output does not fit the space given.
  if (written == 0) fail("compressão", nullptr);
  content.deflated.assign(scratch.bytes, scratch.bytes + written);
  return {state_->contents.size() - 1};
}

// Empty data goes through a plain empty buffer source; anything else is wrapped by a heap reader
// over the stored stream. ZIP_FL_OVERWRITE makes a repeated name replace the earlier entry.
void ZipArchive::addContent(const std::string& name, Content content) {
  if (!state_->archive || content.index >= state_->contents.size()) fail("arquivo", nullptr);
  zip_source_t* source = nullptr;
  const Compressed& data = state_->contents[content.index];
  if (data.size == 0) {
    // libzip stores an empty file as it is; there is no stream to hand over.
    source = zip_source_buffer(state_->archive, nullptr, 0, 0);
  } else {
    auto* reader = new CompressedReader{&data, 0, state_->mtime, {}};
    zip_error_init(&reader->error);
    source = zip_source_function(state_->archive, readCompressed, reader);
    // No source was created, so nothing took the reader and it is freed here.
    if (!source) {
      zip_error_fini(&reader->error);
      delete reader;
    }
  }
  if (!source) fail("arquivo", zip_get_error(state_->archive));
  const zip_int64_t index =
      zip_file_add(state_->archive, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
  if (index < 0) {
    // The failed add did not take the source, so it is freed before throwing.
    zip_source_free(source);
    fail("arquivo", zip_get_error(state_->archive));
  }
  // Requests DEFLATE at the same level, matching the method the source reports.
  if (zip_set_file_compression(state_->archive, index, ZIP_CM_DEFLATE, kNivelDeflate) < 0) {
    fail("compressão", zip_get_error(state_->archive));
  }
}

// A successful zip_close frees the archive, so the pointer is cleared at once. The kept buffer
// then holds the finished zip, which is read back in one call.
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
  // A short read counts as failure.
  if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size) fail("leitura", zip_source_error(buffer));
  return bytes;
}

}  // namespace terralux::exporting
