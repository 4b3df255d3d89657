// What the home page shows: four counts and the six most recent analyses.
import type { AnaliseResumo } from "./api";

export interface Contagens {
  produtores: number;
  fazendas: number;
  talhoes: number;
  analises: number;
}

export interface DadosInicio {
  contagens: Contagens;
  recentes: AnaliseResumo[];
}

export interface InicioDeps {
  producers(): Promise<unknown[]>;
  farms(): Promise<unknown[]>;
  fields(): Promise<unknown[]>;
  analyses(): Promise<AnaliseResumo[]>;
}

const zerado: DadosInicio = { contagens: { produtores: 0, fazendas: 0, talhoes: 0, analises: 0 }, recentes: [] };

/** Loads the four lists together; any failure zeroes every count. */
export async function carregarInicio(deps: InicioDeps): Promise<DadosInicio> {
  try {
    const [produtores, fazendas, talhoes, analises] = await Promise.all([
      deps.producers(),
      deps.farms(),
      deps.fields(),
      deps.analyses(),
    ]);
    if (![produtores, fazendas, talhoes, analises].every(Array.isArray)) return zerado;
    return {
      contagens: {
        produtores: produtores.length,
        fazendas: fazendas.length,
        talhoes: talhoes.length,
        analises: analises.length,
      },
      recentes: analises.slice(0, 6),
    };
  } catch {
    return zerado;
  }
}

export function saudacao(nome: string, prefixo: string, semNome: string): string {
  const primeiro = nome.trim().split(/\s+/)[0] ?? "";
  return primeiro ? `${prefixo} ${primeiro}` : semNome;
}

/** Day/month/year of an ISO date text (or epoch milliseconds), in the local calendar. */
export function dataBr(valor: string | number): string {
  const d = new Date(valor);
  if (Number.isNaN(d.getTime())) return "";
  return d.toLocaleDateString("pt-BR");
}
