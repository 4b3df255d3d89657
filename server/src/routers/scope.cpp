/*
 * Works out the producers a caller may see and turns that into an SQL condition plus bound
 * parameters. Routers call of, splice producerVisible into a WHERE clause, and pass their own
 * parameters through with.
 */
#include "routers/scope.hpp"

#include "auth/roles.hpp"

namespace terralux::server {

// Dereferences orgId, so the caller must have an active organization. Non-cooperatives and ADMIN
// and above keep all = true. Otherwise a linked technician's portfolio takes precedence over the
// caller's own AGRONOMO role. Anyone else keeps an empty portfolioUserId, which matches no
// portfolio row.
Scope Scope::of(const Context& ctx) {
  const auto& c = ctx.user();
  Scope s;
  s.orgId = *c.orgId;
  if (c.orgTipo != "COOPERATIVA" || auth::roleAtLeast(c.role, "ADMIN")) return s;
  s.all = false;
  if (c.tecnicoUserId) s.portfolioUserId = *c.tecnicoUserId;
  else if (c.role == "AGRONOMO") s.portfolioUserId = c.userId;
  return s;
}

std::string Scope::producerVisible(const char* column) {
  // When :scopeAll is 1 the OR short-circuits the portfolio subquery, so no portfolio rows are
  // needed.
  return std::string("(:scopeAll = 1 OR ") + column +
         " IN (SELECT producer_id FROM portfolios WHERE org_id = :scopeOrg AND user_id = :scopeUser))";
}

// Takes params by value and appends the three scope parameters, so callers can pass a brace list
// directly.
std::vector<store::Param> Scope::with(std::vector<store::Param> params) const {
  params.push_back({"scopeAll", static_cast<long long>(all ? 1 : 0)});
  params.push_back({"scopeOrg", orgId});
  params.push_back({"scopeUser", portfolioUserId});
  return params;
}

}  // namespace terralux::server
