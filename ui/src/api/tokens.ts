// The two session tokens, always written and removed together.
export const accessTokenKey = "terralux.accessToken";
export const refreshTokenKey = "terralux.refreshToken";

export interface TokenStore {
  access(): string | null;
  refresh(): string | null;
  save(accessToken: string, refreshToken: string): void;
  clear(): void;
}

export function localTokenStore(storage: Storage = window.localStorage): TokenStore {
  return {
    access: () => storage.getItem(accessTokenKey),
    refresh: () => storage.getItem(refreshTokenKey),
    save(accessToken, refreshToken) {
      storage.setItem(accessTokenKey, accessToken);
      storage.setItem(refreshTokenKey, refreshToken);
    },
    clear() {
      storage.removeItem(accessTokenKey);
      storage.removeItem(refreshTokenKey);
    },
  };
}
