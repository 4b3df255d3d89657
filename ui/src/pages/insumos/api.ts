// Organization configuration procedures.
import { api } from "../../api/client";
import type { FormulaCustom, Produto } from "../../core/types";

export interface ConfigArmazenada {
  produtos?: Produto[];
  formulas?: FormulaCustom[];
  faixas?: unknown;
}

export const configApi = {
  get: () => api.query<{ config: ConfigArmazenada | null }>("org.getConfig"),
  set: (config: ConfigArmazenada) => api.mutation<unknown>("org.setConfig", { config }),
};
