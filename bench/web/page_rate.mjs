// The page's unpaced frame rate against the native recorder's, the same
// frames in one run, and their ratios against the goals:
//   node bench/web/page_rate.mjs BUILD [REPEATS]
// BUILD is a configured and built tree of the main project with the web
// tests (build, say): its recorder, its page in tests/web/wasm/site and its
// puppeteer-core.  Each run is the page's test mode in Debian's headless
// Chromium, whose seconds count the frames' own work, beside
// `raylattice-record --threads 1 --raw /dev/null` (one thread, as the page
// has), once with the vector cast and once with RAYLATTICE_VECTOR=off (the
// extended-precision code alone).  The
// recorder is timed whole, less the time of a run of one frame, which
// leaves its start-up and its reading of the options out as the page's
// seconds leave out its loading.  The two take turns, REPEATS times
// (default 5), and each keeps its best: on a machine shared with other
// work the best is the one least disturbed.
import { execFileSync } from "node:child_process";
import { join, resolve } from "node:path";

const build = resolve(process.argv[2] ?? "build");
const REPEATS = Number(process.argv[3] ?? 5);
process.env.WEB_SITE = join(build, "tests/web/wasm/site");
process.env.WEB_SERVER = resolve(import.meta.dirname ?? new URL(".", import.meta.url).pathname, "../../src/web/serve.mjs");
process.env.WEB_PACKAGES = join(build, "tests/web/packages");
process.env.WEB_CHROMIUM ??= execFileSync("sh", ["-c", "command -v chromium-headless-shell"]).toString().trim();
const recorder = join(build, "raylattice-record");

const { finished, launchBrowser, openPage, startServer, text } = await import("../../tests/web/harness.mjs");

// The exact views run long enough that the browser's optimizing compiler
// has taken over early on: its first frames run on the baseline code.
const RUNS = [
  { name: "tunnel, lattice view", kind: "lattice", options: { frames: 3000 } },
  { name: "sphere, lattice view", kind: "lattice", options: { frames: 3000, keys: "0:F2" } },
  { name: "planes, lattice view", kind: "lattice", options: { frames: 3000, keys: "0:F3" } },
  { name: "tunnel, exact view", kind: "exact", options: { frames: 300, view: "exact" } },
  { name: "sphere, exact view", kind: "exact", options: { frames: 300, view: "exact", keys: "0:F2" } },
  { name: "planes, exact view", kind: "exact", options: { frames: 300, view: "exact", keys: "0:F3" } },
  { name: "tunnel, sharp fill", kind: "sharp", options: { frames: 300, fill: "sharp" } },
];
const GOALS = { lattice: 0.5, exact: 0.4 };

function recorderSeconds(options, vector) {
  const args = Object.entries(options).flatMap(([name, value]) => [`--${name}`, String(value)]);
  const env = { ...process.env, ...(vector ? {} : { RAYLATTICE_VECTOR: "off" }) };
  const start = process.hrtime.bigint();
  execFileSync(recorder, [...args, "--threads", "1", "--raw", "/dev/null"], { env });
  return Number(process.hrtime.bigint() - start) / 1e9;
}

async function pageRate(browser, url, options) {
  const page = await openPage(browser, url + "?" + new URLSearchParams(Object.entries(options)));
  if ((await finished(page, 600000)) !== "ended") throw new Error(await text(page, "message"));
  const summary = (await text(page, "summary")).match(/, (\d+\.\d) frames per second$/);
  await page.close();
  return Number(summary[1]);
}

// The best of the turns: the page's rate, and the recorder's frames over
// its seconds less those of its one-frame run, with and without the
// vector cast.
async function measure(browser, url, options) {
  const best = { page: 0, native: 0, extended: 0 };
  const one = { ...options, frames: 1 };
  for (let k = 0; k < REPEATS; k++) {
    best.page = Math.max(best.page, await pageRate(browser, url, options));
    for (const [name, vector] of [["native", true], ["extended", false]]) {
      const seconds = recorderSeconds(options, vector) - recorderSeconds(one, vector);
      best[name] = Math.max(best[name], (options.frames - 1) / seconds);
    }
  }
  return best;
}

const server = await startServer();
const chromium = await launchBrowser([], { width: 960, height: 640, ratio: 1 });
const worst = {};
try {
  console.log(`frames per second, best of ${REPEATS}: page | recorder | recorder without the vector cast | ratios`);
  for (const { name, kind, options } of RUNS) {
    const { page, native, extended } = await measure(chromium.browser, server.url, options);
    const ratio = page / native;
    worst[kind] = Math.min(worst[kind] ?? Infinity, ratio);
    console.log(
      `${name.padEnd(22)} ${page.toFixed(1).padStart(8)} ${native.toFixed(1).padStart(8)} ${extended.toFixed(1).padStart(8)}` +
        `   page/recorder ${ratio.toFixed(3)}  page/extended ${(page / extended).toFixed(3)}`,
    );
  }
  for (const [kind, goal] of Object.entries(GOALS))
    console.log(`${kind} views: lowest page/recorder ${worst[kind].toFixed(3)}, goal ${goal}` +
      (worst[kind] >= goal ? "" : "  (not met)"));
} finally {
  await chromium.close();
  await server.close();
}
