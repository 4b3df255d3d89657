// Service addresses the host hands the page at /settings.json (same origin).
export interface Settings {
  apiUrl: string;
  imageryUrl: string;
  tilesUrl: string;
  searchUrl: string;
}

let loading: Promise<Settings> | null = null;

export function loadSettings(): Promise<Settings> {
  loading ??= fetch("/settings.json")
    .then((res) => {
      if (!res.ok) throw new Error(`Configurações indisponíveis (HTTP ${res.status}).`);
      return res.json() as Promise<Settings>;
    })
    .catch((err: unknown) => {
      // A later call may try again (the host may have been starting).
      loading = null;
      throw err;
    });
  return loading;
}
