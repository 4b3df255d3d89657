// Starts terralux-server on a free loopback port with a fresh SQLite data folder.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const buildDir = process.env.TERRALUX_BUILD_DIR ?? path.join(root, "build");
export const serverBinary = process.env.TERRALUX_SERVER_BIN ?? path.join(buildDir, "server/terralux-server");

export async function startServer(env = {}) {
  const dataDir = mkdtempSync(path.join(os.tmpdir(), "terralux-e2e-server-"));
  const child = spawn(serverBinary, [], {
    env: { ...process.env, TERRALUX_LISTEN: "127.0.0.1:0", TERRALUX_DATA_DIR: dataDir, TERRALUX_DATABASE_URL: "", ...env },
    stdio: ["ignore", "pipe", "inherit"],
  });
  const url = await new Promise((resolve, reject) => {
    let out = "";
    child.stdout.on("data", (chunk) => {
      out += chunk;
      const match = out.match(/http:\/\/127\.0\.0\.1:\d+/);
      if (match) resolve(match[0]);
    });
    child.on("exit", (code) => reject(new Error(`terralux-server ended with ${code}: ${out}`)));
  });
  return {
    url,
    stop: () =>
      new Promise((resolve) => {
        child.once("exit", (code) => {
          rmSync(dataDir, { recursive: true, force: true });
          resolve(code);
        });
        child.kill("SIGTERM");
      }),
  };
}
