/*
 * Evaluates user-written dose formulas over soil-report values. tokenize splits the text into
 * numbers, names and operators. Evaluator parses these by recursive descent, from comparison
 * through sum, product and unary down to primary, and computes the value in the same pass. A live
 * flag lets it walk the untaken branch of se() to check the syntax without failing on missing
 * variables or division by zero. variaveisEntrada maps short names to surface-layer attributes,
 * and calcularFormulaPersonalizada joins the parts, turning errors and non-positive results into a
 * zero dose with a warning.
 */
#include "terralux/agro/formula.hpp"

#include <unicode/utf8.h>

#include <charconv>
#include <cmath>
#include <limits>

#include "terralux/text/plain_number.hpp"
#include "terralux/text/white_space.hpp"

namespace terralux::agro {

namespace {

enum class Kind { Number, Name, Operator };

// number matters only for Kind::Number; text keeps the source spelling for name lookup and error
// messages.
struct Token {
  Kind kind;
  std::string text;
  double number = 0;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

std::string entreAspas(std::string_view text) { return "\"" + std::string(text) + "\""; }

//! Digits with at most one point, not a lone point.
std::optional<double> readNumber(std::string_view run) {
  // Runs come from the tokenizer's digit-or-point scan, so they are never empty; a run with more
  // than one point, such as 1.2.3, is rejected.
  size_t points = 0;
  for (char c : run) points += c == '.';
  if (points > 1 || run == ".") return std::nullopt;
  std::string text(run);
  // A leading point gets a zero in front, so ".5" is read as 0.5.
  if (text.front() == '.') text.insert(text.begin(), '0');
  double value = 0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // Any character that from_chars leaves unread makes the number invalid.
  if (result.ptr != text.data() + text.size()) return std::nullopt;
  // A literal out of a double's range is read as infinity instead of being rejected.
  if (result.ec == std::errc::result_out_of_range) value = std::numeric_limits<double>::infinity();
  return value;
}

std::vector<Token> tokenize(std::string_view text) {
  std::vector<Token> tokens;
  size_t idx = 0;
  while (idx < text.size()) {
    char c = text[idx];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++idx;
      continue;
    }
    // Digits and points are gathered together and readNumber judges the run. There is no exponent
    // form, and "2x" splits into a number and a name.
    if (isDigit(c) || c == '.') {
      size_t end = idx;
      while (end < text.size() && (isDigit(text[end]) || text[end] == '.')) ++end;
      std::string_view run = text.substr(idx, end - idx);
      auto value = readNumber(run);
      if (!value) throw ErroFormula("Número inválido: " + std::string(run));
      tokens.push_back({Kind::Number, std::string(run), *value});
      idx = end;
      continue;
    }
    // Names start with an ASCII letter or underscore and may go on with digits.
    if (isLetter(c)) {
      size_t end = idx;
      while (end < text.size() && (isLetter(text[end]) || isDigit(text[end]))) ++end;
      tokens.push_back({Kind::Name, std::string(text.substr(idx, end - idx))});
      idx = end;
      continue;
    }
    std::string_view two = text.substr(idx, 2);
    // Two-character operators are tried first so that "<=" is not read as "<" followed by "=". A
    // lone "=" matches nothing and is reported as an invalid character.
    if (two == "<=" || two == ">=" || two == "==" || two == "!=") {
      tokens.push_back({Kind::Operator, std::string(two)});
      idx += 2;
      continue;
    }
    if (std::string_view("+-*/(),<>").find(c) != std::string_view::npos) {
      tokens.push_back({Kind::Operator, std::string(1, c)});
      ++idx;
      continue;
    }
    // Quote the whole character, not one byte of it.
    int32_t end = static_cast<int32_t>(idx);
    // U8_NEXT moves end past the code point that starts at idx, at least one byte, and only that
    // slice is quoted.
    UChar32 codePoint = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), end, static_cast<int32_t>(text.size()),
            codePoint);
    throw ErroFormula("Caractere inválido na fórmula: " + entreAspas(text.substr(idx, end - idx)));
  }
  return tokens;
}

class Evaluator {
 public:
  Evaluator(std::vector<Token> tokens, const Variaveis& variaveis)
      : tokens_(std::move(tokens)), variaveis_(variaveis) {}

  // The whole input must be consumed: "1 2" parses 1 and then fails here.
  double run() {
    double value = comparison(true);
    if (pos_ < tokens_.size()) throw ErroFormula("Fórmula inválida (sobrou conteúdo)");
    return value;
  }

 private:
  //! Keeps hostile input such as ((((… from exhausting the stack.
  struct Depth {
    explicit Depth(int& depth) : depth_(depth) {
      // Counts every entry to unary. The destructor decrements even when a deeper level throws, so
      // the counter stays balanced while the stack unwinds.
      if (++depth_ > kMaxAninhamentoFormula) {
        throw ErroFormula("Fórmula aninhada demais (mais de " +
                          std::to_string(kMaxAninhamentoFormula) + " níveis)");
      }
    }
    ~Depth() { --depth_; }
    int& depth_;
  };

  bool peekOperator(std::string_view op) const {
    return pos_ < tokens_.size() && tokens_[pos_].kind == Kind::Operator &&
           tokens_[pos_].text == op;
  }

  bool acceptOperator(std::string_view op) {
    if (!peekOperator(op)) return false;
    ++pos_;
    return true;
  }

  void expectClosing() {
    if (!acceptOperator(")")) throw ErroFormula("Esperado " + entreAspas(")") + " na fórmula");
  }

  // At most one comparison per level, giving 1 or 0. Tokens hold whole operators, so "<" never
  // matches a "<=" token. A chain such as a < b < c leaves tokens behind and then fails.
  double comparison(bool live) {
    double left = sum(live);
    for (const char* op : {"<", ">", "<=", ">=", "==", "!="}) {
      if (!acceptOperator(op)) continue;
      double right = sum(live);
      if (!live) return 0;
      std::string_view o = op;
      bool holds = o == "<"    ? left < right
                   : o == ">"  ? left > right
                   : o == "<=" ? left <= right
                   : o == ">=" ? left >= right
                   : o == "==" ? left == right
                               : left != right;
      return holds ? 1 : 0;
    }
    return left;
  }

  // Left-associative: 10 − 3 − 2 is (10−3)−2 = 5.
  double sum(bool live) {
    double value = product(live);
    while (true) {
      if (acceptOperator("+")) {
        value += product(live);
      } else if (acceptOperator("-")) {
        value -= product(live);
      } else {
        return value;
      }
    }
  }

  double product(bool live) {
    double value = unary(live);
    while (true) {
      if (acceptOperator("*")) {
        value *= unary(live);
      } else if (acceptOperator("/")) {
        // Division by zero is an error only on a live path. In a skipped se() branch it yields 0,
        // so se(T > 0, 1/T, 0) with T 0 still evaluates.
        double divisor = unary(live);
        if (divisor == 0) {
          if (live) throw ErroFormula("Divisão por zero na fórmula");
          value = 0;
        } else {
          value /= divisor;
        }
      } else {
        return value;
      }
    }
  }

  double unary(bool live) {
    // Every nesting (signs, parentheses, calls) passes through here.
    Depth depth(depth_);
    // Signs nest, so "--3" is 3, and each sign adds one depth level.
    if (acceptOperator("-")) return -unary(live);
    if (acceptOperator("+")) return unary(live);
    return primary(live);
  }

  double primary(bool live) {
    if (pos_ >= tokens_.size()) throw ErroFormula("Fórmula incompleta");
    const Token& token = tokens_[pos_];
    if (token.kind == Kind::Number) {
      ++pos_;
      return token.number;
    }
    // Parentheses restart at comparison, so a comparison inside them gives 1 or 0 for use in
    // arithmetic, as in (P < 15) * 100.
    if (acceptOperator("(")) {
      double value = comparison(live);
      expectClosing();
      return value;
    }
    if (token.kind == Kind::Name) {
      ++pos_;
      // A name directly followed by "(" is always taken as a call, even if a variable has that
      // name.
      if (peekOperator("(")) return call(token.text, live);
      auto found = variaveis_.find(token.text);
      if (found != variaveis_.end()) return found->second;
      // A missing variable counts as 0 on a non-live path and is an error only where its value
      // would be used.
      if (!live) return 0;
      throw ErroFormula("Sem valor para " + entreAspas(token.text) + " no laudo");
    }
    throw ErroFormula("Fórmula inválida");
  }

  double call(const std::string& name, bool live) {
    acceptOperator("(");
    if (name == "se") {
      // se(cond, a, b): empty parentheses give a false condition and a result of 0. Only the
      // branch that cond selects is evaluated live; the other is parsed non-live. A missing else
      // part yields 0, and a fourth argument fails at the closing parenthesis.
      double condition = peekOperator(")") ? 0 : comparison(live);
      bool truth = condition != 0;
      double whenTrue = 0;
      double whenFalse = 0;
      if (acceptOperator(",")) whenTrue = comparison(live && truth);
      if (acceptOperator(",")) whenFalse = comparison(live && !truth);
      expectClosing();
      if (!live) return 0;
      return truth ? whenTrue : whenFalse;
    }

    std::vector<double> args;
    if (!peekOperator(")")) {
      do {
        args.push_back(comparison(live));
      } while (acceptOperator(","));
    }
    expectClosing();
    if (!live) return 0;
    // Starts from ±infinity, so max(1, 5, 3) gives 5. Once any argument is NaN, the result stays
    // NaN whatever follows.
    if (name == "min" || name == "max") {
      bool isMin = name == "min";
      double value = isMin ? std::numeric_limits<double>::infinity()
                           : -std::numeric_limits<double>::infinity();
      for (double arg : args) {
        if (std::isnan(arg) || std::isnan(value)) {
          value = std::nan("");
        } else {
          value = isMin ? std::min(value, arg) : std::max(value, arg);
        }
      }
      return value;
    }
    // Extra arguments are evaluated but ignored; with no arguments the result is 0.
    if (name == "abs") return args.empty() ? 0 : std::fabs(args[0]);
    if (name == "round") return args.empty() ? 0 : text::arredondar(args[0]);
    // Unknown functions fail only on a live path, because the non-live return comes first.
    throw ErroFormula("Função desconhecida: " + name + "()");
  }

  std::vector<Token> tokens_;
  // Held by reference, so the map must outlive the evaluator; avaliarFormula uses both within one
  // expression.
  const Variaveis& variaveis_;
  size_t pos_ = 0;
  int depth_ = 0;
};

}  // namespace

double avaliarFormula(std::string_view expressao, const Variaveis& variaveis) {
  return Evaluator(tokenize(expressao), variaveis).run();
}

Variaveis variaveisEntrada(const Entrada& entrada) {
  // T and CTC name the same attribute. Only the surface layer is read, so subsoil values cannot be
  // used in formulas.
  static const std::pair<const char*, const char*> kSurface[] = {
      {"V", "vPercent"}, {"T", "t"},   {"CTC", "t"}, {"pH", "phCaCl2"}, {"P", "pMehlich"},
      {"K", "k"},        {"Ca", "ca"}, {"Mg", "mg"}, {"Al", "al"},      {"HAl", "hAl"},
      {"MO", "mo"},      {"S", "s"},   {"B", "b"},   {"Cu", "cu"},      {"Fe", "fe"},
      {"Mn", "mn"},      {"Zn", "zn"}, {"SB", "sb"}, {"m", "mPercent"}, {"argila", "argilaPercent"},
  };
  Variaveis result;
  if (entrada.superficie) {
    for (const auto& [name, key] : kSurface) {
      // Absent attributes are left out of the map rather than set to 0, so using one on a live
      // path raises an error.
      if (auto value = entrada.superficie->valor(key)) result[name] = *value;
    }
  }
  // Expected yield is added whenever it is set, even when there is no surface layer.
  if (entrada.produtividade) result["Prod"] = *entrada.produtividade;
  return result;
}

// A subset of the names that variaveisEntrada provides, for display; it does not limit which names
// a formula may use.
const std::vector<VariavelAjuda>& variaveisAjuda() {
  static const std::vector<VariavelAjuda> kHelp = {
      {"V", "Saturação por bases (%)"},
      {"T", "CTC a pH 7 (cmolc)"},
      {"pH", "pH CaCl₂"},
      {"P", "Fósforo (mg/dm³)"},
      {"K", "Potássio (cmolc)"},
      {"Ca", "Cálcio (cmolc)"},
      {"Mg", "Magnésio (cmolc)"},
      {"m", "Saturação por alumínio (%)"},
      {"B", "Boro (mg/dm³)"},
      {"argila", "Argila (%)"},
      {"Prod", "Produtividade esperada (t/ha)"},
  };
  return kHelp;
}

Recomendacao calcularFormulaPersonalizada(const Entrada& entrada, const Produto& produto) {
  Recomendacao result{produto.id, produto.nome, produto.unidade, 0, "", {}};
  // Surrounding whitespace is trimmed so the explanation shows the formula as evaluated; a blank
  // expression stops before parsing.
  std::string expression = text::aparar(produto.expressao.value_or(""));
  if (expression.empty()) {
    result.detalhamento = "Fórmula personalizada sem expressão.";
    result.avisos = {"Defina a expressão da fórmula personalizada."};
    return result;
  }
  try {
    double value = avaliarFormula(expression, variaveisEntrada(entrada));
    // min() is +∞ and 0/… may give NaN: neither is a dose.
    result.dose = std::isfinite(value) && value > 0 ? value : 0;
    result.detalhamento = "Fórmula: " + expression + " = " + text::numeroSimples(result.dose);
    // The warning tests the raw value: a negative result is noted, while NaN, +∞ and exactly 0
    // become 0 without a note.
    if (value < 0) result.avisos = {"Resultado negativo → 0."};
  } catch (const ErroFormula& error) {
    // On a parse or evaluation error the dose stays 0 and the error message becomes the warning.
    result.detalhamento = "Fórmula: " + expression;
    result.avisos = {error.what()};
  }
  return result;
}

void to_json(nlohmann::json& j, const VariavelAjuda& v) {
  j = {{"nome", v.nome}, {"descricao", v.descricao}};
}

}  // namespace terralux::agro
