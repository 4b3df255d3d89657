#pragma once

#include <string>

namespace terralux::text {

//! Nearest whole number, halves upwards (2.5 → 3, -2.5 → -2).
double arredondar(double value);

//! Shortest text that reads back as the same number, with a point as decimal separator,
//! no grouping and never an exponent (0.15, 5000, 12.5, 1882.3529411764705). -0 is "0".
std::string numeroSimples(double value);

//! Exactly `decimais` decimals with a point, halves away from zero on the exact binary
//! value (0.125 → "0.13", 0.8 → "0.80"); a result that rounds to zero carries no sign.
std::string numeroDecimais(double value, int decimais);

namespace detail {

//! numeroDecimais by the exact decimal expansion alone: the slow rule its fast path must match.
std::string numeroDecimaisExato(double value, int decimais);

}  // namespace detail

}  // namespace terralux::text
