/*
 * Builds a ZIP archive in memory with ZipArchive and checks it with the system unzip tool. The
 * archive must pass unzip's integrity test, list deflated entries and the folder, and give back
 * every entry byte for byte. One compressed Content is added under two names, and an empty file
 * and a non-ASCII name are added too. An archive with no entries finishes as an empty string.
 */
#include "terralux/export/zip_archive.hpp"

#include <gtest/gtest.h>

#include <random>

#include "tool_runner.hpp"

namespace terralux::exporting {
namespace {

using testing::quote;
using testing::runTool;
using testing::TempDir;

// Text that compresses well followed by noise that does not, over a megabyte.
std::string misturaDeBytes() {
  // The fixed seed 7 makes the noise, and so the archive, the same on every run.
  std::string bytes;
  for (int line = 0; line < 20000; ++line) bytes += "<coordinates>-47." + std::to_string(line) + ",-15.5,0</coordinates>";
  std::mt19937 random(7);
  for (int idx = 0; idx < 200000; ++idx) bytes.push_back(static_cast<char>(random()));
  return bytes;
}

TEST(ZipArchive, EntriesReadBackByUnzip) {
  const std::string grande = misturaDeBytes();
  ZipArchive zip;
  zip.addFolder("pasta/");
  // compress runs once, and its result backs two entries, so both must expand to the same
  // megabyte.
  const ZipArchive::Content compartilhado = zip.compress(grande);
  zip.addContent("pasta/a.bin", compartilhado);
  zip.addContent("pasta/b.bin", compartilhado);
  zip.addFile("vazio.txt", "");
  zip.addFile("ação.txt", "texto curto");
  TempDir dir;
  const std::string path = dir.file("teste.zip", zip.finish());

  // 2>&1 folds unzip's error text into check.output, so a failed test shows why.
  const auto check = runTool("unzip -tq " + quote(path) + " 2>&1");
  EXPECT_EQ(check.status, 0) << check.output;
  const auto listing = runTool("unzip -v " + quote(path)).output;
  // Defl:N in the verbose listing shows that at least one entry was stored with deflate.
  EXPECT_NE(listing.find("Defl:N"), std::string::npos) << listing;
  EXPECT_NE(listing.find("pasta/"), std::string::npos);
  for (const char* entry : {"pasta/a.bin", "pasta/b.bin"}) {
    // EXPECT_TRUE on == keeps a megabyte of bytes out of the failure message, which EXPECT_EQ
    // would print.
    EXPECT_TRUE(runTool("unzip -p " + quote(path) + " " + entry).output == grande) << entry;
  }
  EXPECT_EQ(runTool("unzip -p " + quote(path) + " vazio.txt").output, "");
  EXPECT_EQ(runTool("unzip -p " + quote(path) + " " + quote("ação.txt")).output, "texto curto");
}

TEST(ZipArchive, NoEntriesGiveNoBytes) {
  ZipArchive zip;
  EXPECT_TRUE(zip.finish().empty());
}

}  // namespace
}  // namespace terralux::exporting
