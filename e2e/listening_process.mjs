// Starts a binary that prints the loopback URL it listens on, and waits for that URL.
import { spawn } from "node:child_process";

export async function startListening(binary, args, env, { label = binary, onExit } = {}) {
  const child = spawn(binary, args, { env: { ...process.env, ...env }, stdio: ["ignore", "pipe", "inherit"] });
  const url = await new Promise((resolve, reject) => {
    let out = "";
    child.stdout.on("data", (chunk) => {
      out += chunk;
      const match = out.match(/http:\/\/127\.0\.0\.1:\d+/);
      if (match) resolve(match[0]);
    });
    child.on("exit", (code) => reject(new Error(`${label} ended with ${code}: ${out}`)));
  });
  return {
    url,
    stop: () =>
      new Promise((resolve) => {
        child.once("exit", (code) => {
          onExit?.();
          resolve(code);
        });
        child.kill("SIGTERM");
      }),
  };
}
