#pragma once

// Runs the real readers (GDAL/OGR, poppler) on files the exporters wrote.
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace terralux::exporting::testing {

struct ToolResult {
  int status = -1;
  std::string output;
};

//! Runs a shell command (arguments already quoted), capturing stdout.
inline ToolResult runTool(const std::string& command) {
  ToolResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  std::array<char, 4096> buffer;
  size_t read = 0;
  while ((read = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.output.append(buffer.data(), read);
  result.status = pclose(pipe);
  return result;
}

inline std::string quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

//! A fresh folder under the temp dir, removed with the object.
class TempDir {
 public:
  TempDir() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() / ("terralux-export-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string file(const std::string& name, const std::string& bytes) const {
    const auto path = path_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  std::string file(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    return file(name, std::string(bytes.begin(), bytes.end()));
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

//! Layer names OGR finds in a data source (a path or /vsizip/… path).
inline std::vector<std::string> ogrLayers(const std::string& source) {
  std::vector<std::string> layers;
  std::istringstream lines(runTool("ogrinfo -ro -q " + quote(source) + " 2>/dev/null").output);
  for (std::string line; std::getline(lines, line);) {
    const auto colon = line.find(": ");
    if (colon == std::string::npos || line.empty() || !std::isdigit(static_cast<unsigned char>(line[0]))) continue;
    std::string name = line.substr(colon + 2);
    // Drivers that know the geometry type print it after the name: "1: zonas (Polygon)".
    for (const char* tipo : {" (Polygon)", " (Point)", " (Multi Polygon)", " (3D Polygon)", " (3D Point)",
                             " (3D Multi Polygon)", " (Unknown (any))", " (None)"}) {
      const std::string suffix(tipo);
      if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        name.resize(name.size() - suffix.size());
        break;
      }
    }
    layers.push_back(name);
  }
  return layers;
}

//! One layer as OGR reads it, converted by ogr2ogr to GeoJSON.
inline nlohmann::json ogrLayer(const std::string& source, const std::string& layer) {
  const auto result = runTool("ogr2ogr -f GeoJSON /vsistdout/ " + quote(source) + " " + quote(layer) +
                              " 2>/dev/null");
  if (result.status != 0) return nullptr;
  return nlohmann::json::parse(result.output, nullptr, false);
}

//! `pdftotext -layout` of the whole document.
inline std::string pdfText(const std::string& path) {
  return runTool("pdftotext -layout " + quote(path) + " - 2>/dev/null").output;
}

//! Page count by pdfinfo; -1 when pdfinfo cannot read the file.
inline int pdfPages(const std::string& path) {
  const auto info = runTool("pdfinfo " + quote(path) + " 2>/dev/null");
  const auto at = info.output.find("Pages:");
  if (info.status != 0 || at == std::string::npos) return -1;
  return std::stoi(info.output.substr(at + 6));
}

//! Where each text first occurs after the previous one; npos marks a text missing or out of order.
inline std::vector<size_t> positionsInOrder(const std::string& text, const std::vector<std::string>& parts) {
  std::vector<size_t> positions;
  size_t from = 0;
  for (const auto& part : parts) {
    const size_t at = text.find(part, from);
    positions.push_back(at);
    if (at != std::string::npos) from = at + part.size();
  }
  return positions;
}

//! Renders page `page` to PNG under the temp folder's artifacts directory for a person to look at.
inline std::string renderPage(const std::string& pdf, int page, const std::string& name) {
  const auto dir = std::filesystem::temp_directory_path() / "terralux-export-artifacts";
  std::filesystem::create_directories(dir);
  const auto stem = (dir / name).string();
  runTool("pdftoppm -png -r 60 -singlefile -f " + std::to_string(page) + " -l " + std::to_string(page) + " " +
          quote(pdf) + " " + quote(stem));
  return stem + ".png";
}

}  // namespace terralux::exporting::testing
