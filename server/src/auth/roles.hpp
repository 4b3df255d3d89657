#pragma once

#include <string>

namespace terralux::server::auth {

//! Rank of a role (VISUALIZADOR 0 … OWNER 4); -1 for a role not in the table.
int roleRank(const std::string& role);
//! The at-least test: an unknown role never passes.
bool roleAtLeast(const std::string& role, const std::string& minimum);

}  // namespace terralux::server::auth
