/*
 * Exercises three things: the formula evaluator, the mapping from a sample's layers and yield to
 * formula variables, and the step that turns a custom formula into a dose with a trail and
 * warnings. Evaluation cases are table rows. Each row holds either the expected number or the
 * exact message of the ErroFormula the evaluator must throw. The product cases run
 * calcularFormulaPersonalizada over a surface layer with V 50 and T 8, so expressions that read
 * other names fail as missing values.
 */
#include "terralux/agro/formula.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <variant>

namespace terralux::agro {
namespace {

// Wraps the expected error text so the variant can tell an error row from a numeric row.
struct Error {
  std::string message;
};

struct EvalRow {
  const char* name;
  const char* expression;
  Variaveis variables;
  // A double asks for an EXPECT_DOUBLE_EQ match. An Error asks for a thrown ErroFormula whose
  // what() is exactly this text.
  std::variant<double, Error> expected;
};

class FormulaEvalTest : public ::testing::TestWithParam<EvalRow> {};

TEST_P(FormulaEvalTest, EvaluatesOrFailsWithTheMessage) {
  const EvalRow& row = GetParam();
  if (const double* value = std::get_if<double>(&row.expected)) {
    EXPECT_DOUBLE_EQ(avaliarFormula(row.expression, row.variables), *value);
    return;
  }
  // Any other exception type escapes this try and fails the test, so error rows also pin the
  // thrown type.
  try {
    double got = avaliarFormula(row.expression, row.variables);
    ADD_FAILURE() << "expected an error, got " << got;
  } catch (const ErroFormula& e) {
    EXPECT_EQ(e.what(), std::get<Error>(row.expected).message);
  }
}

// Shared by the worked example. With V 50 the taken branch gives (70 − 50) · 8 / 85 · 1000 ≈
// 1882.35.
const Variaveis kVT{{"V", 50}, {"T", 8}};

// Comparisons yield 1 or 0, so they can be summed. se evaluates only the branch it takes, so
// faults in the other branch (1 / 0, an unknown name or function) never surface. Absent branches
// or arguments give 0. round moves halves upward: round(2.5) is 3 and round(-2.5) is -2, which sum
// to 1. min() with no arguments is +infinity. Comparisons do not chain, exponent notation is not
// read, and nesting beyond 200 levels is refused.
INSTANTIATE_TEST_SUITE_P(
    Values, FormulaEvalTest,
    ::testing::Values(
        EvalRow{"precedence", "2 + 3 * 4", {}, 14.0},
        EvalRow{"parentheses", "(2 + 3) * 4", {}, 20.0}, EvalRow{"negations", "-2 * -3", {}, 6.0},
        EvalRow{"division", "10 / 4", {}, 2.5}, EvalRow{"leftToRight", "10 - 4 - 3", {}, 3.0},
        EvalRow{"unaryPlus", "+-+2", {}, -2.0}, EvalRow{"lessHolds", "P < 15", {{"P", 12}}, 1.0},
        EvalRow{"lessFails", "P < 15", {{"P", 15}}, 0.0},
        EvalRow{"comparisons", "(1 <= 1) + (2 >= 3) + (2 == 2) + (2 != 2) + (3 > 2)", {}, 3.0},
        EvalRow{"example", "se(V < 70, (70 - V) * T / 85 * 1000, 0)", kVT, 20.0 * 8 / 85 * 1000},
        EvalRow{"skippedDivision", "se(0, 1 / 0, 5)", {}, 5.0},
        EvalRow{"skippedVariable", "se(1, 5, X)", {}, 5.0},
        EvalRow{"skippedUnknownFunction", "se(1, 2, foo(1))", {}, 2.0},
        EvalRow{"guardedDivision", "se(A > 0, 10 / A, 0)", {{"A", 0}}, 0.0},
        EvalRow{"emptyCondition", "se(, 1, 2)", {}, Error{"Fórmula inválida"}},
        EvalRow{"noArguments", "se()", {}, 0.0}, EvalRow{"missingBranches", "se(0, 3)", {}, 0.0},
        EvalRow{"leadingPoint", ".5 * 2", {}, 1.0},
        EvalRow{"absIgnoresExtra", "abs(-3, 9)", {}, 3.0}, EvalRow{"absEmpty", "abs()", {}, 0.0},
        EvalRow{"roundHalfUp", "round(2.5) + round(-2.5)", {}, 1.0},
        EvalRow{"minMax", "min(3, 1, 2) + max(3, 1, 2)", {}, 4.0},
        EvalRow{"minEmpty", "min()", {}, INFINITY}, EvalRow{"blanks", " \t1\r\n+ 1 ", {}, 2.0},
        EvalRow{"divideByZero", "10 / (V - V)", {{"V", 3}}, Error{"Divisão por zero na fórmula"}},
        EvalRow{"missingVariable", "P * 2", {}, Error{"Sem valor para \"P\" no laudo"}},
        EvalRow{"caseSensitive", "v", {{"V", 1}}, Error{"Sem valor para \"v\" no laudo"}},
        EvalRow{"unknownFunction", "foo(1)", {}, Error{"Função desconhecida: foo()"}},
        EvalRow{"accentedName", "área * 2", {}, Error{"Caractere inválido na fórmula: \"á\""}},
        EvalRow{"assignment", "a = 1", {}, Error{"Caractere inválido na fórmula: \"=\""}},
        EvalRow{"bang", "!1", {}, Error{"Caractere inválido na fórmula: \"!\""}},
        EvalRow{"twoPoints", "1.2.3", {}, Error{"Número inválido: 1.2.3"}},
        EvalRow{"lonePoint", ". + 1", {}, Error{"Número inválido: ."}},
        EvalRow{"incomplete", "2 +", {}, Error{"Fórmula incompleta"}},
        EvalRow{"empty", "", {}, Error{"Fórmula incompleta"}},
        EvalRow{"operatorFirst", "* 2", {}, Error{"Fórmula inválida"}},
        EvalRow{"chained", "1 < 2 < 3", {}, Error{"Fórmula inválida (sobrou conteúdo)"}},
        EvalRow{"chainedInParens", "(1 < 2 < 3)", {}, Error{"Esperado \")\" na fórmula"}},
        EvalRow{"unclosed", "(1 + 2", {}, Error{"Esperado \")\" na fórmula"}},
        EvalRow{"exponent", "1e3", {}, Error{"Fórmula inválida (sobrou conteúdo)"}},
        EvalRow{"missingOperator", "2 P", {{"P", 1}}, Error{"Fórmula inválida (sobrou conteúdo)"}},
        EvalRow{"extraArgument", "se(1, 2, 3, 4)", {}, Error{"Esperado \")\" na fórmula"}},
        // The lexer reads the whole text first, so a bad character wins over earlier faults.
        EvalRow{"lexerFirst", "X + $", {}, Error{"Caractere inválido na fórmula: \"$\""}},
        EvalRow{"deepNesting",
                "((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
                "((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
                "((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
                "((((((((((((((((((((1",
                {},
                Error{"Fórmula aninhada demais (mais de 200 níveis)"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormulaVariablesTest, ComeFromTheSurfaceLayerAndTheYield) {
  Entrada entrada;
  entrada.superficie = Parametros{{{"vPercent", 45},
                                   {"t", 7},
                                   {"phCaCl2", 5.1},
                                   {"argilaPercent", 30},
                                   {"mPercent", 12},
                                   {"phAgua", 6}},
                                  {{"ca_mg", 3}}};
  entrada.subsolo = Parametros{{{"k", 0.1}, {"argilaPercent", 50}}, {}};
  entrada.produtividade = 3.6;
  // V comes from vPercent, both T and CTC from t, pH from phCaCl2, m from mPercent, argila from
  // the surface clay, and Prod from produtividade. Surface extras and every subsoil value are left
  // out.
  Variaveis expected{{"V", 45}, {"T", 7},       {"CTC", 7},   {"pH", 5.1},
                     {"m", 12}, {"argila", 30}, {"Prod", 3.6}};
  EXPECT_EQ(variaveisEntrada(entrada), expected);  // no subsoil K, no phAgua, no fallback clay
  // With no layers and no yield, the result contains no variables at all.
  EXPECT_TRUE(variaveisEntrada(Entrada{}).empty());
  // The help list is longer than the set mapped above and ends with Prod.
  EXPECT_EQ(variaveisAjuda().size(), 11u);
  EXPECT_EQ(variaveisAjuda().back().nome, "Prod");
}

struct ProductRow {
  const char* name;
  // nullopt and a blank string lead to the same missing-expression result.
  std::optional<std::string> expression;
  double dose;
  const char* detalhamento;
  std::vector<std::string> avisos;
};

class FormulaProductTest : public ::testing::TestWithParam<ProductRow> {};

TEST_P(FormulaProductTest, TurnsTheValueIntoADose) {
  const ProductRow& row = GetParam();
  Entrada entrada;
  entrada.superficie = Parametros{{{"vPercent", 50}, {"t", 8}}, {}};
  // The unit t/ha passes through unchanged, and the dose equals the formula value, so custom
  // results are not converted.
  Produto produto{"f1", "Minha", "t/ha", "personalizada", {}, "x", row.expression};
  Recomendacao r = calcularFormulaPersonalizada(entrada, produto);
  EXPECT_EQ(r.produtoId, "f1");
  EXPECT_EQ(r.unidade, "t/ha");
  EXPECT_DOUBLE_EQ(r.dose, row.dose);
  EXPECT_EQ(r.detalhamento, row.detalhamento);
  EXPECT_EQ(r.avisos, row.avisos);
}

// The expression is trimmed before it appears in the trail. A negative result becomes 0 with a
// warning, and an infinite one becomes 0 with no warning. An evaluation error gives dose 0, a
// trail without "= value", and the error text as the only warning.
INSTANTIATE_TEST_SUITE_P(
    Rows, FormulaProductTest,
    ::testing::Values(
        ProductRow{"example",
                   " se(V < 70, (70 - V) * T / 85 * 1000, 0) ",
                   1882.3529411764705,
                   "Fórmula: se(V < 70, (70 - V) * T / 85 * 1000, 0) = 1882.3529411764705",
                   {}},
        ProductRow{"negative", "V - 55", 0, "Fórmula: V - 55 = 0", {"Resultado negativo → 0."}},
        ProductRow{"infinite", "min()", 0, "Fórmula: min() = 0", {}},
        ProductRow{"fault", "P * 2", 0, "Fórmula: P * 2", {"Sem valor para \"P\" no laudo"}},
        ProductRow{"blank",
                   "   ",
                   0,
                   "Fórmula personalizada sem expressão.",
                   {"Defina a expressão da fórmula personalizada."}},
        ProductRow{"absent",
                   std::nullopt,
                   0,
                   "Fórmula personalizada sem expressão.",
                   {"Defina a expressão da fórmula personalizada."}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace terralux::agro
