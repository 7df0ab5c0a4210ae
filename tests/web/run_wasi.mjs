// Runs a WASI command module under Node.js with one folder open and the
// GTEST_ variables of the environment passed on:
//   node run_wasi.mjs MODULE.wasm FOLDER [ARGUMENTS...]
// and exits with the module's status.
import { readFile } from "node:fs/promises";
import { WASI } from "node:wasi";

const [module, folder, ...args] = process.argv.slice(2);
const env = Object.fromEntries(Object.entries(process.env).filter(([name]) => name.startsWith("GTEST_")));
const wasi = new WASI({ version: "preview1", args: [module, ...args], env, preopens: { [folder]: folder } });
const instance = await WebAssembly.instantiate(await WebAssembly.compile(await readFile(module)),
  wasi.getImportObject());
process.exitCode = wasi.start(instance);
