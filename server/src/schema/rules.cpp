#include "schema/rules.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <regex>

#include "http/rpc_error.hpp"

namespace terralux::server::schema {

namespace {

FieldRule make(std::string name, FieldType type) {
  FieldRule r;
  r.name = std::move(name);
  r.type = type;
  return r;
}

std::string formatLimit(double v) {
  if (v == std::floor(v)) return fmt::format("{}", static_cast<long long>(v));
  return fmt::format("{}", v);
}

[[noreturn]] void fail(const FieldRule& rule, const std::string& path, const std::string& ours) {
  throw RpcError(ErrorCode::BadRequest, rule.message.empty() ? ours : rule.message, path);
}

std::string trim(const std::string& s) {
  const char* blanks = " \t\r\n\f\v";
  auto b = s.find_first_not_of(blanks);
  if (b == std::string::npos) return {};
  auto e = s.find_last_not_of(blanks);
  return s.substr(b, e - b + 1);
}

void checkLength(const FieldRule& rule, const std::string& path, const std::string& value) {
  auto len = textLength(value);
  const auto& n = rule.name;
  if (rule.min && rule.max && *rule.min == *rule.max && len != *rule.min)
    fail(rule, path, fmt::format("O campo \"{}\" deve ter exatamente {} caracteres.", n, formatLimit(*rule.min)));
  if (rule.min && len < *rule.min) {
    if (*rule.min == 1) fail(rule, path, fmt::format("O campo \"{}\" não pode ficar vazio.", n));
    fail(rule, path, fmt::format("O campo \"{}\" deve ter ao menos {} caracteres.", n, formatLimit(*rule.min)));
  }
  if (rule.max && len > *rule.max)
    fail(rule, path, fmt::format("O campo \"{}\" deve ter no máximo {} caracteres.", n, formatLimit(*rule.max)));
}

Json checkField(const FieldRule& rule, const std::string& path, const Json& value) {
  const auto& n = rule.name;
  switch (rule.type) {
    case FieldType::Id:
    case FieldType::Text: {
      if (!value.is_string()) fail(rule, path, fmt::format("O campo \"{}\" deve ser um texto.", n));
      auto s = value.get<std::string>();
      // A NUL cannot be stored as text by every database; refuse it instead of failing later.
      if (s.find('\0') != std::string::npos)
        fail(rule, path, fmt::format("O campo \"{}\" contém caracteres inválidos.", n));
      checkLength(rule, path, s);
      return s;
    }
    case FieldType::Email: {
      if (!value.is_string()) fail(rule, path, "E-mail inválido.");
      auto s = value.get<std::string>();
      if (rule.normalise) {
        s = trim(s);
        std::transform(s.begin(), s.end(), s.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      }
      if (!isEmailAddress(s)) fail(rule, path, "E-mail inválido.");
      return s;
    }
    case FieldType::Enum: {
      if (!value.is_string() ||
          std::find(rule.values.begin(), rule.values.end(), value.get<std::string>()) == rule.values.end()) {
        std::string list;
        for (const auto& v : rule.values) list += (list.empty() ? "" : ", ") + v;
        fail(rule, path, fmt::format("Valor inválido para \"{}\": use {}.", n, list));
      }
      return value;
    }
    case FieldType::DateText: {
      if (!value.is_string() || !isDateText(value.get<std::string>()))
        fail(rule, path, fmt::format("O campo \"{}\" deve ser uma data no formato AAAA-MM-DD.", n));
      return value;
    }
    case FieldType::JsonValue:
      return value;
    case FieldType::Boolean:
      if (!value.is_boolean()) fail(rule, path, fmt::format("O campo \"{}\" deve ser verdadeiro ou falso.", n));
      return value;
    case FieldType::Integer:
    case FieldType::Number: {
      if (!value.is_number()) fail(rule, path, fmt::format("O campo \"{}\" deve ser um número.", n));
      double v = value.get<double>();
      if (!std::isfinite(v)) fail(rule, path, fmt::format("O campo \"{}\" deve ser um número.", n));
      if (rule.type == FieldType::Integer && v != std::floor(v))
        fail(rule, path, fmt::format("O campo \"{}\" deve ser um número inteiro.", n));
      if (rule.min && (rule.minExclusive ? v <= *rule.min : v < *rule.min))
        fail(rule, path, rule.minExclusive
                             ? fmt::format("O campo \"{}\" deve ser maior que {}.", n, formatLimit(*rule.min))
                             : fmt::format("O campo \"{}\" deve ser maior ou igual a {}.", n, formatLimit(*rule.min)));
      if (rule.max && v > *rule.max)
        fail(rule, path, fmt::format("O campo \"{}\" deve ser menor ou igual a {}.", n, formatLimit(*rule.max)));
      if (rule.type == FieldType::Integer) return static_cast<long long>(v);
      return value;
    }
    case FieldType::IdList: {
      if (!value.is_array()) fail(rule, path, fmt::format("O campo \"{}\" deve ser uma lista.", n));
      if (rule.max && value.size() > *rule.max)
        fail(rule, path, fmt::format("O campo \"{}\" aceita no máximo {} itens.", n, formatLimit(*rule.max)));
      for (std::size_t i = 0; i < value.size(); ++i) {
        const auto& item = value[i];
        if (!item.is_string() || item.get<std::string>().empty())
          throw RpcError(ErrorCode::BadRequest,
                         fmt::format("O campo \"{}\" deve conter apenas identificadores.", n),
                         path + "." + std::to_string(i));
      }
      return value;
    }
  }
  return value;
}

}  // namespace

FieldRule id(std::string name) { return make(std::move(name), FieldType::Id).nonEmpty(); }
FieldRule text(std::string name) { return make(std::move(name), FieldType::Text); }
FieldRule email(std::string name) { return make(std::move(name), FieldType::Email); }
FieldRule oneOf(std::string name, std::vector<std::string> values) {
  auto r = make(std::move(name), FieldType::Enum);
  r.values = std::move(values);
  return r;
}
FieldRule dateText(std::string name) { return make(std::move(name), FieldType::DateText); }
FieldRule jsonValue(std::string name) { return make(std::move(name), FieldType::JsonValue); }
FieldRule boolean(std::string name) { return make(std::move(name), FieldType::Boolean); }
FieldRule integer(std::string name) { return make(std::move(name), FieldType::Integer); }
FieldRule number(std::string name) { return make(std::move(name), FieldType::Number); }
FieldRule idList(std::string name) { return make(std::move(name), FieldType::IdList); }

InputSchema none() { return {}; }
InputSchema record(std::vector<FieldRule> fields) { return {InputSchema::Shape::Record, std::move(fields)}; }
InputSchema optionalRecord(std::vector<FieldRule> fields) {
  return {InputSchema::Shape::OptionalRecord, std::move(fields)};
}

Json validate(const InputSchema& schema, const Json& input) {
  Json out = Json::object();
  if (schema.shape == InputSchema::Shape::None) return out;
  const bool absent = input.is_null();
  if (absent && schema.shape == InputSchema::Shape::Record && !schema.fields.empty()) {
    bool anyRequired = std::any_of(schema.fields.begin(), schema.fields.end(),
                                   [](const FieldRule& f) { return !f.optional; });
    if (anyRequired) throw RpcError(ErrorCode::BadRequest, "Dados da requisição ausentes.");
  }
  if (!absent && !input.is_object())
    throw RpcError(ErrorCode::BadRequest, "Dados da requisição inválidos: esperado um objeto.");
  for (const auto& rule : schema.fields) {
    const Json* value = nullptr;
    if (!absent) {
      auto it = input.find(rule.name);
      if (it != input.end()) value = &*it;
    }
    if (!value) {
      if (rule.defaultValue) out[rule.name] = *rule.defaultValue;
      else if (!rule.optional) fail(rule, rule.name, fmt::format("O campo \"{}\" é obrigatório.", rule.name));
      continue;
    }
    if (value->is_null() && rule.type != FieldType::JsonValue) {
      if (rule.nullable) {
        out[rule.name] = nullptr;
        continue;
      }
      // A null where the page may leave the field out counts as left out.
      if (rule.optional) {
        if (rule.defaultValue) out[rule.name] = *rule.defaultValue;
        continue;
      }
      fail(rule, rule.name, fmt::format("O campo \"{}\" é obrigatório.", rule.name));
    }
    out[rule.name] = checkField(rule, rule.name, *value);
  }
  return out;
}

std::size_t textLength(const std::string& utf8) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    auto c = static_cast<unsigned char>(utf8[i]);
    if ((c & 0xC0) == 0x80) continue;  // continuation byte
    units += (c >= 0xF0) ? 2 : 1;      // characters beyond the BMP take a surrogate pair
  }
  return units;
}

bool isEmailAddress(const std::string& value) {
  static const std::regex pattern(
      R"(^(?!\.)(?!.*\.\.)[A-Za-z0-9_'+\-\.]*[A-Za-z0-9_+\-]@[A-Za-z0-9][A-Za-z0-9\-]*(\.[A-Za-z0-9\-]+)*\.[A-Za-z]{2,}$)");
  return value.size() <= 254 && std::regex_match(value, pattern);
}

bool isDateText(const std::string& value) {
  static const std::regex pattern(R"(^\d{4}-\d{2}-\d{2}$)");
  if (!std::regex_match(value, pattern)) return false;
  int y = std::stoi(value.substr(0, 4)), m = std::stoi(value.substr(5, 2)), d = std::stoi(value.substr(8, 2));
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12 || d < 1) return false;
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= days[m - 1] + (m == 2 && leap ? 1 : 0);
}

}  // namespace terralux::server::schema
