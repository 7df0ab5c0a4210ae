// The recorder built for WASI, run through scripts/wasm-record under
// Node.js, against the native recorder: the same command lines give the
// same bytes, raw frames and figures alike, the same messages and exit
// statuses, and a file replaced leaves nothing else behind.  Each test()
// is one CTest case, picked by --test-name-pattern.
import assert from "node:assert/strict";
import { mkdir, mkdtemp, readFile, readdir, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { firstDifference, recorder } from "./harness.mjs";

// Every scene and control in one run: F3, the speed up and down, the
// sphere (F2) and its way out, the thumbnail on and off.
const MIXED = "30:BACKSPACE;59:F3;100-119:PLUS_PAD;130-131:BACKSPACE;149:F2,MINUS_PAD;160-164:F2;" +
  "180:BACKSPACE;199:F1;219:PLUS_PAD,F2;239:MINUS_PAD;259:F1,F3";
// The three scenes in a few frames, for the costly views and fills.
const SHORT = "4:F2;8:F3";
// The sphere, left at speed 8: outside it from about frame 80 on.
const OUT_OF_SPHERE = "0:F2;1-8:PLUS_PAD";

// Name, the options (the output is "-" or a file of the run's folder),
// and the environment the run adds.  Frames no output keeps are only
// stepped, so a run kept from a late frame costs little.
const RUNS = [
  ["tunnel", ["--frames", "300", "--raw", "-"]],
  ["sphere, inside and out", ["--frames", "300", "--keys", OUT_OF_SPHERE, "--raw", "-"]],
  ["planes", ["--frames", "300", "--keys", "0:F3", "--raw", "-"]],
  ["controls, every 7th from 20", ["--frames", "300", "--keys", MIXED, "--from", "20", "--every", "7", "--raw", "-"]],
  ["exact view", ["--frames", "12", "--keys", SHORT, "--view", "exact", "--raw", "-"]],
  ["exact view of the sphere from outside", ["--frames", "124", "--keys", OUT_OF_SPHERE, "--from", "120",
    "--view", "exact", "--raw", "-"]],
  // WASI has no threads: any number casts on the program's own.
  ["exact view on 3 threads", ["--frames", "12", "--keys", SHORT, "--view", "exact", "--threads", "3",
    "--raw", "-"]],
  ["error view", ["--frames", "12", "--keys", SHORT, "--view", "error", "--raw", "-"]],
  ["error view of the sphere from outside", ["--frames", "124", "--keys", OUT_OF_SPHERE, "--from", "120",
    "--view", "error", "--raw", "-"]],
  ["sharp fill, T 1", ["--frames", "12", "--keys", SHORT, "--fill", "sharp", "--refine", "1", "--raw", "-"]],
  ["sharp fill, T 32", ["--frames", "12", "--keys", SHORT, "--fill", "sharp", "--refine", "32", "--raw", "-"]],
  ["sharp fill, no refinement", ["--frames", "12", "--keys", SHORT, "--fill", "sharp", "--refine", "none",
    "--raw", "-"]],
  ["views and fills from the keys", ["--frames", "30", "--keys",
    "3-6:F4;8:F5;12-14:ASTERISK;18:F4;22:SLASH_PAD,F5;26:F5;27:F4", "--raw", "-"]],
  ["quality", ["--frames", "12", "--keys", SHORT, "--quality"]],
  ["quality of the sharp fill, frame by frame", ["--frames", "6", "--keys", "2:F2;4:F3", "--fill", "sharp",
    "--quality", "--quality-frames"]],
  ["raw file replacing an old one", ["--frames", "20", "--keys", "10:F2", "--raw", "old frames.raw"]],
  ["key script from a file", ["--frames", "20", "--keys", "@keys file.txt", "--raw", "-"]],
  ["ESC in the script", ["--frames", "50", "--keys", "6:F3;20:ESC", "--raw", "-"]],
  // Every ray through the soft 80-bit type: no vector cast.
  ["lattice without the vector cast", ["--frames", "60", "--keys", "20:F2;40:F3", "--raw", "-"],
    { RAYLATTICE_VECTOR: "off" }],
  ["exact view without the vector cast", ["--frames", "3", "--keys", "0:F2;1:F3", "--view", "exact",
    "--raw", "-"], { RAYLATTICE_VECTOR: "off" }],
];

let top;
before(async () => {
  top = await mkdtemp(join(tmpdir(), "wasi record "));
});
after(async () => {
  await rm(top, { recursive: true, force: true });
});

// A fresh folder for each side of a run, holding what the run reads and
// an old output for it to replace.
async function runFolder(name) {
  const folder = join(top, name);
  await mkdir(folder);
  await writeFile(join(folder, "keys file.txt"), "3:F2\n9:F3\n");
  await writeFile(join(folder, "old frames.raw"), "an older recording");
  return folder;
}

// What a run wrote: the standard output, or the file its --raw names.
async function output(args, result, folder) {
  const raw = args.indexOf("--raw");
  if (raw < 0 || args[raw + 1] === "-") return result.stdout;
  return readFile(join(folder, args[raw + 1]));
}

test("the WASI recorder gives the native recorder's bytes", async () => {
  for (const [name, args, env] of RUNS) {
    const got = {};
    for (const side of ["native", "wasi"]) {
      const folder = await runFolder(`${name} ${side}`);
      const result = recorder(side, args, folder, env);
      assert.equal(result.status, 0, `${name}, ${side}: ${result.stderr}`);
      assert.equal(result.stderr.toString(), "", `${name}, ${side}`);
      got[side] = await output(args, result, folder);
      // Nothing but what the folder held, the old output replaced: no
      // temporary file left.
      assert.deepEqual((await readdir(folder)).sort(), ["keys file.txt", "old frames.raw"], `${name}, ${side}`);
    }
    assert.ok(got.native.length > 0, name);
    assert.ok(got.wasi.equals(got.native), `${name}: ${firstDifference(got.native, got.wasi, args.includes("--raw"))}`);
  }
});

// WASI reaches only the folders scripts/wasm-record opens for it: the
// current one, and those of absolute paths and paths up from it.
test("the WASI recorder reaches its outputs and key scripts by any path", async () => {
  const folder = await runFolder("paths");
  const here = join(folder, "run here");
  await mkdir(here);
  const expected = recorder("native", ["--frames", "10", "--keys", "3:F2;9:F3", "--raw", "-"], here).stdout;
  const RUNS = [
    [["--raw", join(folder, "absolute.raw")], join(folder, "absolute.raw")],
    [["--raw", "../up.raw"], join(folder, "up.raw")],
    [["--raw=../up again.raw"], join(folder, "up again.raw")],
    [["--raw", "-", "--keys", `@${join(folder, "keys file.txt")}`]],
    [["--raw", "-", "--keys=@../keys file.txt"]],
  ];
  for (const [args, file] of RUNS) {
    const keys = args.some((arg) => arg.includes("@")) ? [] : ["--keys", "3:F2;9:F3"];
    const result = recorder("wasi", ["--frames", "10", ...keys, ...args], here);
    assert.equal(result.status, 0, `${args}: ${result.stderr}`);
    const got = file ? await readFile(file) : result.stdout;
    assert.ok(got.equals(expected), `${args}: ${firstDifference(expected, got, true)}`);
  }
});

// Each a command line the recorder refuses before the first frame, and
// the message the WASI build gives where it is not the native one's.
const BAD = [
  [["--frames", "10", "--bogus"]],
  [["--frames", "0", "--raw", "-"]],
  [["--frames", "10", "--keys", "3:F9", "--raw", "-"]],
  [["--frames", "10", "--view", "sideways", "--raw", "-"]],
  [["--frames", "10", "--from", "10", "--raw", "-"]],
  [["--frames", "10", "--raw", "-", "--quality"]],
  [["--frames", "10"]],
  // Built without giflib and libpng.
  [["--frames", "10", "-o", "run.gif"],
    "raylattice-record: -o run.gif: this build writes no GIF or PNG files, only --raw (see --help)\n"],
  [["--frame", "3", "-o", "still.png"],
    "raylattice-record: -o still.png: this build writes no GIF or PNG files, only --raw (see --help)\n"],
];

test("a bad command line gives one line and status 2", async () => {
  for (const [args, message] of BAD) {
    const name = args.join(" ");
    const folder = await runFolder(`bad ${name.replace(/\//g, "_")}`);
    const expected = message ?? recorder("native", args, folder).stderr.toString();
    const wasi = recorder("wasi", args, folder);
    assert.equal(wasi.status, 2, `${name}: ${wasi.stderr}`);
    assert.equal(wasi.stdout.length, 0, name);
    assert.equal(wasi.stderr.toString(), expected, name);
    assert.match(wasi.stderr.toString(), /^raylattice-record: [^\n]+\n$/, name);
    assert.deepEqual((await readdir(folder)).sort(), ["keys file.txt", "old frames.raw"], name);
  }
});

// Files the recorder cannot read or write, found before the run or by a
// write in it: the native message and status, and the old file as it was.
const UNWRITABLE = [
  ["--frames", "5", "--raw", "no such folder/frames.raw"],
  ["--frames", "5", "--raw", "."],
  ["--frames", "5", "--keys", "@no such keys.txt", "--raw", "-"],
  ["--frames", "5", "--raw", "/dev/full"],
];

test("an output it cannot write gives the native message", async () => {
  for (const args of UNWRITABLE) {
    const name = args.join(" ");
    const folder = await runFolder(`unwritable ${name.replace(/\//g, "_")}`);
    const native = recorder("native", args, folder);
    const wasi = recorder("wasi", args, folder);
    assert.notEqual(native.status, 0, name);
    assert.equal(wasi.status, native.status, `${name}: ${wasi.stderr}`);
    assert.equal(wasi.stderr.toString(), native.stderr.toString(), name);
    assert.equal(await readFile(join(folder, "old frames.raw"), "utf8"), "an older recording", name);
  }
});
