#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace terralux::exporting {

//! Builds a zip archive in memory; entries are DEFLATE-compressed at zlib level 6.
//! libzip failures become UserError.
class ZipArchive {
 public:
  ZipArchive();
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  //! A folder entry ("name/").
  void addFolder(const std::string& name);
  //! A file entry; the bytes are copied now.
  void addFile(const std::string& name, std::string_view bytes);
  //! Closes the archive and returns its bytes; the archive cannot be used afterwards.
  std::vector<std::uint8_t> finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace terralux::exporting
