#pragma once

#include <string>
#include <vector>

namespace terralux::host {

//! What the program knows before the window exists: metadata, window configuration,
//! asset table and script digests, and who may call host services.
struct StaticContext {
  std::string productName;
  std::string version;
  std::string identifier;
  std::string windowLabel;
  int width = 0, height = 0, minWidth = 0, minHeight = 0;
  std::size_t assetCount = 0;
  std::size_t scriptDigestCount = 0;
  std::vector<std::string> permittedWindows;
};

//! Assembles the context on a start-up thread with an 8 MiB stack and joins it.
//! Throws std::runtime_error when it cannot (for example a broken asset table).
StaticContext assembleStaticContext();

}  // namespace terralux::host
