// The page's two API clients, pointed at the base address from the host's settings.
import { loadSettings } from "./settings";
import { localTokenStore } from "./tokens";
import { createMainClient, createRenewalClient } from "./transport";

const baseUrl = async () => (await loadSettings()).apiUrl;

export const tokens = localTokenStore();
export const renewalClient = createRenewalClient({ baseUrl });
export const api = createMainClient({ baseUrl, tokens, renewal: renewalClient });
