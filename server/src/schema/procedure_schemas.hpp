#pragma once

#include <map>
#include <string>

#include "schema/rules.hpp"

namespace terralux::server::schema {

enum class Kind { Query, Mutation };

struct ProcedureSchema {
  Kind kind;
  InputSchema input;
};

//! Every procedure of the product with its kind and input rules, by "router.procedure".
const std::map<std::string, ProcedureSchema>& procedureSchemas();

}  // namespace terralux::server::schema
