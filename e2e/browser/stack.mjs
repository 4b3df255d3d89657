// A real API server (temp data dir, free loopback port) plus the host in serve mode pointing
// at it: what a browser user meets. stop() ends both and removes the data.
import { spawn, execFile } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import { startServe } from "../bridge/serve.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
export const serverBinary =
  process.env.TERRALUX_SERVER_BIN ?? path.join(root, "build/server/terralux-server");

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.once("error", reject);
    probe.listen(0, "127.0.0.1", () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

function startServer(env) {
  const child = spawn(serverBinary, [], { env, stdio: ["ignore", "pipe", "pipe"] });
  let err = "";
  child.stderr.on("data", (chunk) => (err += chunk));
  const ready = new Promise((resolve, reject) => {
    let out = "";
    child.stdout.on("data", (chunk) => {
      out += chunk;
      if (/ouvindo em http:\/\/\S+/.test(out)) resolve();
    });
    child.once("exit", (code) => reject(new Error(`terralux-server ended with ${code}: ${out}${err}`)));
  });
  return { child, ready };
}

export async function startStack() {
  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), "terralux-e2e-"));
  const port = await freePort();
  const apiBase = `http://127.0.0.1:${port}`;
  const serve = await startServe({ TERRALUX_API_URL: `${apiBase}/trpc` });
  const serverEnv = {
    ...process.env,
    TERRALUX_LISTEN: `127.0.0.1:${port}`,
    TERRALUX_DATA_DIR: dataDir,
    TERRALUX_APP_URL: `${serve.url}/`,
    TERRALUX_THREADS: "8",
  };
  delete serverEnv.TERRALUX_DATABASE_URL;
  delete serverEnv.TERRALUX_SMTP_URL;
  let server = startServer(serverEnv);
  try {
    await server.ready;
  } catch (e) {
    await serve.stop();
    throw e;
  }

  async function stopServer() {
    if (server.child.exitCode !== null) return;
    await new Promise((resolve) => {
      server.child.once("exit", resolve);
      server.child.kill("SIGTERM");
    });
  }

  return {
    url: serve.url,
    apiUrl: `${apiBase}/trpc`,
    dataDir,
    outboxDir: path.join(dataDir, "outbox"),
    stopServer,
    /** Runs `terralux-server --make-admin EMAIL` on the same data. */
    makeAdmin: (email) => promisify(execFile)(serverBinary, ["--make-admin", email], { env: serverEnv }),
    async stop() {
      await stopServer();
      await serve.stop();
      fs.rmSync(dataDir, { recursive: true, force: true });
    },
  };
}

/** Calls a procedure the way the page does (JSON POST for mutations, GET ?input= for queries). */
export async function rpc(apiUrl, name, input, { token, query = false } = {}) {
  const headers = token ? { authorization: `Bearer ${token}` } : {};
  const res = query
    ? await fetch(`${apiUrl}/${name}${input === undefined ? "" : `?input=${encodeURIComponent(JSON.stringify(input))}`}`, { headers })
    : await fetch(`${apiUrl}/${name}`, {
        method: "POST",
        headers: { ...headers, "content-type": "application/json" },
        body: JSON.stringify(input ?? {}),
      });
  const body = await res.json();
  return { status: res.status, body };
}

/** The newest message in the server's outbox, as text. */
export function lastOutboxMessage(outboxDir) {
  const files = fs.existsSync(outboxDir) ? fs.readdirSync(outboxDir).filter((f) => f.endsWith(".eml")).sort() : [];
  if (files.length === 0) return null;
  return fs.readFileSync(path.join(outboxDir, files.at(-1)), "utf8");
}
