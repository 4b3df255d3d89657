#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace terralux::host {

//! The suggested name reduced to a plain file name: no folders, no "..", no control
//! characters; "download" when nothing is left.
std::string safeFileName(std::string_view suggested);

//! Where a download named `suggested` goes inside `dir`: the name itself when free,
//! otherwise "stem (n).ext" with the first free n = 1, 2, 3…. Never outside `dir`.
std::filesystem::path chooseDownloadPath(const std::filesystem::path& dir,
                                         std::string_view suggested);

//! The user's download folder (XDG), or the current directory when there is none.
std::filesystem::path downloadDirectory();

}  // namespace terralux::host
