// Frame 233,183 of the run without keys (the tunnel), in the exact view:
// the ray of pixel (250, 127) meets the tunnel at cell (116, 24586) in the
// casters' 80-bit arithmetic, and at (116, 24587) in plain doubles — the
// case that tells the soft 80-bit type of the WebAssembly builds from
// double, which no short run does.  The pixel's colour index is the XOR
// texture's texel, (u mod 256) XOR (v mod 256): 116 ^ 10 = 126 for the
// 80-bit cell, 127 for double's.  The same cell is checked in the core
// itself, natively and built for wasm32-wasi, by long_run_test.cpp.  The
// frames before are stepped, never cast, by both recorders and the page.
// Each test() is one CTest case, picked by --test-name-pattern.
import assert from "node:assert/strict";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { WIDTH, finished, firstDifference, fnv1a, launchBrowser, openPage, recorder, startServer, text }
  from "./harness.mjs";

const FRAME = 233183;
const PIXEL = { x: 250, y: 127 };
const CELL_U = 116, CELL_V = 24586;
const TEXEL = (CELL_U ^ CELL_V) & 255;

let folder;
before(async () => {
  folder = await mkdtemp(join(tmpdir(), "long run "));
});
after(async () => {
  await rm(folder, { recursive: true, force: true });
});

function frameOf(side, view) {
  const args = ["--frames", String(FRAME + 1), "--from", String(FRAME), "--view", view, "--raw", "-"];
  const result = recorder(side, args, folder);
  assert.equal(result.status, 0, `${side}: ${result.stderr}`);
  assert.equal(result.stdout.length, 320 * 200, side);
  return result.stdout;
}

const pixel = (frame) => frame[PIXEL.y * WIDTH + PIXEL.x];

test("frame 233,183 of the WASI recorder is the native one's, at the 80-bit cell", () => {
  const native = frameOf("native", "exact");
  assert.equal(pixel(native), TEXEL, "the native recorder's texel at (250, 127)");
  const wasi = frameOf("wasi", "exact");
  assert.equal(pixel(wasi), TEXEL, "the WASI recorder's texel at (250, 127)");
  assert.ok(wasi.equals(native), firstDifference(native, wasi, true));
  // The error view compares that exact cell with the lattice's.
  const nativeError = frameOf("native", "error");
  assert.ok(frameOf("wasi", "error").equals(nativeError), "the error view of frame 233,183");
});

test("frame 233,183 of the page is the native one's", async () => {
  const native = frameOf("native", "exact");
  assert.equal(pixel(native), TEXEL);
  const server = await startServer();
  const chromium = await launchBrowser();
  try {
    const page = await openPage(chromium.browser, `${server.url}?frames=${FRAME + 1}&from=${FRAME}&view=exact`);
    assert.equal(await finished(page), "ended", await text(page, "message"));
    assert.equal((await text(page, "hashes")).trim(), `${FRAME} ${fnv1a(native)}`);
    assert.deepEqual(page.errors, []);
  } finally {
    await chromium.close();
    await server.close();
  }
});
