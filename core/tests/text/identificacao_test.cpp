/*
 * Checks two pt-BR text helpers against expected outputs: normalizarIdentificacao, which turns a
 * sample identifier into a comparable key, and ordenarPtBr, which sorts strings in place.
 */
#include "terralux/text/identificacao.hpp"

#include <gtest/gtest.h>

#include "terralux/text/collate_pt_br.hpp"

namespace terralux::text {
namespace {

TEST(IdentificacaoTest, FoldsAccentsCaseAndBlanks) {
  struct Row {
    const char* in;
    const char* out;
  };
  // Runs of blanks, tabs and no-break spaces become one space, and the ends are trimmed. ß expands
  // to SS. A lone invalid byte becomes the three-byte sequence shown, and the rest is still
  // uppercased.
  for (Row row :
       {Row{"amostra  1", "AMOSTRA 1"}, Row{"Amóstra 1", "AMOSTRA 1"}, Row{" a-01 ", "A-01"},
        Row{"Talhão\t\u00a0Sul", "TALHAO SUL"}, Row{"straße", "STRASSE"}, Row{"", ""},
        Row{"\xff"
            "b",
            "\xef\xbf\xbd"
            "B"}}) {
    EXPECT_EQ(normalizarIdentificacao(row.in), row.out) << row.in;
  }
}

TEST(CollatePtBrTest, SortsAccentsAndCaseWithTheirLetter) {
  // The expected order puts "_id" before digits. Digits compare as characters, so "10" precedes
  // "9". Accented and capital letters sort with their base letter: "area" comes before "Área", and
  // "Ñ" falls between "id" and "zona".
  std::vector<std::string> keys{"zona", "Área", "amostra", "B", "area",
                                "_id",  "10",   "9",       "Ñ", "id"};
  ordenarPtBr(keys);
  EXPECT_EQ(keys, (std::vector<std::string>{"_id", "10", "9", "amostra", "area", "Área", "B", "id",
                                            "Ñ", "zona"}));
}

}  // namespace
}  // namespace terralux::text
