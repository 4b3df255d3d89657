#pragma once

#include <string>
#include <vector>

namespace terralux::text {

//! Orders texts as the page's pt-BR collator does (accents and case as secondary and
//! tertiary differences: "área" sorts with "area", before "B"). Equal texts keep their order.
void ordenarPtBr(std::vector<std::string>& texts);

//! <0, 0 or >0 as `a` sorts before, with or after `b` in pt-BR.
int compararPtBr(const std::string& a, const std::string& b);

}  // namespace terralux::text
