#pragma once

#include <string>

namespace terralux::exporting {

//! pt-BR number as the reports print it: point for thousands, comma for decimals, at most
//! `decimais` decimals (halves away from zero), trailing zeros dropped (1234.5 → "1.234,5").
std::string formatarNumeroBr(double value, int decimais = 2);

}  // namespace terralux::exporting
