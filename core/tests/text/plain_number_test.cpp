/*
 * Pins down the number formatting helpers: arredondar for integer rounding, numeroSimples for the
 * shortest plain decimal text, and numeroDecimais for fixed decimals. numeroDecimais is also
 * cross-checked against detail::numeroDecimaisExato on random and exact-half inputs.
 */
#include "terralux/text/plain_number.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace terralux::text {
namespace {

TEST(PlainNumberTest, RoundsHalvesUpwards) {
  struct Row {
    double in, out;
  };
  // Halves go toward positive infinity, so -2.5 gives -2. The input 0.49999999999999994 must give
  // 0, which adding 0.5 and flooring would not. Huge values pass through unchanged.
  for (Row row : {Row{2.5, 3}, Row{-2.5, -2}, Row{0.49999999999999994, 0}, Row{941.176, 941},
                  Row{-0.4, 0}, Row{78.3333, 78}, Row{1e300, 1e300}}) {
    EXPECT_EQ(arredondar(row.in), row.out) << row.in;
  }
  // The -0.4 case must yield +0, not -0.
  EXPECT_FALSE(std::signbit(arredondar(-0.4)));
}

TEST(PlainNumberTest, WritesShortestPlainForm) {
  struct Row {
    double in;
    const char* out;
  };
  // The output never uses exponent notation (1e21 and 1e-7 are written in full). It has the
  // shortest digits that read back as the same double, and -0 is written as "0".
  for (Row row :
       {Row{0.15, "0.15"}, Row{5000, "5000"}, Row{12.5, "12.5"}, Row{-0.0, "0"},
        Row{1882.3529411764705, "1882.3529411764705"}, Row{0.1 + 0.2, "0.30000000000000004"},
        Row{1e21, "1000000000000000000000"}, Row{1e-7, "0.0000001"}, Row{-3, "-3"}}) {
    EXPECT_EQ(numeroSimples(row.in), row.out);
  }
}

TEST(PlainNumberTest, WritesFixedDecimalsWithHalvesAwayFromZero) {
  struct Row {
    double in;
    int decimals;
    const char* out;
  };
  // Rounding works on the stored binary value. 0.125 is exact, so it rounds away from zero to
  // 0.13, while 1.005 and 9.995 sit just below their halves. A result that rounds to zero drops
  // its minus sign.
  for (Row row : {Row{0.8, 2, "0.80"}, Row{0.9411764705882353, 2, "0.94"}, Row{0.125, 2, "0.13"},
                  Row{1.005, 2, "1.00"},  // 1.005 is stored just below the half
                  Row{46.99999999999999, 0, "47"}, Row{0.5, 0, "1"}, Row{9.995, 2, "9.99"},
                  Row{9.9951, 2, "10.00"}, Row{99.5, 0, "100"}, Row{-1.25, 1, "-1.3"},
                  Row{-0.001, 2, "0.00"}, Row{0, 2, "0.00"}}) {
    EXPECT_EQ(numeroDecimais(row.in, row.decimals), row.out) << row.in;
  }
}

TEST(PlainNumberTest, FixedDecimalsAgreeWithTheExactRule) {
  struct Row {
    double in;
    int decimals;
    const char* out;
  };
  // A decimal count of -1 still yields "0" for 0.125.
  for (Row row : {Row{2500, 6, "2500.000000"}, Row{0.0078125, 6, "0.007813"},
                  Row{-0.0078125, 6, "-0.007813"}, Row{2.675, 2, "2.67"},
                  Row{-0.0000004, 6, "0.000000"}, Row{-0.0, 6, "0.000000"},
                  Row{1234567890123.5, 6, "1234567890123.500000"},
                  Row{1e21, 0, "1000000000000000000000"}, Row{2.5, 0, "3"}, Row{0.125, -1, "0"}}) {
    EXPECT_EQ(numeroDecimais(row.in, row.decimals), row.out) << row.in;
  }
  // Random magnitudes, and sums of powers of two that land exactly on halves.
  std::mt19937_64 random(20240611);
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-30, 45);
  std::uniform_int_distribution<int> odd(0, 4095);
  std::uniform_int_distribution<int> shift(1, 24);
  for (int sample = 0; sample < 20000; ++sample) {
    const double randomValue = std::ldexp(mantissa(random), exponent(random));
    // An odd numerator over 2^shift is exact in binary and has shift decimal digits ending in 5.
    // With decimals = shift - 1 it is an exact tie, for example 1/8 = 0.125 at 2 decimals.
    const double halfValue = std::ldexp(2.0 * odd(random) + 1, -shift(random));
    for (double value : {randomValue, halfValue, -halfValue}) {
      for (int decimals : {0, 2, 6, 8}) {
        // ASSERT stops at the first mismatch, so a bad rule does not report thousands of failures.
        ASSERT_EQ(numeroDecimais(value, decimals), detail::numeroDecimaisExato(value, decimals))
            << "value " << value << " decimals " << decimals;
      }
    }
  }
}

}  // namespace
}  // namespace terralux::text
