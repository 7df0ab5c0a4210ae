// The page in headless Chromium: its test mode against the native
// recorder, its keys and buttons, its picture on screen at several device
// pixel ratios, and what it says when it cannot run.  Each test() is one
// CTest case, picked by --test-name-pattern.
import assert from "node:assert/strict";
import { cp, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import {
  ERROR_COLOURS,
  HEIGHT,
  WIDTH,
  finished,
  fnv1a,
  greyDifferences,
  greyOf,
  launchBrowser,
  openPage,
  recorderFrames,
  setting,
  shownFrame,
  startServer,
  text,
} from "./harness.mjs";
import { decodePng } from "./png.mjs";

const SUMMARY = /^raylattice: (\d+) frames in (\d+\.\d\d) seconds, (\d+\.\d) frames per second$/;

let server, chromium;
before(async () => {
  server = await startServer();
  chromium = await launchBrowser([], { width: 960, height: 640, ratio: 1 });
});
after(async () => {
  await chromium?.close();
  await server?.close();
});

const query = (options) => "?" + new URLSearchParams(Object.entries(options).map(([k, v]) => [k, String(v)]));

// The page's test mode beside the recorder with the same options, and the
// frames the run has: the lattice view of the three scenes over 300
// frames (the sphere flying out of itself), the controls in one run, and
// shorter runs of the other views, the sharp fill, --from and --every,
// ESC in the script and the keys that change the view and the fill.
const RUNS = [
  [{ frames: 300 }, 300],
  [{ frames: 300, keys: "0:F2;1-8:PLUS_PAD" }, 300],
  [{ frames: 300, keys: "0:F3" }, 300],
  [{
    frames: 300,
    keys: "30:BACKSPACE;59:F3;100-119:PLUS_PAD;130-131:BACKSPACE;149:F2,MINUS_PAD;160-164:F2;" +
      "180:BACKSPACE;199:F1;219:PLUS_PAD,F2;239:MINUS_PAD;259:F1,F3",
  }, 300],
  [{ frames: 16, view: "exact", keys: "5:F2;11:F3" }, 16],
  [{ frames: 12, view: "error", fill: "sharp", refine: 8, keys: "6:F3" }, 12],
  [{ frames: 40, fill: "sharp", keys: "15:F2", from: 10, every: 3 }, 40],
  [{ frames: 50, keys: "20:ESC" }, 21],
  // The once-per-press keys: views, fills and T, held over several frames.
  [{ frames: 40, keys: "3-6:F4;8:F5;12-14:ASTERISK;18:F4;22:SLASH_PAD,F5;26:F5;27:F4;30-31:F4" }, 40],
];

test("test mode gives the recorder's frames", async () => {
  for (const [options, run] of RUNS) {
    const name = JSON.stringify(options);
    const page = await openPage(chromium.browser, server.url + query(options));
    assert.equal(await finished(page), "ended", `${name}: ${await text(page, "message")}`);
    const lines = (await text(page, "hashes")).trimEnd().split("\n");
    const from = options.from ?? 0, every = options.every ?? 1;
    const expected = recorderFrames(options).map((frame, k) => `${from + k * every} ${fnv1a(frame)}`);
    assert.equal(lines.length, expected.length, `${name}: frames kept`);
    const differing = lines.filter((line, k) => line !== expected[k]);
    assert.deepEqual(differing, [], `${name}: ${differing.length} of ${lines.length} frames differ`);

    const summary = (await text(page, "summary")).match(SUMMARY);
    assert.ok(summary, `${name}: summary ${await text(page, "summary")}`);
    assert.equal(Number(summary[1]), run, `${name}: frames in the summary`);
    assert.deepEqual(page.errors, []);
    await page.close();
  }
});

test("test mode shows its last frame and the title of its fill", async () => {
  const options = { frames: 30, fill: "sharp", refine: 8, keys: "3:F3" };
  const page = await openPage(chromium.browser, server.url + query(options));
  assert.equal(await finished(page), "ended");
  assert.equal(await page.title(), "raylattice - sharp fill, T 8");
  const shown = await shownFrame(page);
  assert.equal(shown.frame, 29);
  assert.equal(greyDifferences(shown.colours, recorderFrames(options).at(-1)), 0);
  await page.close();
});

// Each a query and what its message says; none runs a frame.
const BAD_QUERIES = [
  ["?frames=0", "--frames takes a whole number from 1 to 10000000, not '0'"],
  ["?keys=0:F1", "--frames N is missing"],
  ["?frames=10&keys=3:F9", "unknown key 'F9'"],
  ["?frames=10&keys=5-3:F1", "frame range '5-3' ends before it starts"],
  ["?frames=10&view=sideways", "--view takes lattice, exact or error, not 'sideways'"],
  ["?frames=10&refine=8", "--refine goes with --fill sharp only"],
  ["?frames=10&from=10", "--from 10 is outside the run, which has frames 0 to 9"],
  ["?frames=10&keys=4:ESC&from=5", "--from 5 is outside the run, which has frames 0 to 4"],
  ["?frames=10&frames=20", "--frames is given twice"],
  ["?frames=10&output=out.gif", "unknown test parameter 'output'"],
  ["?frames=10&help", "unknown test parameter 'help'"],
  ["?frames=10&keys=@/etc/hostname", "keys takes the script itself: a page reads no file"],
];

test("bad test parameters give a message and run nothing", async () => {
  for (const [search, message] of BAD_QUERIES) {
    const page = await openPage(chromium.browser, server.url + search);
    assert.equal(await finished(page), "error", search);
    const shown = await text(page, "message");
    assert.ok(shown.startsWith("Test mode: ") && shown.includes(message), `${search}: ${shown}`);
    assert.equal(await text(page, "hashes"), "", search);
    assert.equal(await text(page, "summary"), "", search);
    assert.equal(await page.$eval("#screen", (screen) => screen.dataset.frame), undefined, search);
    await page.close();
  }
});

// The paced demo from its start, the stage holding the keys.
async function demoPage() {
  const page = await openPage(chromium.browser, server.url);
  await page.waitForFunction(() => Number(document.getElementById("screen").dataset.frame) >= 3, { polling: 20 });
  await page.evaluate(() => {
    window.sameDocument = true;
  });
  return page;
}

async function framesGoOn(page, count) {
  const now = await page.$eval("#screen", (screen) => Number(screen.dataset.frame ?? -1));
  await page.waitForFunction((until) => Number(document.getElementById("screen").dataset.frame) >= until,
    { polling: 20 }, now + count);
}

// The frame on the canvas is the recorder's frame of that number.  After
// F2 (whenever it came) the sphere's forward motion stands still at 0, and
// F3 keeps the tunnel's, so a frame's picture depends on its number alone.
async function assertRecorderFrame(page, keys, what) {
  const shown = await shownFrame(page);
  const [frame] = recorderFrames({ frames: shown.frame + 1, from: shown.frame, keys });
  assert.equal(greyDifferences(shown.colours, frame), 0, `${what}: frame ${shown.frame}`);
}

async function allColoursIn(page, colours) {
  const shown = await shownFrame(page);
  return shown.colours.every((colour) => colours.has(colour));
}

const GREYS = new Set(Array.from({ length: 256 }, (_, k) => greyOf(k)));

test("keys drive the demo as the native keys do", async () => {
  const page = await demoPage();
  assert.equal(await page.title(), "raylattice");
  const legend = await page.$$eval("#legend dt", (terms) => terms.map((term) => term.textContent));
  assert.deepEqual(legend, ["F1", "F2", "F3", "Backspace", "keypad +", "keypad -", "Esc", "F4", "F5", "keypad /",
    "keypad *", "Space", "Right or .", "Left or ,", "F6", "F12"]);
  await assertRecorderFrame(page, "", "the tunnel at the start");

  await page.keyboard.down("F2");
  await framesGoOn(page, 2);
  await page.keyboard.up("F2");
  await framesGoOn(page, 2);
  await assertRecorderFrame(page, "0:F2", "the sphere after F2");

  // F4 once per press: exact, then error, then lattice again.
  for (const [colours, view] of [[GREYS, "exact"], [ERROR_COLOURS, "error"], [GREYS, "lattice"]]) {
    await page.keyboard.press("F4");
    await page.waitForFunction((name) => document.getElementById("view-button").textContent.includes(name),
      {}, view);
    await framesGoOn(page, 1);
    assert.ok(await allColoursIn(page, colours), `the ${view} view's colours`);
  }

  for (const [key, title] of [
    ["F5", "raylattice - sharp fill, T 32"],
    ["NumpadMultiply", "raylattice - sharp fill, T 16"],
    ["F5", "raylattice - demo fill, T 16"],
    ["NumpadDivide", "raylattice"],
  ]) {
    await page.keyboard.press(key);
    await page.waitForFunction((expected) => document.title === expected, { timeout: 5000 }, title);
  }
  await page.keyboard.press("Backspace");
  await framesGoOn(page, 2);
  assert.ok(await page.evaluate(() => window.sameDocument), "F5 and Backspace left the page");

  const last = await page.$eval("#screen", (screen) => Number(screen.dataset.frame));
  await page.keyboard.press("Escape");
  assert.equal(await finished(page), "ended");
  const summary = (await text(page, "summary")).match(SUMMARY);
  assert.ok(summary, await text(page, "summary"));
  const frames = Number(summary[1]);
  assert.ok(frames > last, `${frames} frames in the summary, frame ${last} was shown before Esc`);
  assert.equal(await page.$eval("#screen", (screen) => Number(screen.dataset.frame)), frames - 1);

  await page.click("#again");
  await page.waitForFunction(() => document.documentElement.dataset.state === "running");
  await framesGoOn(page, 3);
  await assertRecorderFrame(page, "", "the tunnel after starting again");
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("buttons drive the demo as the keys do", async () => {
  const page = await demoPage();
  await page.click('button[data-key="F3"]');
  await framesGoOn(page, 2);
  await assertRecorderFrame(page, "0:F3", "the planes after their button");

  await page.click('button[data-key="F4"]');
  await page.click('button[data-key="F4"]');
  await page.waitForFunction(() => document.getElementById("view-button").textContent.includes("error"));
  await framesGoOn(page, 1);
  assert.ok(await allColoursIn(page, ERROR_COLOURS), "the error view after two presses");

  await page.click('button[data-key="F5"]');
  await page.waitForFunction(() => document.title === "raylattice - sharp fill, T 32");
  await page.click('button[data-key="F5"]');
  await page.click('button[data-key="F4"]');

  // Full screen: the stage fills the window, the picture at the largest
  // whole scale it holds, in the middle, and the keys still reach it.
  await page.click("#fullscreen");
  await page.waitForFunction(() => document.fullscreenElement === document.getElementById("stage"));
  await page.waitForFunction(() => {
    const stage = document.getElementById("stage"), screen = document.getElementById("screen");
    const scale = Math.min(Math.floor(stage.clientWidth / 320), Math.floor(stage.clientHeight / 200));
    const box = screen.getBoundingClientRect();
    return stage.clientWidth === innerWidth && stage.clientHeight === innerHeight && screen.width === 320 * scale &&
      box.left === Math.floor((innerWidth - screen.width) / 2) && box.top === Math.floor((innerHeight - screen.height) / 2);
  });
  await page.keyboard.press("F1");
  await framesGoOn(page, 2);
  await assertRecorderFrame(page, "", "the tunnel after F1 in full screen");
  // Esc ends the run there too, and the page leaves full screen for the
  // summary.
  await page.keyboard.press("Escape");
  assert.equal(await finished(page), "ended");
  assert.match(await text(page, "summary"), SUMMARY);
  await page.waitForFunction(() => document.fullscreenElement === null);

  await page.click("#again");
  await framesGoOn(page, 2);
  await page.click('button[data-key="Escape"]');
  assert.equal(await finished(page), "ended");
  await page.close();
});

const shownNumber = (page) => page.$eval("#screen", (screen) => Number(screen.dataset.frame));

// Several display frames go by: the page shows its frame at each.
async function displayFramesGoBy(page, count) {
  await page.evaluate((frames) => new Promise((done) => {
    const next = () => (frames-- > 0 ? requestAnimationFrame(next) : done());
    next();
  }), count);
}

// Paused, the frame shown stays, and each step key moves it one frame
// along the path: the recorder's frame of that number, the keys none.
async function pausedPage() {
  const page = await demoPage();
  await page.keyboard.press("Space");
  await page.waitForFunction(() => document.getElementById("screen").dataset.paused === "yes", { polling: 20 });
  await displayFramesGoBy(page, 2);
  return page;
}

async function assertStill(page, frame, what) {
  const first = await shownFrame(page);
  await displayFramesGoBy(page, 8);
  const later = await shownFrame(page);
  assert.equal(first.frame, frame, `${what}: the frame number`);
  assert.equal(later.frame, frame, `${what}: the frame number a few display frames later`);
  assert.deepEqual(later.colours, first.colours, `${what}: the picture a few display frames later`);
  await assertRecorderFrame(page, "", what);
}

test("Space pauses and the step keys move one frame either way", async () => {
  const page = await pausedPage();
  const paused = await shownNumber(page);
  await assertStill(page, paused, "paused");
  for (const [key, move] of [["ArrowRight", 1], ["Period", 1], ["ArrowLeft", -1], ["Comma", -1], ["ArrowLeft", -1],
    ["ArrowRight", 1]]) {
    const from = await shownNumber(page);
    await page.keyboard.press(key);
    await page.waitForFunction((frame) => Number(document.getElementById("screen").dataset.frame) === frame,
      { polling: 20, timeout: 5000 }, from + move);
    await assertStill(page, from + move, `${key} from frame ${from}`);
  }
  // Space goes on from the frame shown.
  await page.keyboard.press("Space");
  await page.waitForFunction(() => document.getElementById("screen").dataset.paused === "no", { polling: 20 });
  await framesGoOn(page, 3);
  await assertRecorderFrame(page, "", "going on after the pause");
  assert.deepEqual(page.errors, []);
  await page.close();
});

const figuresText = (page) => text(page, "figures");

test("F6 shows the figures over the picture and F12 saves the frame shown", async () => {
  const page = await pausedPage();
  const paused = await shownNumber(page);
  const before = await shownFrame(page);
  await page.keyboard.press("F6");
  await page.waitForFunction(() => document.getElementById("figures").textContent !== "", { polling: 20 });
  const lines = (await figuresText(page)).split("\n");
  assert.equal(lines[0], `frame ${paused} tunnel`);
  assert.ok(lines.includes("view lattice") && lines.at(-1).endsWith("paused"), lines.join(" | "));
  // The box stands over the canvas's top right corner and leaves the frame alone.
  const box = await page.evaluate(() => {
    const figures = document.getElementById("figures").getBoundingClientRect();
    const screen = document.getElementById("screen").getBoundingClientRect();
    return { right: screen.right - figures.right, top: figures.top - screen.top };
  });
  assert.ok(Math.abs(box.right) < 1 && Math.abs(box.top) < 1, JSON.stringify(box));
  await assertStill(page, paused, "paused with the figures");
  assert.deepEqual((await shownFrame(page)).colours, before.colours, "the frame under the figures");
  await page.keyboard.press("ArrowRight");
  await page.waitForFunction((frame) => document.getElementById("figures").textContent.startsWith(`frame ${frame} `),
    { polling: 20, timeout: 5000 }, paused + 1);
  await assertRecorderFrame(page, "", "a step with the figures");
  // Running, the figures are those of each frame as it is shown.
  await page.keyboard.press("Space");
  await framesGoOn(page, 3);
  const running = await page.evaluate(() => ({
    frame: Number(document.getElementById("screen").dataset.frame),
    lines: document.getElementById("figures").textContent.split("\n"),
  }));
  assert.equal(running.lines[0], `frame ${running.frame} tunnel`);
  assert.ok(!running.lines.at(-1).endsWith("paused"), running.lines.join(" | "));
  await page.keyboard.press("Space");
  await page.waitForFunction(() => document.getElementById("screen").dataset.paused === "yes", { polling: 20 });
  await page.keyboard.press("F6");
  await page.waitForFunction(() => document.getElementById("figures").textContent === "", { polling: 20 });

  // F12: the frame shown as a PNG by the name of its number.
  await page.evaluate(() => {
    HTMLAnchorElement.prototype.click = function () {
      window.saved = { name: this.download, href: this.href };
    };
  });
  const kept = await shownNumber(page);
  await page.keyboard.press("F12");
  await page.waitForFunction(() => window.saved, { polling: 20, timeout: 5000 });
  const saved = await page.evaluate(async () => {
    const bytes = new Uint8Array(await (await fetch(window.saved.href)).arrayBuffer());
    return { name: window.saved.name, bytes: Array.from(bytes) };
  });
  assert.equal(saved.name, `raylattice-${kept}.png`);
  const png = decodePng(Buffer.from(saved.bytes));
  const [frame] = recorderFrames({ frames: kept + 1, from: kept, keys: "" });
  assert.equal(png.width, WIDTH);
  let differ = 0;
  for (let y = 0; y < HEIGHT; y++)
    for (let x = 0; x < WIDTH; x++) {
      const [r, g, b] = png.rgb(x, y);
      if (((r << 16) | (g << 8) | b) !== greyOf(frame[y * WIDTH + x])) differ++;
    }
  assert.equal(differ, 0, "pixels of the saved frame off the recorder's");
  assert.deepEqual(page.errors, []);
  await page.close();
});

// The screenshot of a test run's last frame: every frame pixel a square of
// scale x scale device pixels of its grey, on whole device pixels, at the
// largest scale the stage holds, with black around it.
async function assertCrispPicture(ratio, width, height) {
  const options = { frames: 12, keys: "2:F3" };
  const display = await launchBrowser([], { width, height, ratio });
  const page = await openPage(display.browser, server.url + query(options));
  assert.equal(await finished(page), "ended");
  const layout = await page.evaluate(() => {
    const ratio = window.devicePixelRatio;
    const stage = document.getElementById("stage").getBoundingClientRect();
    const screen = document.getElementById("screen");
    const box = screen.getBoundingClientRect();
    return {
      stageWidth: Math.round(stage.width * ratio),
      stageHeight: Math.round(stage.height * ratio),
      width: screen.width,
      left: (box.left - stage.left) * ratio,
      top: (box.top - stage.top) * ratio,
    };
  });
  const what = `ratio ${ratio}, ${width}x${height}, ${JSON.stringify(layout)}`;
  const scale = layout.width / WIDTH;
  assert.equal(scale, Math.min(Math.floor(layout.stageWidth / WIDTH), Math.floor(layout.stageHeight / HEIGHT)), what);
  const left = Math.round(layout.left), top = Math.round(layout.top);
  assert.ok(Math.abs(layout.left - left) < 0.05 && Math.abs(layout.top - top) < 0.05,
    `${what}: the picture at (${layout.left}, ${layout.top}) device pixels`);

  const shot = decodePng(Buffer.from(await page.screenshot({ type: "png" })));
  const frame = recorderFrames(options).at(-1);
  const rgb = (x, y) => {
    const [r, g, b] = shot.rgb(x, y);
    return (r << 16) | (g << 8) | b;
  };
  let wrong = 0, first = "";
  for (let y = 0; y < HEIGHT; y++)
    for (let x = 0; x < WIDTH; x++) {
      const want = greyOf(frame[y * WIDTH + x]);
      for (let j = 0; j < scale; j++)
        for (let i = 0; i < scale; i++)
          if (rgb(left + x * scale + i, top + y * scale + j) !== want) {
            if (!wrong++) first = `pixel (${x}, ${y}) at device (${i}, ${j}) of its square`;
          }
    }
  assert.equal(wrong, 0, `${what}: ${wrong} device pixels off, the first ${first}`);
  // The device pixels just outside the picture are the stage's black.
  for (let x = left - 1; x <= left + WIDTH * scale; x += WIDTH * scale + 1)
    for (let y = top; y < top + HEIGHT * scale; y++)
      if (x >= 0 && x < shot.width) assert.equal(rgb(x, y), 0, `${what}: column ${x} beside the picture`);
  await display.close();
  return scale;
}

test("the picture is crisp at whole scales of device pixels", async () => {
  const scales = [];
  for (const [ratio, width, height] of [[1, 960, 640], [1.25, 960, 640], [1.5, 900, 620], [2, 700, 520], [1.5, 333, 500]])
    scales.push(await assertCrispPicture(ratio, width, height));
  // The narrow window holds the picture once, whatever fits across it.
  assert.deepEqual(scales.at(-1), 1);
});

test("a page that cannot run says why", async () => {
  const site = await mkdtemp(join(tmpdir(), "raylattice-web-site-"));
  for (const file of ["index.html", "raylattice.js"]) await cp(join(setting("WEB_SITE"), file), join(site, file));
  const bare = await startServer(site);
  try {
    const page = await openPage(chromium.browser, bare.url);
    assert.equal(await finished(page), "error");
    assert.match(await text(page, "message"), /^The demo could not be loaded: .*404/);
    await page.close();
  } finally {
    await bare.close();
    await rm(site, { recursive: true, force: true });
  }

  // A browser without WebAssembly, as far as the page can tell.
  const page = await chromium.browser.newPage();
  await page.evaluateOnNewDocument(() => {
    delete globalThis.WebAssembly;
  });
  await page.goto(server.url);
  assert.equal(await finished(page), "error");
  assert.match(await text(page, "message"), /^This browser has no WebAssembly/);
  await page.close();
});
