#!/usr/bin/env node
// Serves the page's folder on the loopback address only:
//   node serve.mjs SITE_DIR [PORT]
// prints the page's address and runs until Ctrl-C.  PORT 0 takes a free
// port.  Only the files of SITE_DIR itself are served, read-only; the
// page needs nothing from any other host.
import { createServer } from "node:http";
import { readFile, realpath } from "node:fs/promises";
import { extname, join, sep } from "node:path";
import { fileURLToPath } from "node:url";

const HOST = "127.0.0.1";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
};

// Cross-origin isolation gives the page performance.now() at a fine
// resolution, which the test mode's seconds are summed from.
const HEADERS = {
  "Cross-Origin-Opener-Policy": "same-origin",
  "Cross-Origin-Embedder-Policy": "require-corp",
  "X-Content-Type-Options": "nosniff",
  "Cache-Control": "no-cache",
};

function reply(response, status, type, body, method) {
  response.writeHead(status, { ...HEADERS, "Content-Type": type, "Content-Length": body.length });
  response.end(method === "HEAD" ? undefined : body);
}

// The file a request's path names inside root, or null: no folders, no
// hidden files, nothing outside root even through a symbolic link.
async function fileOf(root, urlPath) {
  let path;
  try {
    path = decodeURIComponent(urlPath);
  } catch {
    return null;
  }
  if (path === "/") path = "/index.html";
  if (path.includes("\0") || path.split("/").some((part) => part.startsWith("."))) return null;
  if (!TYPES[extname(path)]) return null;
  try {
    const file = await realpath(join(root, path));
    return file.startsWith(root + sep) ? file : null;
  } catch {
    return null;
  }
}

export async function serve(siteDir, port) {
  const root = await realpath(siteDir);
  const server = createServer(async (request, response) => {
    const method = request.method;
    if (method !== "GET" && method !== "HEAD") {
      reply(response, 405, "text/plain", Buffer.from("only GET and HEAD\n"), method);
      return;
    }
    const file = await fileOf(root, new URL(request.url, "http://localhost").pathname);
    let body;
    try {
      body = file && (await readFile(file));
    } catch {
      body = null;
    }
    if (!body) reply(response, 404, "text/plain", Buffer.from("not found\n"), method);
    else reply(response, 200, TYPES[extname(file)], body, method);
  });
  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, HOST, resolve);
  });
  return server;
}

async function main(args) {
  if (args.length < 1 || args.length > 2 || !/^\d*$/.test(args[1] ?? "")) {
    console.error("usage: serve.mjs SITE_DIR [PORT]");
    process.exit(2);
  }
  const port = args[1] === undefined ? 8070 : Number(args[1]);
  let server;
  try {
    server = await serve(args[0], port);
  } catch (error) {
    console.error(`serve.mjs: cannot serve ${args[0]} on ${HOST}:${port}: ${error.message}`);
    process.exit(1);
  }
  console.log(`raylattice: the page is at http://${HOST}:${server.address().port}/ (Ctrl-C stops)`);
  const stop = () => {
    server.close(() => process.exit(0));
    server.closeAllConnections();
  };
  process.on("SIGINT", stop);
  process.on("SIGTERM", stop);
}

if (process.argv[1] && fileURLToPath(import.meta.url) === (await realpath(process.argv[1]).catch(() => ""))) {
  await main(process.argv.slice(2));
}
