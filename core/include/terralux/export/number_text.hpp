#pragma once

#include <string>

namespace terralux::exporting {

//! pt-BR number as the reports print it: point for thousands, comma for decimals, at most
//! `decimais` decimals (halves away from zero), trailing zeros dropped (1234.5 → "1.234,5").
std::string formatarNumeroBr(double value, int decimais = 2);

//! The text of text::numeroDecimais (exactly `decimais` decimals, halves away from zero on the
//! exact binary value, no sign on a zero result), by the fast shortest-digits path; only exact
//! halves take the slow exact one. Files with thousands of numbers use it.
std::string decimaisFixos(double value, int decimais);

}  // namespace terralux::exporting
