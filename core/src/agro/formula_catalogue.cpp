/*
 * Defines the built-in formula types with their editable parameters and defaults, plus default
 * products, example custom formulas and crop presets, each a function-local static returned by
 * reference. parametro resolves a product's parameter in three steps: the product's own value,
 * then the default declared by its formula type, then 0. escolherFormula turns a selection value
 * into a type with blank parameters. aplicarPreset writes crop-dependent targets into a copy of
 * the product list. The to_json overloads serialise these records and write whole numbers without
 * a fraction.
 */
#include "terralux/agro/formula_catalogue.hpp"

#include "json_fields.hpp"

namespace terralux::agro {

using nlohmann::json;

const std::vector<TipoFormula>& tiposFormula() {
  // These defaults are what parametro falls back to, so changing one alters every product that
  // lacks the key. The custom type declares no parameters.
  static const std::vector<TipoFormula> kTypes = {
      {"calcario_saturacao",
       "Calcário (saturação por bases)",
       {{"v2", "V2 alvo (%)", "Saturação por bases que você quer atingir (ex.: 60% para grãos).",
         60},
        {"prnt", "PRNT (%)",
         "Qualidade do calcário escolhido: quanto MENOR o PRNT, MAIS produto é preciso. Veja na "
         "nota/laudo do calcário (típico 80–95%).",
         100},
        {"doseMax", "Dose máx. (kg/ha)", "Teto de segurança: a dose recomendada nunca passa disso.",
         5000}}},
      {"gesso_subsolo",
       "Gesso (subsolo / argila)",
       {{"limiteM", "Limite m% (subsolo)",
         "Indica gesso quando a saturação por alumínio (m%) do subsolo passa deste valor.", 20},
        {"limiteCa", "Limite Ca (cmolc)",
         "Indica gesso quando o cálcio do subsolo fica abaixo deste valor.", 0.5},
        {"fatorArgila", "kg/ha por % argila",
         "Dose por ponto de argila (referência Sousa & Lobato ≈ 50 kg/ha por %).", 50},
        {"doseFixa", "Dose fixa (kg/ha)", "Dose usada quando o laudo não traz o teor de argila.",
         0}}},
      {"reposicao_k",
       "Reposição de potássio (K)",
       {{"kAlvo", "K alvo (cmolc)", "Nível de potássio que você quer atingir no solo.", 0.15},
        {"fator", "kg K2O por cmolc", "Quanto de K2O repõe cada cmolc de K que falta para o alvo.",
         470},
        {"teor", "Teor de K2O do produto", "Concentração de K2O do produto (ex.: KCl ≈ 60%).",
         0.6}}},
      {"nivel_critico",
       "Nível crítico (dose base)",
       {{"pCritico", "P crítico (mg/dm³)", "Abaixo deste P (Mehlich), aplica a dose base.", 15},
        {"doseBase", "Dose base (kg/ha)", "Dose aplicada quando o P está abaixo do crítico.",
         150}}},
      {"limiar_boro",
       "Boro por limiar",
       {{"critico", "B crítico (mg/dm³)", "Abaixo deste boro, aplica a dose.", 0.2},
        {"dose", "Dose (kg/ha)", "Dose de boro aplicada quando o teor está baixo.", 10}}},
      {"manutencao",
       "Manutenção por produtividade",
       {{"exportacao", "Exportação (kg/t)",
         "Quanto do nutriente a colheita exporta por tonelada de produtividade (ex.: ~20 kg "
         "K2O/t ou ~15 kg P2O5/t na soja).",
         0},
        {"teor", "Teor no produto (%)",
         "Concentração do nutriente no adubo (ex.: KCl 60% K2O; MAP 52% P2O5).", 100}}},
      {"dose_fixa",
       "Dose fixa",
       {{"dose", "Dose (kg/ha)", "Mesma dose em todas as zonas (não depende do laudo).", 0}}},
      {kTipoPersonalizada, "Fórmula personalizada", {}},
  };
  return kTypes;
}

const TipoFormula* buscarTipoFormula(std::string_view chave) {
  for (const auto& type : tiposFormula()) {
    // Exact match on the key; an unknown type gives nullptr.
    if (type.chave == chave) return &type;
  }
  return nullptr;
}

double parametro(const Produto& produto, std::string_view chave) {
  // Example: a calcario_saturacao product without prnt gets 100 from its type. An unknown key or
  // type gives 0, which calcarioSaturacao and reposicaoK test before dividing.
  auto found = produto.params.find(std::string(chave));
  if (found != produto.params.end()) return found->second;
  if (const TipoFormula* type = buscarTipoFormula(produto.tipoFormula)) {
    for (const auto& param : type->parametros) {
      if (param.chave == chave) return param.padrao;
    }
  }
  return 0;
}

const std::vector<Produto>& produtosPadrao() {
  static const std::vector<Produto> kProducts = [] {
    // Every default product uses kg/ha, and the two trailing optional fields are left empty.
    auto product = [](const char* id, const char* nome, const char* tipo,
                      std::map<std::string, double> params) {
      return Produto{id, nome, "kg/ha", tipo, std::move(params), std::nullopt, std::nullopt};
    };
    // reposicao_k products give teor as a fraction (0.6) and manutencao products as a percentage
    // (60), matching how each type divides by it.
    return std::vector<Produto>{
        product("calcario", "Calcário dolomítico", "calcario_saturacao",
                {{"v2", 60}, {"prnt", 85}, {"doseMax", 5000}}),
        product("calcario_calcitico", "Calcário calcítico", "calcario_saturacao",
                {{"v2", 60}, {"prnt", 90}, {"doseMax", 5000}}),
        product("gesso", "Gesso agrícola", "gesso_subsolo",
                {{"limiteM", 20}, {"limiteCa", 0.5}, {"fatorArgila", 50}, {"doseFixa", 0}}),
        product("map", "MAP", "nivel_critico", {{"pCritico", 15}, {"doseBase", 150}}),
        product("superfosfato_simples", "Superfosfato simples", "nivel_critico",
                {{"pCritico", 15}, {"doseBase", 200}}),
        product("superfosfato_triplo", "Superfosfato triplo", "nivel_critico",
                {{"pCritico", 15}, {"doseBase", 120}}),
        product("dap", "DAP", "nivel_critico", {{"pCritico", 15}, {"doseBase", 110}}),
        product("kcl", "KCl (cloreto de potássio)", "reposicao_k",
                {{"kAlvo", 0.15}, {"fator", 470}, {"teor", 0.6}}),
        product("sulfato_potassio", "Sulfato de potássio", "reposicao_k",
                {{"kAlvo", 0.15}, {"fator", 470}, {"teor", 0.5}}),
        product("silicato", "Silicato de potássio", "reposicao_k",
                {{"kAlvo", 0.15}, {"fator", 470}, {"teor", 0.1}}),
        product("ulexita", "Ulexita (boro)", "limiar_boro", {{"critico", 0.2}, {"dose", 10}}),
        product("fte", "FTE / Micronutrientes", "dose_fixa", {{"dose", 30}}),
        product("kcl_manutencao", "KCl (manutenção)", "manutencao",
                {{"exportacao", 20}, {"teor", 60}}),
        product("map_manutencao", "MAP (manutenção)", "manutencao",
                {{"exportacao", 15}, {"teor", 52}}),
        product("ureia", "Ureia (N)", "dose_fixa", {{"dose", 100}}),
    };
  }();
  return kProducts;
}

const std::vector<FormulaPersonalizada>& formulasExemplo() {
  // Example: with P 10 the first formula gives (15−10)·12 = 60, and with P 15 or more it gives 0.
  static const std::vector<FormulaPersonalizada> kExamples = {
      {"ex-nivel-critico-p", "Nível crítico graduado (P)", "se(P < 15, (15 - P) * 12, 0)"},
      {"ex-saturacao-calcario", "Calcário por saturação (V2=70, PRNT=85)",
       "se(V < 70, (70 - V) * T / 85 * 1000, 0)"},
      {"ex-gesso-argila", "Gesso por argila (50 kg por % de argila)", "argila * 50"},
  };
  return kExamples;
}

const std::vector<PresetCultura>& presetsCultura() {
  // The three numbers of each preset are what aplicarPreset writes as v2, pCritico and kAlvo.
  static const std::vector<PresetCultura> kPresets = {
      {"soja", "Soja", 50, 12, 0.2},         {"milho", "Milho", 50, 15, 0.25},
      {"cafe", "Café", 60, 20, 0.3},         {"cana", "Cana-de-açúcar", 60, 15, 0.25},
      {"pastagem", "Pastagem", 45, 8, 0.15}, {"algodao", "Algodão", 60, 15, 0.25},
  };
  return kPresets;
}

const PresetCultura* buscarPreset(std::string_view id) {
  for (const auto& preset : presetsCultura()) {
    if (preset.id == id) return &preset;
  }
  return nullptr;
}

EscolhaFormula escolherFormula(std::string_view valor) {
  // A value that starts with "f:" selects a saved custom formula by the id after the prefix, so
  // "f:abc" gives id "abc" and empty params.
  if (valor.starts_with("f:")) {
    return {kTipoPersonalizada, std::string(valor.substr(2)), {}};
  }
  EscolhaFormula choice{std::string(valor), std::nullopt, {}};
  if (const TipoFormula* type = buscarTipoFormula(valor)) {
    // Each declared parameter is pre-filled with 0, not with its default. An unknown type gets
    // empty params but keeps the value as its type name.
    for (const auto& param : type->parametros) choice.params[param.chave] = 0;
  }
  return choice;
}

// Takes the list by value and returns the changed copy. Only calcario_saturacao, nivel_critico and
// reposicao_k products change, and their other parameters are kept.
std::vector<Produto> aplicarPreset(std::vector<Produto> produtos, const PresetCultura& cultura) {
  for (Produto& produto : produtos) {
    if (produto.tipoFormula == "calcario_saturacao") produto.params["v2"] = cultura.v2;
    if (produto.tipoFormula == "nivel_critico") produto.params["pCritico"] = cultura.pCritico;
    if (produto.tipoFormula == "reposicao_k") produto.params["kAlvo"] = cultura.kAlvo;
  }
  return produtos;
}

void to_json(json& j, const ParametroFormula& p) {
  j = {{"chave", p.chave},
       {"rotulo", p.rotulo},
       {"ajuda", p.ajuda},
       {"padrao", detail::numero(p.padrao)}};
}

void to_json(json& j, const TipoFormula& t) {
  j = {{"chave", t.chave}, {"rotulo", t.rotulo}, {"parametros", t.parametros}};
}

void to_json(json& j, const PresetCultura& p) {
  j = {{"id", p.id},
       {"nome", p.nome},
       {"v2", detail::numero(p.v2)},
       {"pCritico", detail::numero(p.pCritico)},
       {"kAlvo", detail::numero(p.kAlvo)}};
}

void to_json(json& j, const EscolhaFormula& e) {
  // formulaId is written only when set, so a built-in choice has no such key.
  j = {{"tipoFormula", e.tipoFormula}, {"params", detail::jsonMapaNumeros(e.params)}};
  detail::putOptional(j, "formulaId", e.formulaId);
}

}  // namespace terralux::agro
