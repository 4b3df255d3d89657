/*
 * Picks where a WebKit download is saved. safeFileName strips a page-suggested name down to one
 * plain component, chooseDownloadPath appends a counter until the name is free in the folder, and
 * downloadDirectory chooses the folder.
 */
#include "downloads.hpp"

#include <glib.h>

namespace terralux::host {

namespace fs = std::filesystem;

std::string safeFileName(std::string_view suggested) {
  // Only the last path component counts, whichever separator the page used.
  auto cut = suggested.find_last_of("/\\");
  std::string_view base = cut == std::string_view::npos ? suggested : suggested.substr(cut + 1);
  std::string name;
  for (unsigned char c : base) {
    // Control bytes, DEL and ':' are dropped. Bytes from 0x80 up pass through, so UTF-8 names
    // survive.
    if (c < 0x20 || c == 0x7f || c == ':') continue;
    name += static_cast<char>(c);
  }
  while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
  while (!name.empty() && name.front() == ' ') name.erase(name.begin());
  // Trimming trailing dots already empties names like "..", which then fall back to "download".
  // For example, "../x/report.pdf." becomes "report.pdf".
  if (name.empty() || name == "." || name == "..") return "download";
  return name;
}

fs::path chooseDownloadPath(const fs::path& dir, std::string_view suggested) {
  std::string name = safeFileName(suggested);
  fs::path first = dir / name;
  // symlink_status makes a dangling symlink count as taken.
  if (!fs::exists(fs::symlink_status(first))) return first;

  // "stem (n).ext": the extension starts at the last dot, unless the name starts there.
  auto dot = name.rfind('.');
  std::string stem = name, ext;
  // A leading dot is not an extension: ".env" becomes ".env (1)", while "a.tar.gz" becomes "a.tar
  // (1).gz".
  if (dot != std::string::npos && dot > 0) {
    stem = name.substr(0, dot);
    ext = name.substr(dot);
  }
  for (unsigned long counter = 1;; ++counter) {
    fs::path candidate = dir / (stem + " (" + std::to_string(counter) + ")" + ext);
    if (!fs::exists(fs::symlink_status(candidate))) return candidate;
  }
}

fs::path downloadDirectory() {
  const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  // An unset, empty or non-existent download folder falls back to the working directory.
  if (dir && *dir && fs::is_directory(dir)) return dir;
  return fs::current_path();
}

}  // namespace terralux::host
