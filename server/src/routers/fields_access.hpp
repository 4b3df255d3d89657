#pragma once

#include <string>

#include "routers/context.hpp"

namespace terralux::server {

//! Checks that the field exists in the caller's organization and portfolio scope; returns
//! its farm id. Throws NOT_FOUND "Talhão não encontrado." otherwise.
std::string requireVisibleField(Context& ctx, const std::string& fieldId);

}  // namespace terralux::server
