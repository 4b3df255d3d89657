/*
 * Fixed role ordering from VISUALIZADOR (0) up to OWNER (4), compared by rank.
 */
#include "auth/roles.hpp"

#include <array>
#include <string_view>

namespace terralux::server::auth {

int roleRank(const std::string& role) {
  static constexpr std::array<std::string_view, 5> order = {"VISUALIZADOR", "OPERADOR", "AGRONOMO", "ADMIN", "OWNER"};
  for (std::size_t i = 0; i < order.size(); ++i)
    if (order[i] == role) return static_cast<int>(i);
  return -1;
}

bool roleAtLeast(const std::string& role, const std::string& minimum) {
  int r = roleRank(role);
  // e.g. ADMIN (3) passes a minimum of AGRONOMO (2). An unknown minimum ranks -1, so any known
  // role passes it.
  return r >= 0 && r >= roleRank(minimum);
}

}  // namespace terralux::server::auth
