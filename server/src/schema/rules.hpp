#pragma once

#include <optional>
#include <string>
#include <vector>

#include "http/json.hpp"

namespace terralux::server::schema {

enum class FieldType { Id, Text, Email, Enum, DateText, JsonValue, Boolean, Integer, Number, IdList };

//! One field of an input record and its rules. Limits are characters for texts, values for
//! numbers and entries for lists. message is the pt-BR text attached to the rule; when
//! empty a clear message of our own is given.
struct FieldRule {
  std::string name;
  FieldType type = FieldType::Text;
  bool optional = false;
  bool nullable = false;
  std::optional<Json> defaultValue;
  std::optional<double> min;
  bool minExclusive = false;
  std::optional<double> max;
  std::vector<std::string> values;  //!< allowed values of an enumeration
  bool normalise = false;           //!< e-mail: trim and lower-case before the check
  std::string message;

  FieldRule& opt() { optional = true; return *this; }
  FieldRule& orNull() { nullable = true; return *this; }
  FieldRule& byDefault(Json v) { optional = true; defaultValue = std::move(v); return *this; }
  FieldRule& atLeast(double v) { min = v; return *this; }
  FieldRule& above(double v) { min = v; minExclusive = true; return *this; }
  FieldRule& atMost(double v) { max = v; return *this; }
  FieldRule& nonEmpty() { min = 1; return *this; }
  FieldRule& normalised() { normalise = true; return *this; }
  FieldRule& msg(std::string m) { message = std::move(m); return *this; }
};

FieldRule id(std::string name);
FieldRule text(std::string name);
FieldRule email(std::string name);
FieldRule oneOf(std::string name, std::vector<std::string> values);
FieldRule dateText(std::string name);
FieldRule jsonValue(std::string name);
FieldRule boolean(std::string name);
FieldRule integer(std::string name);
FieldRule number(std::string name);
FieldRule idList(std::string name);

//! The input of a procedure: nothing, a record, or a record that may be left out.
struct InputSchema {
  enum class Shape { None, Record, OptionalRecord };
  Shape shape = Shape::None;
  std::vector<FieldRule> fields;
};

InputSchema none();
InputSchema record(std::vector<FieldRule> fields);
InputSchema optionalRecord(std::vector<FieldRule> fields);

//! Checks input against the schema and returns the record the handler reads: known fields
//! only, defaults filled in, e-mails normalised. Throws RpcError(BAD_REQUEST) with the
//! message of the first broken rule and the field's path.
Json validate(const InputSchema& schema, const Json& input);

//! Length as the page counts it (UTF-16 code units), so limits agree on both sides.
std::size_t textLength(const std::string& utf8);

bool isEmailAddress(const std::string& value);
bool isDateText(const std::string& value);

}  // namespace terralux::server::schema
