// Records exchanged with the core through the bridge.

export type TipoFormula =
  | "calcario_saturacao"
  | "gesso_subsolo"
  | "reposicao_k"
  | "nivel_critico"
  | "limiar_boro"
  | "manutencao"
  | "dose_fixa"
  | "personalizada";

export interface Produto {
  id: string;
  nome: string;
  unidade: string;
  tipoFormula: TipoFormula;
  params: Record<string, number>;
  formulaId?: string;
  expressao?: string;
}

export interface FormulaCustom {
  id: string;
  nome: string;
  expressao: string;
}

/** The agronomy catalogue; only the parts the frame uses are typed here. */
export interface Catalogos {
  produtosPadrao: Produto[];
  formulasExemplo: FormulaCustom[];
  [outros: string]: unknown;
}
