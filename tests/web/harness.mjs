// What the web tests share: the page served from the build by the
// project's own server, Debian's headless Chromium driven through
// puppeteer-core, the native recorder's frames to hold the page's
// against, and both recorders, native and WASI, run side by side.
// tests/web/CMakeLists.txt sets the paths in the environment.
import { execFileSync, spawnSync } from "node:child_process";
import { mkdtemp, rm } from "node:fs/promises";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

export const WIDTH = 320;
export const HEIGHT = 200;
const FRAME_BYTES = WIDTH * HEIGHT;

export function setting(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set: run the tests through ctest`);
  return value;
}

// puppeteer-core as npm ci installed it into the build.
const puppeteer = createRequire(join(setting("WEB_PACKAGES"), "package.json"))("puppeteer-core");

// The project's server on a free loopback port, serving `site`.
export async function startServer(site = setting("WEB_SITE")) {
  const { serve } = await import(pathToFileURL(setting("WEB_SERVER")).href);
  const server = await serve(site, 0);
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close() {
      server.closeAllConnections();
      return new Promise((resolve) => server.close(resolve));
    },
  };
}

// Chromium with a fresh profile and none of its own network traffic; the
// sandbox is off only for root, where Chromium will not start with it.
// With `window` ({ width, height, ratio }) its window has that size in
// CSS pixels on a display of that device pixel ratio, and pages keep it;
// without, each page sets its own viewport.
export async function launchBrowser(extraArgs = [], window = null) {
  const profile = await mkdtemp(join(tmpdir(), "raylattice-web-"));
  const args = [
    "--headless",
    "--disable-gpu",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--disable-quic",
    `--user-data-dir=${profile}`,
    ...extraArgs,
  ];
  // A real device pixel ratio: under the emulated one of a page's
  // viewport Chromium places elements on whole CSS pixels only.
  if (window)
    args.push(`--window-size=${window.width},${window.height}`, `--force-device-scale-factor=${window.ratio}`);
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  // The first tab, which puppeteer waits for.
  args.push("about:blank");
  const browser = await puppeteer.launch({
    executablePath: setting("WEB_CHROMIUM"),
    headless: "shell",
    ignoreDefaultArgs: true,
    defaultViewport: window ? null : undefined,
    args,
  });
  return {
    browser,
    async close() {
      await browser.close();
      await rm(profile, { recursive: true, force: true });
    },
  };
}

// A new tab on `url` at the browser's own window size; uncaught errors of
// the page are collected in page.errors.
export async function openPage(browser, url) {
  const page = await browser.newPage();
  page.errors = [];
  page.on("pageerror", (error) => page.errors.push(error.message));
  page.setDefaultTimeout(20000);
  await page.goto(url);
  return page;
}

// The state the page reaches after loading and running: "ended" or "error".
export async function finished(page, timeout = 120000) {
  await page.waitForFunction(
    () => ["ended", "error"].includes(document.documentElement.dataset.state),
    { timeout, polling: 50 },
  );
  return page.evaluate(() => document.documentElement.dataset.state);
}

export const text = (page, id) => page.$eval(`#${id}`, (element) => element.textContent);

// The recorder's raw frames for its options (the page's query names).
export function recorderFrames(options) {
  const args = Object.entries(options).flatMap(([name, value]) => [`--${name}`, String(value)]);
  const raw = execFileSync(setting("WEB_RECORDER"), [...args, "--raw", "-"], { maxBuffer: 1 << 30 });
  const frames = [];
  for (let at = 0; at < raw.length; at += FRAME_BYTES) frames.push(raw.subarray(at, at + FRAME_BYTES));
  return frames;
}

// One run of the native recorder ("native") or of the WASI one through
// scripts/wasm-record ("wasi") in `folder`, its output and status kept.
export function recorder(side, args, folder, env = {}) {
  const command = side === "native" ? setting("WEB_RECORDER") : setting("WEB_WASM_RECORD");
  return spawnSync(command, args, {
    cwd: folder,
    env: { ...process.env, WEB_BUILD: setting("WEB_BUILD"), ...env },
    maxBuffer: 1 << 30,
  });
}

// Where two outputs part, in words a reader can act on: in raw frames,
// the kept frame and pixel and how many of that frame's pixels differ.
export function firstDifference(expected, got, raw) {
  if (expected.length !== got.length) return `${expected.length} bytes expected, ${got.length} written`;
  const first = expected.findIndex((byte, k) => byte !== got[k]);
  if (!raw) return `first at byte ${first} of ${expected.length}`;
  const frame = Math.floor(first / FRAME_BYTES);
  const at = frame * FRAME_BYTES;
  let pixels = 0;
  for (let k = at; k < at + FRAME_BYTES; k++) if (expected[k] !== got[k]) pixels++;
  const x = (first - at) % WIDTH, y = Math.floor((first - at) / WIDTH);
  return `first in kept frame ${frame} at pixel (${x}, ${y}): ${pixels} pixels of that frame differ`;
}

// FNV-1a 64 as 16 lowercase hex digits, in two 32-bit halves: the prime
// is 2^40 + 0x1b3.
export function fnv1a(bytes) {
  let hi = 0xcbf29ce4, lo = 0x84222325;
  for (const byte of bytes) {
    lo = (lo ^ byte) >>> 0;
    const low = lo * 0x1b3;
    hi = (hi * 0x1b3 + Math.floor(low / 0x100000000) + ((lo << 8) >>> 0)) >>> 0;
    lo = low >>> 0;
  }
  return hi.toString(16).padStart(8, "0") + lo.toString(16).padStart(8, "0");
}

// A 6-bit palette component as the native window shows it.
const widened = (c) => (c << 2) | (c >> 4);

// The grey of colour index k as 0xRRGGBB.
export function greyOf(index) {
  const level = widened(index >> 2);
  return (level << 16) | (level << 8) | level;
}

// The error view's five colours as 0xRRGGBB.
export const ERROR_COLOURS = new Set(
  [[0, 0, 0], [0, 0, 36], [0, 44, 0], [63, 60, 0], [63, 0, 0]].map(
    ([r, g, b]) => (widened(r) << 16) | (widened(g) << 8) | widened(b),
  ),
);

// The frame the canvas shows and its 320 x 200 colours as 0xRRGGBB, each
// pixel's taken from the top left corner of its square, read in one go so
// that no new frame comes in between.
export function shownFrame(page) {
  return page.evaluate(() => {
    const screen = document.getElementById("screen");
    const scale = screen.width / 320;
    const data = screen.getContext("2d").getImageData(0, 0, screen.width, screen.height).data;
    const colours = [];
    for (let y = 0; y < 200; y++)
      for (let x = 0; x < 320; x++) {
        const k = 4 * (y * scale * screen.width + x * scale);
        colours.push((data[k] << 16) | (data[k + 1] << 8) | data[k + 2]);
      }
    return { frame: Number(screen.dataset.frame), colours };
  });
}

// The pixels where colours differ from the greys of a recorder frame.
export function greyDifferences(colours, frame) {
  let differ = 0;
  for (let k = 0; k < frame.length; k++) if (colours[k] !== greyOf(frame[k])) differ++;
  return differ;
}
