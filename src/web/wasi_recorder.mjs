// Runs the recorder built for WASI (raylattice-record.wasm) under
// Node.js's WASI, as scripts/wasm-record does:
//   node --no-warnings wasi_recorder.mjs RECORDER.wasm [OPTIONS...]
// with the native recorder's options.  WASI reaches only the folders it
// is given: the current folder, for relative paths, and the folder of each
// absolute path or path up from here ("../") among the arguments — an
// output, or a key script's @FILE.  The standard input, output and error
// are this process's own; the exit status is the recorder's.
import { readFile, stat } from "node:fs/promises";
import { dirname, resolve } from "node:path";
import { WASI } from "node:wasi";

// The path an argument may carry: the argument itself, or the value of a
// --name=VALUE, and a key script's file after its @.
function path_in(argument) {
  const value = argument.replace(/^--[a-z-]+=/, "").replace(/^@/, "");
  return value.startsWith("/") || value.startsWith("../") ? value : null;
}

async function is_folder(path) {
  try {
    return (await stat(path)).isDirectory();
  } catch {
    return false;
  }
}

// Each folder under the name the recorder will use for it, as WASI's C
// library finds a path's folder by its leading characters.
async function folders_for(args) {
  const preopens = { ".": process.cwd() };
  for (const argument of args) {
    const path = path_in(argument);
    const folder = path && dirname(path);
    if (folder && !(folder in preopens) && (await is_folder(folder)))
      preopens[folder] = resolve(folder);
  }
  return preopens;
}

const [module, ...args] = process.argv.slice(2);
const env = {};
if (process.env.RAYLATTICE_VECTOR !== undefined)
  env.RAYLATTICE_VECTOR = process.env.RAYLATTICE_VECTOR;
const wasi = new WASI({
  version: "preview1",
  args: ["raylattice-record", ...args],
  env,
  preopens: await folders_for(args),
  returnOnExit: true,
});
const instance = await WebAssembly.instantiate(await WebAssembly.compile(await readFile(module)),
  wasi.getImportObject());
process.exitCode = wasi.start(instance);
