// Starts the desktop host in serve mode on a free loopback port, for tests that talk to
// the bridge (/core/<op>) the way the page does.
import { spawn } from "node:child_process";
import path from "node:path";
import { fileURLToPath } from "node:url";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
export const hostBinary = process.env.TERRALUX_HOST_BIN ?? path.join(root, "build/host/terralux");

export async function startServe(env = {}) {
  const child = spawn(hostBinary, ["--serve", "127.0.0.1:0"], {
    env: { ...process.env, ...env },
    stdio: ["ignore", "pipe", "inherit"],
  });
  const url = await new Promise((resolve, reject) => {
    let out = "";
    child.stdout.on("data", (chunk) => {
      out += chunk;
      const match = out.match(/http:\/\/127\.0\.0\.1:\d+/);
      if (match) resolve(match[0]);
    });
    child.on("exit", (code) => reject(new Error(`serve mode ended with ${code}: ${out}`)));
  });
  return {
    url,
    stop: () =>
      new Promise((resolve) => {
        child.once("exit", (code) => resolve(code));
        child.kill("SIGTERM");
      }),
  };
}

// POSTs `input` to /core/<op>; returns {status, body} with the parsed envelope.
export async function callCore(url, op, input, headers = {}) {
  const res = await fetch(`${url}/core/${op}`, {
    method: "POST",
    headers: { "content-type": "application/json", ...headers },
    body: JSON.stringify(input ?? {}),
  });
  return { status: res.status, body: await res.json() };
}
