#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace terralux::bridge {

//! One core operation the page may call: JSON in, JSON out. Handlers throw UserError
//! for failures the user reads.
using Handler = std::function<nlohmann::json(const nlohmann::json& input)>;

struct Operation {
  std::string name;  //!< "<group>.<operation>", camel case
  Handler handler;
};

//! Each group lists its operations in its own file (src/bridge/<group>_operations.cpp).
std::vector<Operation> sistemaOperations();
std::vector<Operation> agroOperations();
std::vector<Operation> geoOperations();
std::vector<Operation> zoningOperations();
std::vector<Operation> exportOperations();

//! The reply to one bridge call, in the same envelope as the API server:
//! 200 {"result":{"data":…}} or 4xx/500 {"error":{"message":"…"}}.
struct Reply {
  int status = 200;
  std::string body;
};

//! Runs operation `name` on the JSON text `body` (an empty body is null input).
Reply dispatch(std::string_view name, std::string_view body);

//! Names of every registered operation, sorted.
std::vector<std::string> operationNames();

}  // namespace terralux::bridge
