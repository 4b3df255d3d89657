#pragma once

#include <string>
#include <vector>

#include "routers/context.hpp"

namespace terralux::server {

//! Which producers a member sees. In a cooperative a technician (AGRONOMO) sees the
//! producers of their portfolio and everything below them; a member linked to a technician
//! inherits that portfolio; members below AGRONOMO with no technician see nothing;
//! administrators and the owner see everything. Other organizations see everything.
struct Scope {
  std::string orgId;
  bool all = true;
  std::string portfolioUserId;  //!< whose portfolio applies when !all (empty: nothing)

  static Scope of(const Context& ctx);

  //! SQL condition on a producer id column, with the parameters :scopeOrg, :scopeAll, :scopeUser.
  static std::string producerVisible(const char* producerIdColumn);
  //! The parameters of producerVisible, added to params.
  std::vector<store::Param> with(std::vector<store::Param> params) const;
};

}  // namespace terralux::server
