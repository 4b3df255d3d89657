/*
 * Runs a table of cases through two readers of the same JSON cell: lerNumeroLaudo, the stricter
 * rule for lab text, and lerNumeroDigitado, the looser rule for typed grid values. Each row states
 * what both must return.
 */
#include "terralux/text/number_rules.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace terralux::text {
namespace {

using nlohmann::json;

// One case: the name shown in test output, the input cell and both expected results, where kNone
// means the reader must refuse.
struct Row {
  const char* name;
  json input;
  std::optional<double> laudo;     // lab-text rule
  std::optional<double> digitado;  // typed-number rule
};

const std::optional<double> kNone;

class NumberRulesTest : public ::testing::TestWithParam<Row> {};

TEST_P(NumberRulesTest, ReadsLikeTheLabAndLikeTheGrid) {
  const Row& row = GetParam();
  EXPECT_EQ(lerNumeroLaudo(row.input), row.laudo) << row.input.dump();
  EXPECT_EQ(lerNumeroDigitado(row.input), row.digitado) << row.input.dump();
}

// Test names come from Row::name, so each must be unique and a valid test identifier. The lab rule
// takes the comma as the decimal mark, so "1,234.5" gives 1.2345. It refuses "<0,1", "12 %" and a
// second thousands point, while the typed rule keeps the digits: "1e3" reads as 13 and "1e999" as
// 1999. Both readers refuse null, boolean and object cells.
INSTANTIATE_TEST_SUITE_P(
    Rows, NumberRulesTest,
    ::testing::Values(
        Row{"decimalComma", "5,2", 5.2, 5.2}, Row{"brazilianThousands", "1.234,5", 1234.5, 1234.5},
        Row{"englishThousands", "1,234.5", 1.2345, 1234.5},
        Row{"twoPoints", "1.234.567", kNone, 1234567}, Row{"onePoint", "1.234", 1.234, 1.234},
        Row{"lessThan", "<0,1", kNone, 0.1}, Row{"percent", "12 %", kNone, 12},
        Row{"negativeComma", "-0,5", -0.5, -0.5}, Row{"loneMinus", "-", kNone, kNone},
        Row{"range", "5-10", kNone, kNone}, Row{"manyCommas", "1,2,3", kNone, kNone},
        Row{"empty", "", kNone, kNone}, Row{"blanks", " \t\u00a0 ", kNone, kNone},
        Row{"padded", "  7,25 ", 7.25, 7.25}, Row{"number", 7, 7, 7},
        Row{"fraction", 0.35, 0.35, 0.35}, Row{"leadingPoint", ".5", 0.5, 0.5},
        Row{"trailingPoint", "5.", 5, 5}, Row{"lonePoint", ".", kNone, kNone},
        Row{"exponentOnLab", "1e3", 1000, 13}, Row{"plusSign", "+4", 4, 4},
        Row{"overflow", "1e999", kNone, 1999}, Row{"letters", "abc", kNone, kNone},
        Row{"infinityWord", "Infinity", kNone, kNone}, Row{"null", nullptr, kNone, kNone},
        Row{"boolean", true, kNone, kNone}, Row{"object", json::object({{"a", 1}}), kNone, kNone}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace terralux::text
