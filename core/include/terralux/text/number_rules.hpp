#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace terralux::text {

//! Reads a value as a lab report prints it: a finite number as is; a text trimmed, and
//! when it holds a comma every point is a thousands separator and the first comma the
//! decimal point ("1.234,5" → 1234.5); without a comma the text must already be a complete
//! decimal number ("1.234.567", "<0,1" → no value). Anything else gives no value.
std::optional<double> lerNumeroLaudo(const nlohmann::json& value);
std::optional<double> lerNumeroLaudoTexto(std::string_view text);

//! Reads a number typed by hand: keeps only digits, points, commas and minus signs
//! ("<0,1" → 0.1, "12 %" → 12) and decides which separator is the decimal one
//! ("1.234,5" and "1,234.5" → 1234.5, "1.234.567" → 1234567, "1.234" → 1.234).
//! What still is not one number ("5-10", "1,2,3", "-") gives no value.
std::optional<double> lerNumeroDigitado(const nlohmann::json& value);

}  // namespace terralux::text
