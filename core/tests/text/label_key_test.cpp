/*
 * Checks chaveRotulo, which reduces a lab-sheet label to a lowercase, accent-free key, and the
 * blank helpers aparar and juntarEspacos, all against expected outputs.
 */
#include "terralux/text/label_key.hpp"

#include <gtest/gtest.h>

#include "terralux/text/white_space.hpp"

namespace terralux::text {
namespace {

TEST(LabelKeyTest, FoldsAccentsCaseAndBlanks) {
  struct Row {
    const char* in;
    const char* out;
  };
  // Punctuation such as "+", "." and ":" survives, and any whitespace run becomes one space, even
  // before "/".
  for (Row row : {Row{"Determinação", "determinacao"}, Row{"pH  CaCl2", "ph cacl2"},
                  Row{"  Município: ", "municipio:"}, Row{"NÚMERO\u00a0SAFRAR", "numero safrar"},
                  Row{"H+Al", "h+al"}, Row{"M.O", "m.o"}, Row{"", ""}, Row{"Ca\t\n/Mg", "ca /mg"},
                  Row{"\xff"
                      "a",
                      "\xef\xbf\xbd"
                      "a"}}) {
    EXPECT_EQ(chaveRotulo(row.in), row.out) << row.in;
  }
}

TEST(WhiteSpaceTest, TrimsAndJoinsUnicodeBlanks) {
  // aparar trims Unicode blanks at the two ends only, so the inner double space stays;
  // juntarEspacos also collapses the inner runs.
  EXPECT_EQ(aparar("\u2003 A1  b \u00a0"), "A1  b");
  EXPECT_EQ(aparar(" \t "), "");
  EXPECT_EQ(juntarEspacos("  Fazenda \u00a0 Boa\tVista "), "Fazenda Boa Vista");
}

}  // namespace
}  // namespace terralux::text
