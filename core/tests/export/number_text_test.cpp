/*
 * Checks decimaisFixos, which prints a double with a fixed count of decimals and a dot. Literal
 * rows fix the edge cases, and a randomized sweep demands the same text as text::numeroDecimais.
 */
#include "terralux/export/number_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "terralux/text/plain_number.hpp"

namespace terralux::exporting {
namespace {

struct DecimaisCase {
  const char* name;
  double value;
  int decimais;
  const char* expected;
};

TEST(DecimaisFixos, Rows) {
  // Ties are judged on the stored binary value. 0.0078125 and 0.125 are exact halves and round
  // away from zero, while 2.675 is stored just below its half and rounds down. A zero result drops
  // its minus sign, and 1e21 prints in full.
  const DecimaisCase cases[] = {
      {"whole dose", 2500, 6, "2500.000000"},
      {"exact half rounds away from zero", 0.0078125, 6, "0.007813"},
      {"negative exact half", -0.0078125, 6, "-0.007813"},
      {"exact half of a cent", 0.125, 2, "0.13"},
      {"binary just under a half", 2.675, 2, "2.67"},
      {"padding zeros", 0.8, 2, "0.80"},
      {"negative rounding to zero has no sign", -0.0000004, 6, "0.000000"},
      {"negative zero", -0.0, 6, "0.000000"},
      {"long number", 1234567890123.5, 6, "1234567890123.500000"},
      {"no decimals", 1e21, 0, "1000000000000000000000"},
      {"odd half at zero decimals", 2.5, 0, "3"},
  };
  for (const auto& row : cases) EXPECT_EQ(decimaisFixos(row.value, row.decimais), row.expected) << row.name;
}

// The fast path must give the exact-decimal rule's text for any value: random magnitudes,
// and sums of powers of two that land exactly on halves.
TEST(DecimaisFixos, SameTextAsTheExactRule) {
  // A fixed seed keeps the sampled values the same on every run.
  std::mt19937_64 random(20240611);
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-30, 45);
  std::uniform_int_distribution<int> odd(0, 4095);
  std::uniform_int_distribution<int> shift(1, 24);
  for (int sample = 0; sample < 20000; ++sample) {
    // ldexp scales a mantissa in (-1, 1) by 2^e, giving magnitudes up to about 2^45.
    const double random_value = std::ldexp(mantissa(random), exponent(random));
    // (2k+1) / 2^s has exactly s binary fraction digits, so it is stored exactly. For example 5/8
    // = 0.625 is a true tie at two decimals.
    const double half_value = std::ldexp(2.0 * odd(random) + 1, -shift(random));
    for (double value : {random_value, half_value, -half_value}) {
      for (int decimais : {0, 2, 6, 8}) {
        ASSERT_EQ(decimaisFixos(value, decimais), text::numeroDecimais(value, decimais))
            << "value " << value << " decimais " << decimais;
      }
    }
  }
}

}  // namespace
}  // namespace terralux::exporting
