// The page's unpaced frame rate against the native recorder's, run for run:
//   node bench/web/page_rate.mjs BUILD
// BUILD is a configured and built tree of the main project with the web
// tests (build, say): its recorder, its page in tests/web/wasm/site and its
// puppeteer-core.  Each run is the page's test mode, whose seconds count
// the frames' own work, beside `raylattice-record --raw /dev/null` timed
// whole, once with the vector cast and once with RAYLATTICE_VECTOR=off
// (the extended-precision code alone, as the page runs it).
import { execFileSync } from "node:child_process";
import { join, resolve } from "node:path";

const build = resolve(process.argv[2] ?? "build");
process.env.WEB_SITE = join(build, "tests/web/wasm/site");
process.env.WEB_SERVER = resolve(import.meta.dirname ?? new URL(".", import.meta.url).pathname, "../../src/web/serve.mjs");
process.env.WEB_PACKAGES = join(build, "tests/web/packages");
process.env.WEB_CHROMIUM ??= execFileSync("sh", ["-c", "command -v chromium-headless-shell"]).toString().trim();
const recorder = join(build, "raylattice-record");

const { finished, launchBrowser, openPage, startServer, text } = await import("../../tests/web/harness.mjs");

const RUNS = [
  { name: "tunnel, lattice view", options: { frames: 3000 } },
  { name: "sphere, lattice view", options: { frames: 3000, keys: "0:F2" } },
  { name: "planes, lattice view", options: { frames: 3000, keys: "0:F3" } },
  { name: "tunnel, exact view", options: { frames: 60, view: "exact" } },
  { name: "planes, exact view", options: { frames: 60, view: "exact", keys: "0:F3" } },
  { name: "tunnel, sharp fill", options: { frames: 300, fill: "sharp" } },
];
const REPEATS = 3;

function recorderRate(options, vector) {
  const args = Object.entries(options).flatMap(([name, value]) => [`--${name}`, String(value)]);
  const env = { ...process.env, ...(vector ? {} : { RAYLATTICE_VECTOR: "off" }) };
  let best = Infinity;
  for (let k = 0; k < REPEATS; k++) {
    const start = process.hrtime.bigint();
    execFileSync(recorder, [...args, "--raw", "/dev/null"], { env });
    best = Math.min(best, Number(process.hrtime.bigint() - start) / 1e9);
  }
  return options.frames / best;
}

async function pageRate(browser, url, options) {
  let best = 0;
  for (let k = 0; k < REPEATS; k++) {
    const page = await openPage(browser, url + "?" + new URLSearchParams(Object.entries(options)));
    if ((await finished(page, 600000)) !== "ended") throw new Error(await text(page, "message"));
    const summary = (await text(page, "summary")).match(/, (\d+\.\d) frames per second$/);
    best = Math.max(best, Number(summary[1]));
    await page.close();
  }
  return best;
}

const server = await startServer();
const chromium = await launchBrowser([], { width: 960, height: 640, ratio: 1 });
try {
  console.log("frames per second, best of %d: page | recorder | recorder without the vector cast | ratios", REPEATS);
  for (const { name, options } of RUNS) {
    const page = await pageRate(chromium.browser, server.url, options);
    const native = recorderRate(options, true);
    const extended = recorderRate(options, false);
    console.log(
      `${name.padEnd(22)} ${page.toFixed(1).padStart(8)} ${native.toFixed(1).padStart(8)} ${extended.toFixed(1).padStart(8)}` +
        `   page/recorder ${(page / native).toFixed(3)}  page/extended ${(page / extended).toFixed(3)}`,
    );
  }
} finally {
  await chromium.close();
  await server.close();
}
