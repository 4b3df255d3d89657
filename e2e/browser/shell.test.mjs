import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { startServe } from "../bridge/serve.mjs";
import { launchBrowser, screenshot } from "./chromium.mjs";

let serve;
let browser;
before(async () => {
  serve = await startServe();
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await serve?.stop();
});

test("the page shell loads from serve mode and the interface mounts into #root", async () => {
  const page = await browser.context.newPage();
  const errors = [];
  page.on("pageerror", (err) => errors.push(err.message));
  await page.goto(serve.url + "/");
  await page.waitForFunction(() => document.getElementById("root")?.childElementCount > 0);
  assert.equal(await page.title(), "Terralux");
  assert.equal(await page.getAttribute("html", "lang"), "pt-BR");
  assert.equal(
    await page.getAttribute('meta[name="theme-color"]', "content"),
    "#16a34a",
  );
  const icons = await page.$$eval('link[rel="icon"]', (links) => links.map((l) => l.getAttribute("href")));
  assert.deepEqual(icons, ["/favicon.ico", "/favicon-32.png", "/favicon-16.png"]);
  for (const href of [...icons, "/apple-touch-icon.png", "/icon-192.png", "/icon-512.png"]) {
    const res = await page.request.get(serve.url + href);
    assert.equal(res.status(), 200, href);
    assert.match(res.headers()["content-type"], /^image\//, href);
  }
  await screenshot(page, "shell");
  assert.deepEqual(errors, []);
});
