#!/usr/bin/env node
// Makes docs/web-page.png, the README's picture of the web page: the demo
// paused at frame 150 of the tunnel, in headless Chromium at a device
// pixel ratio of 1 in a 720 x 640 window, with the buttons below it.  It
// drives the page through the web tests' harness (tests/web/harness.mjs),
// so it needs a tree where `make test` built them:
//   node scripts/make-web-picture.mjs [BUILD]     (BUILD: build-test)
import { resolve } from "node:path";
import { fileURLToPath } from "node:url";

const FRAME = 150;
const tree = resolve(fileURLToPath(import.meta.url), "../..");
const build = resolve(tree, process.argv[2] ?? "build-test");
Object.assign(process.env, {
  WEB_SITE: `${build}/tests/web/wasm/site`,
  WEB_SERVER: `${tree}/src/web/serve.mjs`,
  WEB_PACKAGES: `${build}/tests/web/packages`,
  WEB_CHROMIUM: process.env.WEB_CHROMIUM ?? "/usr/bin/chromium-headless-shell",
});
const { launchBrowser, openPage, startServer } = await import(`${tree}/tests/web/harness.mjs`);

const shown = (page) => page.$eval("#screen", (screen) => Number(screen.dataset.frame));
// A few of the display's frames, so that each key is seen by itself.
const settle = (page) => page.evaluate(() => new Promise((done) => {
  let frames = 3;
  const next = () => (frames-- > 0 ? requestAnimationFrame(next) : done());
  next();
}));

const server = await startServer();
const chromium = await launchBrowser([], { width: 720, height: 640, ratio: 1 });
try {
  const page = await openPage(chromium.browser, server.url);
  await page.waitForFunction((near) => Number(document.getElementById("screen").dataset.frame) >= near,
    { polling: 10 }, FRAME - 20);
  await page.keyboard.press("Space");
  await page.waitForFunction(() => document.getElementById("screen").dataset.paused === "yes", { polling: 10 });
  // Paused, one step at a time to the frame, either way.
  for (let frame = await shown(page); frame !== FRAME; frame = await shown(page)) {
    await settle(page);
    await page.keyboard.press(frame < FRAME ? "ArrowRight" : "ArrowLeft");
    await page.waitForFunction((was) => Number(document.getElementById("screen").dataset.frame) !== was,
      { polling: 10 }, frame);
  }
  await page.screenshot({ path: `${tree}/docs/web-page.png` });
  console.log(`docs/web-page.png: frame ${await shown(page)}, ${await page.title()}`);
} finally {
  await chromium.close();
  await server.close();
}
