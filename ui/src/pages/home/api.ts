// Lists the home page counts.
import { api } from "../../api/client";

export interface AnaliseResumo {
  id: string;
  nome: string;
  safra?: string | null;
  status: string;
  assinadoEm?: string | null;
  updatedAt: string;
  farm: { nome: string; producer: { nome: string } };
}

export const homeApi = {
  producers: () => api.query<unknown[]>("producers.list"),
  farms: () => api.query<unknown[]>("farms.list"),
  fields: () => api.query<unknown[]>("fields.list"),
  analyses: () => api.query<AnaliseResumo[]>("analyses.listAll"),
};
