// Sign-up, sign-in, reset, gates, organization switch, page failures and a stopped server,
// in Chromium against a real API server and serve mode.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { launchBrowser, screenshot } from "./chromium.mjs";
import { callCore } from "../bridge/serve.mjs";
import { lastOutboxMessage, rpc, startStack } from "./stack.mjs";

let stack;
let browser;
before(async () => {
  stack = await startStack();
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await stack?.stop();
});

const senha = "segredo-forte-1";
let serial = 0;
const novoEmail = (nome) => `${nome}.${Date.now()}.${++serial}@exemplo.com.br`;

async function freshPage(hash = "") {
  const page = await browser.context.newPage();
  page.setDefaultTimeout(20000);
  await page.goto(stack.url + "/");
  await page.evaluate(() => localStorage.clear());
  await page.goto(stack.url + "/" + hash);
  // A change of hash alone does not reload: start the interface again without tokens.
  await page.reload();
  return page;
}

async function signIn(page, email, password) {
  await page.getByLabel("E-mail").fill(email);
  await page.getByLabel("Senha", { exact: true }).fill(password);
  await page.getByRole("button", { name: "Entrar", exact: true }).click();
}

const hashPath = (page) => new URL(page.url()).hash.replace(/^#/, "").split("?")[0];

async function waitForPath(page, path) {
  await page.waitForFunction((p) => location.hash.replace(/^#/, "").split("?")[0] === p, path);
}

async function registerByApi(nome, organizacaoNome) {
  const email = novoEmail(nome.split(" ")[0].toLowerCase());
  const { status, body } = await rpc(stack.apiUrl, "auth.register", { nome, email, senha, organizacaoNome });
  assert.equal(status, 200, JSON.stringify(body));
  return { email, tokens: body.result.data };
}

// The server answers 404 for a procedure it does not have yet.
const missing = ({ status, body }) => status === 404 && /não implementado|desconhecido/i.test(body?.error?.message ?? "");

const usuario = { nome: "Maria Clara Souza", email: novoEmail("maria"), org: "Consultoria Cerrado" };

test("a new account: short password refused on screen, then created; home shows the onboarding card", async () => {
  const page = await freshPage();
  const rpcCalls = [];
  page.on("request", (r) => r.url().startsWith(stack.apiUrl) && rpcCalls.push(r.url()));
  await page.getByRole("heading", { name: "Bem-vindo de volta" }).waitFor();
  assert.equal(await page.getByLabel("Senha", { exact: true }).getAttribute("autocomplete"), "current-password");
  await screenshot(page, "sign-in");

  await page.getByRole("button", { name: "Criar conta" }).click();
  await page.getByRole("heading", { name: "Crie sua conta" }).waitFor();
  await page.getByLabel("Seu nome").fill(usuario.nome);
  await page.getByLabel("Nome da conta/organização").fill(usuario.org);
  await page.getByLabel("E-mail").fill(usuario.email);
  await page.getByLabel("Senha", { exact: true }).fill("1234567");
  await page.getByRole("button", { name: "Criar conta" }).click();
  await page.getByText("Não foi possível concluir: A senha deve ter ao menos 8 caracteres.").waitFor();
  assert.deepEqual(rpcCalls, []);

  await page.getByLabel("Senha", { exact: true }).fill(senha);
  await page.getByRole("button", { name: "Criar conta" }).click();
  await page.getByText("Olá, Maria").waitFor();
  assert.equal(hashPath(page), "/");
  await page.getByTestId("onboarding").getByText("Primeiros passos").waitFor();
  await page.getByText("Nova análise", { exact: true }).waitFor();
  // One organization: its name as a badge, which opens the account dialog.
  await page.getByRole("button", { name: usuario.org }).click();
  await page.getByRole("dialog", { name: "Meu perfil" }).waitFor();
  assert.equal(await page.getByLabel("Seu nome").inputValue(), usuario.nome);
  assert.equal(await page.getByLabel("E-mail").inputValue(), usuario.email);
  await page.getByRole("button", { name: "Fechar" }).click();
  await page.getByTestId("onboarding").waitFor();
  await page.waitForTimeout(300);
  await screenshot(page, "home");
  await page.close();
});

test("signing out returns to the sign-in screen and signing in lands on home again", async () => {
  const page = await freshPage();
  await signIn(page, usuario.email, senha);
  await page.getByText("Olá, Maria").waitFor();
  await page.getByRole("button", { name: "Sair" }).click();
  await page.getByRole("heading", { name: "Bem-vindo de volta" }).waitFor();
  assert.equal(await page.evaluate(() => localStorage.getItem("terralux.accessToken")), null);

  await signIn(page, usuario.email, "senha-errada-9");
  await page.getByText("Não foi possível concluir: E-mail ou senha incorretos.").waitFor();
  await signIn(page, usuario.email, senha);
  await page.getByText("Olá, Maria").waitFor();
  // A reload keeps the session.
  await page.reload();
  await page.getByText("Olá, Maria").waitFor();
  await page.close();
});

test("a password is reset through the link written to the outbox", async () => {
  let page = await freshPage();
  await page.getByRole("button", { name: "Esqueci minha senha" }).click();
  await page.getByRole("heading", { name: "Recuperar senha" }).waitFor();
  await page.getByLabel("E-mail").fill(usuario.email);
  await page.getByRole("button", { name: "Enviar link" }).click();
  await page.getByText("Se o e-mail estiver cadastrado, enviamos um link para redefinir a senha.", { exact: false }).waitFor();

  const mail = lastOutboxMessage(stack.outboxDir);
  assert.ok(mail, "no message in the outbox");
  const link = mail.match(/http:\/\/127\.0\.0\.1:\d+\/#\/\?token=[A-Za-z0-9_-]+/)?.[0];
  assert.ok(link, mail);

  // The link opens a fresh window, as from a mail reader.
  await page.close();
  page = await browser.context.newPage();
  page.setDefaultTimeout(20000);
  await page.goto(link);
  await page.getByRole("heading", { name: "Redefinir senha" }).waitFor();
  const nova = "outra-senha-boa-2";
  await page.getByLabel("Nova senha", { exact: true }).fill(nova);
  await page.getByLabel("Confirmar nova senha").fill(nova + "x");
  await page.getByRole("button", { name: "Redefinir senha" }).click();
  await page.getByText("Não foi possível concluir: As senhas não conferem.").waitFor();
  await page.getByLabel("Confirmar nova senha").fill(nova);
  await page.getByRole("button", { name: "Redefinir senha" }).click();
  await page.getByText("Senha redefinida! Você já pode entrar com a nova senha.").waitFor();
  await page.getByRole("heading", { name: "Bem-vindo de volta" }).waitFor();

  await signIn(page, usuario.email, nova);
  await page.getByText("Olá, Maria").waitFor();
  usuario.senha = nova;
  await page.close();
});

test("the organization selector switches organization, and a VISUALIZADOR is kept out of the wizard", async (t) => {
  const dono = await registerByApi("Pedro Dono", "Fazendas Reunidas");
  const adicionado = await rpc(
    stack.apiUrl,
    "org.createMember",
    { nome: usuario.nome, email: usuario.email, senha: "qualquer-senha-8", role: "VISUALIZADOR" },
    { token: dono.tokens.accessToken },
  );
  if (missing(adicionado)) return t.skip("org.createMember is not on the server yet");
  assert.equal(adicionado.status, 200, JSON.stringify(adicionado.body));

  const page = await freshPage();
  await signIn(page, usuario.email, usuario.senha ?? senha);
  await page.getByText("Olá, Maria").waitFor();
  const seletor = page.getByRole("combobox", { name: "Organização" });
  await seletor.waitFor();
  assert.match(await seletor.textContent(), new RegExp(usuario.org));

  await page.goto(stack.url + "/#/talhoes");
  await page.getByRole("combobox", { name: "Organização" }).click();
  await page.getByRole("option", { name: "Fazendas Reunidas" }).click();
  await waitForPath(page, "/");
  await page.getByRole("combobox", { name: "Organização" }).filter({ hasText: "Fazendas Reunidas" }).waitFor();
  // A VISUALIZADOR has no shortcut to the wizard and no team entry.
  await page.getByText("Olá, Maria").waitFor();
  assert.equal(await page.getByText("Nova análise", { exact: true }).count(), 0);

  await page.goto(stack.url + "/#/analises/nova");
  await waitForPath(page, "/analises");
  await page.close();
});

test("a platform administrator lands on /admin and a member opening /admin lands on /", async () => {
  const admin = await registerByApi("Ana Plataforma", "Operação Terralux");
  await stack.makeAdmin(admin.email);
  const page = await freshPage("#/");
  await signIn(page, admin.email, senha);
  await waitForPath(page, "/admin");
  const nav = page.getByTestId("sidebar");
  assert.deepEqual(
    (await nav.getByRole("link").allTextContents()).map((s) => s.trim()),
    ["Dashboard", "Usuários", "Organizações"],
  );
  await page.getByRole("button", { name: "Plataforma", exact: true }).waitFor();
  await page.getByRole("button", { name: "Sair" }).click();

  await signIn(page, usuario.email, usuario.senha ?? senha);
  await page.getByText("Olá, Maria").waitFor();
  await page.goto(stack.url + "/#/admin");
  await waitForPath(page, "/");
  await page.goto(stack.url + "/#/nao/existe");
  await waitForPath(page, "/");
  await page.close();
});

test("signing in to an organization without configuration seeds products and formulas from the core", async (t) => {
  const catalogo = await callCore(stack.url, "agro.catalogos", {});
  if (catalogo.status === 404) return t.skip("agro.catalogos is not in the core yet");
  assert.equal(catalogo.status, 200, JSON.stringify(catalogo.body));
  const { produtosPadrao, formulasExemplo } = catalogo.body.result.data;
  const dono = await registerByApi("Joana Semente", "Sementes do Vale");
  const antes = await rpc(stack.apiUrl, "org.getConfig", undefined, { token: dono.tokens.accessToken, query: true });
  assert.equal(antes.body.result.data.config ?? null, null);

  const page = await freshPage();
  await signIn(page, dono.email, senha);
  await page.getByText("Olá, Joana").waitFor();
  let config = null;
  for (let tries = 0; tries < 50 && !config; ++tries) {
    const res = await rpc(stack.apiUrl, "org.getConfig", undefined, { token: dono.tokens.accessToken, query: true });
    config = res.body.result?.data?.config ?? null;
    if (!config) await new Promise((r) => setTimeout(r, 200));
  }
  assert.deepEqual(config, { produtos: produtosPadrao, formulas: formulasExemplo });
  await page.close();
});

test("the account dialog saves the name and changes the password", async () => {
  const conta = await registerByApi("Carlos Perfil", "Agro Perfil");
  const page = await freshPage();
  await signIn(page, conta.email, senha);
  await page.getByRole("button", { name: "Carlos Perfil" }).click();
  const dialogo = page.getByRole("dialog", { name: "Meu perfil" });
  await dialogo.getByLabel("Seu nome").fill("   ");
  assert.equal(await dialogo.getByRole("button", { name: "Salvar" }).isDisabled(), true);
  await dialogo.getByLabel("Seu nome").fill("  Carlos Alberto  ");
  await dialogo.getByRole("button", { name: "Salvar" }).click();
  await page.getByText("Perfil atualizado").waitFor();
  // The header behind the open dialog already shows the new name.
  await page.locator("header").getByText("Carlos Alberto", { exact: true }).waitFor();

  await dialogo.getByRole("tab", { name: "Senha" }).click();
  await dialogo.getByLabel("Senha atual").fill(senha);
  await dialogo.getByLabel("Nova senha").fill("1234567");
  assert.equal(await dialogo.getByRole("button", { name: "Salvar" }).isDisabled(), true);
  await dialogo.getByLabel("Nova senha").fill("nova-senha-da-conta");
  await dialogo.getByRole("button", { name: "Salvar" }).click();
  await page.getByText("Senha alterada").waitFor();
  assert.equal(await dialogo.getByLabel("Senha atual").inputValue(), "");

  const antiga = await rpc(stack.apiUrl, "auth.login", { email: conta.email, senha });
  assert.equal(antiga.status, 401);
  const nova = await rpc(stack.apiUrl, "auth.login", { email: conta.email, senha: "nova-senha-da-conta" });
  assert.equal(nova.status, 200);
  await page.close();
});

test("a page that fails while drawing shows the guard until 'Tentar de novo', frame still usable", async () => {
  const page = await freshPage();
  await signIn(page, usuario.email, usuario.senha ?? senha);
  await page.getByText("Olá, Maria").waitFor();
  const consoleErrors = [];
  page.on("console", (m) => m.type() === "error" && consoleErrors.push(m.text()));
  // An analysis without its farm breaks the recent-analyses card.
  await page.route("**/trpc/analyses.listAll*", (route) =>
    route.fulfill({
      status: 200,
      contentType: "application/json",
      headers: { "access-control-allow-origin": stack.url },
      body: JSON.stringify({ result: { data: [{ id: "a1", nome: "Soja 25/26", status: "RASCUNHO", updatedAt: "2026-01-02" }] } }),
    }),
  );
  await page.reload();
  await page.getByText("Algo deu errado nesta tela").waitFor();
  assert.ok(consoleErrors.some((m) => m.includes("[ErrorBoundary] tela quebrou:")), consoleErrors.join("\n"));

  // Navigation still works, and the failure stays whatever the address.
  await page.getByTestId("sidebar").getByRole("link", { name: "Produtores" }).click();
  await waitForPath(page, "/produtores");
  await page.getByText("Algo deu errado nesta tela").waitFor();

  await page.unroute("**/trpc/analyses.listAll*");
  await page.getByRole("button", { name: "Tentar de novo" }).click();
  await page.getByTestId("pagina-produtores").waitFor();
  assert.equal(await page.getByText("Algo deu errado nesta tela").count(), 0);
  await page.close();
});

test("with the server stopped the sign-in screen names the missing server", async () => {
  const page = await freshPage();
  await page.getByRole("heading", { name: "Bem-vindo de volta" }).waitFor();
  await stack.stopServer();
  await signIn(page, usuario.email, senha);
  await page
    .getByText(
      "Não foi possível concluir: Sem conexão com o servidor. Confirme que o servidor está rodando (./scripts/run).",
    )
    .waitFor();
  await page.close();
});
