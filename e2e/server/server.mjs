// Starts terralux-server on a free loopback port with a fresh SQLite data folder.
import { mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { startListening } from "../listening_process.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const buildDir = process.env.TERRALUX_BUILD_DIR ?? path.join(root, "build");
export const serverBinary = process.env.TERRALUX_SERVER_BIN ?? path.join(buildDir, "server/terralux-server");

export function startServer(env = {}) {
  const dataDir = mkdtempSync(path.join(os.tmpdir(), "terralux-e2e-server-"));
  return startListening(
    serverBinary,
    [],
    { TERRALUX_LISTEN: "127.0.0.1:0", TERRALUX_DATA_DIR: dataDir, TERRALUX_DATABASE_URL: "", ...env },
    { label: "terralux-server", onExit: () => rmSync(dataDir, { recursive: true, force: true }) },
  );
}
