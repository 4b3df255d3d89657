// First-use seeding of an organization's configuration: default products and the example
// formulas, taken from the core's catalogue so there is one copy of them.
import type { Catalogos } from "../../core/types";
import type { ConfigArmazenada } from "./api";

export interface SeedingDeps {
  readConfig(): Promise<{ config: ConfigArmazenada | null }>;
  writeConfig(config: ConfigArmazenada): Promise<unknown>;
  catalogos(): Promise<Catalogos>;
}

/** Writes products and example formulas when the record is missing or has no formulas. */
export async function semearConfiguracao(deps: SeedingDeps): Promise<boolean> {
  const { config } = await deps.readConfig();
  if (config && config.formulas !== undefined) return false;
  const catalogo = await deps.catalogos();
  const produtos = config?.produtos ?? catalogo.produtosPadrao;
  await deps.writeConfig({ produtos, formulas: catalogo.formulasExemplo });
  return true;
}
