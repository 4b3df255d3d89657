/*
 * Tests where downloads land. chooseDownloadPath must keep every file inside the chosen folder and
 * reduce hostile names to a plain file name. When a name is taken, it counts up with " (n)" before
 * the extension. safeFileName must keep accents and spaces.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "downloads.hpp"

namespace terralux::host {
namespace {

namespace fs = std::filesystem;

class DownloadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One folder per process and test name, cleared first, so parallel runs and leftovers from a
    // crashed run cannot clash.
    dir_ = fs::temp_directory_path() /
           ("terralux-downloads-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Saves like the window does: choose a path, then write the file there.
  std::string save(const std::string& suggested) {
    fs::path path = chooseDownloadPath(dir_, suggested);
    // The file is really written, so the next call sees the name as taken.
    std::ofstream(path) << suggested;
    EXPECT_EQ(path.parent_path(), dir_) << suggested;
    return path.filename().string();
  }

  fs::path dir_;
};

TEST_F(DownloadsTest, CountsUpBeforeTheExtension) {
  EXPECT_EQ(save("doses.kmz"), "doses.kmz");
  EXPECT_EQ(save("doses.kmz"), "doses (1).kmz");
  EXPECT_EQ(save("doses.kmz"), "doses (2).kmz");
}

TEST_F(DownloadsTest, NamesWithoutExtensionOrWithSeveralDots) {
  EXPECT_EQ(save("LEIAME"), "LEIAME");
  EXPECT_EQ(save("LEIAME"), "LEIAME (1)");
  EXPECT_EQ(save("relatorio.safra.2025.pdf"), "relatorio.safra.2025.pdf");
  EXPECT_EQ(save("relatorio.safra.2025.pdf"), "relatorio.safra.2025 (1).pdf");
  EXPECT_EQ(save(".oculto"), ".oculto");
  EXPECT_EQ(save(".oculto"), ".oculto (1)");
}

TEST_F(DownloadsTest, HostileNamesStayInsideTheFolder) {
  EXPECT_EQ(save("../../etc/passwd"), "passwd");
  EXPECT_EQ(save("..\\..\\win.ini"), "win.ini");
  EXPECT_EQ(save("/abs/path/mapa.kmz"), "mapa.kmz");
  // ".." reduces to the default "download". The empty name also becomes "download", which now
  // exists, hence " (1)".
  EXPECT_EQ(save(".."), "download");
  EXPECT_EQ(save(""), "download (1)");
  // Control characters are dropped, not replaced with anything.
  EXPECT_EQ(save("a\nb\tc.txt"), "abc.txt");
}

TEST(SafeFileNameTest, KeepsAccentsAndSpaces) {
  EXPECT_EQ(safeFileName("Relatório Fazenda São João.pdf"), "Relatório Fazenda São João.pdf");
  // Trailing dots and spaces are trimmed together.
  EXPECT_EQ(safeFileName("trailing. . "), "trailing");
}

}  // namespace
}  // namespace terralux::host
