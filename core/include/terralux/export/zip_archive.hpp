#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace terralux::exporting {

//! Builds a zip archive in memory; file entries are DEFLATE streams at level 6, compressed by
//! libdeflate and stored as they are by libzip. Library failures become UserError.
class ZipArchive {
 public:
  //! Bytes compressed once that any number of entries of the same archive may hold.
  struct Content {
    std::size_t index = 0;
  };

  ZipArchive();
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  //! A folder entry ("name/").
  void addFolder(const std::string& name);
  //! A file entry; the bytes are compressed now.
  void addFile(const std::string& name, std::string_view bytes);
  //! Compresses `bytes` for addContent.
  Content compress(std::string_view bytes);
  //! A file entry holding content compressed earlier in this archive.
  void addContent(const std::string& name, Content content);
  //! Closes the archive and returns its bytes; the archive cannot be used afterwards.
  std::vector<std::uint8_t> finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace terralux::exporting
