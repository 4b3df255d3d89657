import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { callCore, startServe } from "./serve.mjs";

let serve;
before(async () => {
  serve = await startServe();
});
after(async () => {
  assert.equal(await serve.stop(), 0);
});

test("sistema.versao answers in the result envelope", async () => {
  const { status, body } = await callCore(serve.url, "sistema.versao", {});
  assert.equal(status, 200);
  assert.deepEqual(body, { result: { data: { nome: "Terralux", versao: "1.2.5" } } });
});

test("unknown operations and broken JSON get an error envelope", async () => {
  const unknown = await callCore(serve.url, "sistema.naoExiste", {});
  assert.equal(unknown.status, 404);
  assert.match(unknown.body.error.message, /Operação desconhecida/);

  const res = await fetch(`${serve.url}/core/sistema.versao`, { method: "POST", body: "{" });
  assert.equal(res.status, 400);
  assert.deepEqual(await res.json(), { error: { message: "JSON inválido." } });
});

test("a bridge call from another origin is refused; the page's own origin is served", async () => {
  const foreign = await callCore(serve.url, "sistema.versao", {}, { origin: "http://evil.example" });
  assert.equal(foreign.status, 403);
  const own = await callCore(serve.url, "sistema.versao", {}, { origin: serve.url });
  assert.equal(own.status, 200);
});

test("serves the page shell, settings and the fallback", async () => {
  const shell = await fetch(`${serve.url}/analises/nova`);
  assert.equal(shell.status, 200);
  assert.match(shell.headers.get("content-type"), /text\/html/);
  assert.match(await shell.text(), /<div id="root"><\/div>/);
  const settings = await (await fetch(`${serve.url}/settings.json`)).json();
  assert.ok(settings.apiUrl.endsWith("/trpc"));
});
