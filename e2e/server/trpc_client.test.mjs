// The API server through the real tRPC client: one request per call (httpLink, no batching).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { createTRPCUntypedClient, httpLink, TRPCClientError } from "@trpc/client";
import { startServer } from "./server.mjs";

let server;
before(async () => {
  server = await startServer();
});
after(async () => {
  await server?.stop();
});

function client(getToken = () => undefined) {
  return createTRPCUntypedClient({
    links: [
      httpLink({
        url: `${server.url}/trpc`,
        headers: () => {
          const token = getToken();
          return token ? { authorization: `Bearer ${token}` } : {};
        },
      }),
    ],
  });
}

test("registers, signs in, reads the session and keeps producers", async () => {
  const anonymous = client();
  const email = `ana.${Date.now()}@example.com`;
  const registered = await anonymous.mutation("auth.register", {
    nome: "Ana Lima",
    email: `  ${email.toUpperCase()} `,
    senha: "senha-forte-1",
    organizacaoNome: "Consultoria Lima",
  });
  assert.ok(registered.accessToken && registered.refreshToken);

  const login = await anonymous.mutation("auth.login", { email, senha: "senha-forte-1" });
  let token = login.accessToken;
  const api = client(() => token);

  const me = await api.query("auth.me");
  assert.equal(me.email, email);
  assert.equal(me.nome, "Ana Lima");
  assert.equal(me.isPlatformAdmin, false);
  assert.deepEqual(me.organizacoes.map((o) => [o.nome, o.tipo]), [["Consultoria Lima", "PRESTADOR"]]);
  assert.equal(me.orgAtual.role, "OWNER");

  await api.mutation("producers.create", { nome: "João Souza", documento: "123.456.789-00" });
  await api.mutation("producers.create", { nome: "Maria Pereira", contato: "(64) 3333-0000" });
  const producers = await api.query("producers.list");
  assert.deepEqual(
    producers.map((p) => [p.nome, p.documento ?? null, p.contato ?? null]),
    [
      ["João Souza", "123.456.789-00", null],
      ["Maria Pereira", null, "(64) 3333-0000"],
    ],
  );
  const farms = await api.query("farms.list", { producerId: producers[0].id });
  assert.deepEqual(farms, []);
});

test("validation failures reach the caller as TRPCClientError with our messages", async () => {
  const anonymous = client();
  const cases = [
    [{ nome: "", email: "a@b.co", senha: "12345678", organizacaoNome: "X" }, "Informe seu nome"],
    [{ nome: "A", email: "não é e-mail", senha: "12345678", organizacaoNome: "X" }, "E-mail inválido"],
    [{ nome: "A", email: "a@b.co", senha: "1234567", organizacaoNome: "X" }, "A senha deve ter ao menos 8 caracteres"],
    [{ nome: "A", email: "a@b.co", senha: "12345678", organizacaoNome: "" }, "Informe o nome da conta"],
  ];
  for (const [input, message] of cases) {
    await assert.rejects(anonymous.mutation("auth.register", input), (err) => {
      assert.ok(err instanceof TRPCClientError);
      assert.equal(err.message, message);
      assert.equal(err.data?.code, "BAD_REQUEST");
      assert.equal(err.data?.httpStatus, 400);
      return true;
    });
  }
  await assert.rejects(client(() => "expirado").query("auth.me"), (err) => {
    assert.ok(err instanceof TRPCClientError);
    assert.equal(err.data?.httpStatus, 401);
    return true;
  });
});
