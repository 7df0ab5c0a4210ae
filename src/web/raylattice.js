// The page of raylattice: loads raylattice.wasm, the demo's own frame loop
// built for WebAssembly, and shows its frames on a canvas at 70 frames per
// second, or, given a query, runs the recorder's test mode and writes the
// hash of every frame into the page.

const WIDTH = 320;
const HEIGHT = 200;
export const FPS = 70;
const FRAME_MS = 1000 / FPS;

// More frames due at once than a display of 20 Hz or more ever leaves
// between two animation frames: the page was hidden, or stalled.
export const MOST_FRAMES_DUE = 4;

// What controls() reports (demo_loop.cpp).
const RUN_ENDS = 1;
const PALETTE_CHANGED = 2;
const TITLE_CHANGED = 4;

const VIEW_NAMES = ["lattice", "exact", "error"];

// ---- The schedule: frame k of a stretch is due at start + k / 70 s, each
// deadline reckoned from the start so nothing drifts.

export function startSchedule(now) {
  return { start: now, frame: 0 };
}

export function frameDeadline(schedule, frame) {
  return schedule.start + (frame * 1000) / FPS;
}

// The frames to draw at `now`, from schedule.frame on: every frame due by
// then, the newest of which is shown.  After a stall the schedule starts
// again with one frame due now, instead of a burst of catch-up frames.
export function framesDue(schedule, now) {
  let due = 0;
  while (frameDeadline(schedule, schedule.frame + due) <= now) {
    due++;
    if (due > MOST_FRAMES_DUE) {
      schedule.start = now;
      schedule.frame = 0;
      return 1;
    }
  }
  return due;
}

// ---- The module and the few WASI functions its C library imports: a
// module that asks for any other fails to load, and the page says so.

const ERRNO_BADF = 8;
const noFile = () => ERRNO_BADF;

class ModuleExit extends Error {}

function wasiImports(memory) {
  const view = () => new DataView(memory().buffer);
  return {
    // No environment: the core's switch of the vector cast, which reads
    // one, finds nothing (and has no vector cast here anyway).
    environ_sizes_get(count, size) {
      view().setUint32(count, 0, true);
      view().setUint32(size, 0, true);
      return 0;
    },
    environ_get() {
      return 0;
    },
    // Standard output and error go to the console; there are no files.
    fd_write(fd, iovs, iovsLength, written) {
      if (fd !== 1 && fd !== 2) return ERRNO_BADF;
      const v = view();
      let text = "";
      let total = 0;
      for (let k = 0; k < iovsLength; k++) {
        const base = v.getUint32(iovs + 8 * k, true);
        const length = v.getUint32(iovs + 8 * k + 4, true);
        text += new TextDecoder().decode(new Uint8Array(memory().buffer, base, length));
        total += length;
      }
      (fd === 1 ? console.log : console.error)(text.replace(/\n$/, ""));
      v.setUint32(written, total, true);
      return 0;
    },
    // No files either, nor folders opened for the module: the recorder's
    // options code can read a key script from a file, which the page
    // refuses before it gets there.
    fd_read: noFile,
    fd_close: noFile,
    fd_seek: noFile,
    fd_fdstat_get: noFile,
    fd_prestat_get: noFile,
    fd_prestat_dir_name: noFile,
    path_open: noFile,
    proc_exit(status) {
      throw new ModuleExit(`the module ended with status ${status}`);
    },
  };
}

async function loadModule(url) {
  let exports;
  const imports = { wasi_snapshot_preview1: wasiImports(() => exports.memory) };
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: ${response.status} ${response.statusText}`);
  let instance;
  if (WebAssembly.instantiateStreaming && response.headers.get("Content-Type") === "application/wasm") {
    ({ instance } = await WebAssembly.instantiateStreaming(response, imports));
  } else {
    ({ instance } = await WebAssembly.instantiate(await response.arrayBuffer(), imports));
  }
  exports = instance.exports;
  exports._initialize();
  return exports;
}

// A NUL-terminated string of the module's memory.
function cString(wasm, pointer) {
  const bytes = new Uint8Array(wasm.memory.buffer, pointer);
  return new TextDecoder().decode(bytes.subarray(0, bytes.indexOf(0)));
}

// ---- The picture: the 320 x 200 frame through the palette into a canvas
// of that size, drawn onto the screen canvas at a whole scale.

// A canvas of 320 x 200 that paint() fills with the frame in pixels().
function frameCanvas(wasm) {
  const canvas = document.createElement("canvas");
  canvas.width = WIDTH;
  canvas.height = HEIGHT;
  const context = canvas.getContext("2d");
  const image = context.createImageData(WIDTH, HEIGHT);
  const out = new Uint32Array(image.data.buffer);
  return {
    canvas,
    paint(colours) {
      const pixels = new Uint8Array(wasm.memory.buffer, wasm.pixels(), WIDTH * HEIGHT);
      for (let k = 0; k < pixels.length; k++) out[k] = colours[pixels[k]];
      context.putImageData(image, 0, 0);
    },
  };
}

function makePicture(wasm, screen, overlay) {
  const frame = frameCanvas(wasm);
  const screenContext = screen.getContext("2d", { alpha: false });
  let colours = new Uint32Array(256);
  let scale = 1;

  // The stage's size in device pixels, and the largest whole scale of
  // 320 x 200 it holds; the canvas has exactly that many device pixels
  // and is placed on a whole device pixel.
  function fit(deviceWidth, deviceHeight) {
    const ratio = window.devicePixelRatio || 1;
    scale = Math.max(1, Math.min(Math.floor(deviceWidth / WIDTH), Math.floor(deviceHeight / HEIGHT)));
    screen.width = WIDTH * scale;
    screen.height = HEIGHT * scale;
    screen.style.width = `${(WIDTH * scale) / ratio}px`;
    screen.style.height = `${(HEIGHT * scale) / ratio}px`;
    screen.style.left = `${Math.max(0, Math.floor((deviceWidth - WIDTH * scale) / 2)) / ratio}px`;
    screen.style.top = `${Math.max(0, Math.floor((deviceHeight - HEIGHT * scale) / 2)) / ratio}px`;
    // The figures over the picture's top right corner, never in it.
    const left = Math.max(0, Math.floor((deviceWidth - WIDTH * scale) / 2));
    overlay.style.top = screen.style.top;
    overlay.style.right = `${Math.max(0, deviceWidth - left - WIDTH * scale) / ratio}px`;
    present();
  }

  function present() {
    screenContext.imageSmoothingEnabled = false;
    screenContext.drawImage(frame.canvas, 0, 0, WIDTH * scale, HEIGHT * scale);
  }

  return {
    fit,
    loadPalette() {
      colours = new Uint32Array(wasm.memory.buffer, wasm.palette(), 256).slice();
    },
    // The frame in pixels() as a PNG of 320 x 200 in its palette, saved
    // by the browser as `name`.
    save(name) {
      const still = frameCanvas(wasm);
      still.paint(colours);
      still.canvas.toBlob((blob) => {
        if (!blob) return;
        const link = document.createElement("a");
        link.href = URL.createObjectURL(blob);
        link.download = name;
        document.body.append(link);
        link.click();
        link.remove();
        setTimeout(() => URL.revokeObjectURL(link.href), 10000);
      }, "image/png");
    },
    // The frame just drawn, in the palette it was drawn for.
    show() {
      frame.paint(colours);
      present();
    },
  };
}

// The stage's size in device pixels: the browser's own count where it
// has one that agrees with the CSS size (under an emulated pixel ratio
// Chromium counts CSS pixels there), else the CSS size times the ratio.
function watchStageSize(stage, picture) {
  const observer = new ResizeObserver(([entry]) => {
    const ratio = window.devicePixelRatio || 1;
    let width = Math.round(entry.contentRect.width * ratio);
    let height = Math.round(entry.contentRect.height * ratio);
    const device = entry.devicePixelContentBoxSize?.[0];
    if (device && Math.abs(device.inlineSize - width) <= 1 && Math.abs(device.blockSize - height) <= 1) {
      width = device.inlineSize;
      height = device.blockSize;
    }
    picture.fit(width, height);
  });
  const observe = () => {
    try {
      observer.observe(stage, { box: "device-pixel-content-box" });
    } catch {
      observer.observe(stage);
    }
  };
  observe();
  // A new pixel ratio (the window moved to another display, the page
  // zoomed) leaves some browsers' CSS size as it was: fit again.
  const watchRatio = () => {
    matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener("change", () => {
      observer.unobserve(stage);
      observe();
      watchRatio();
    }, { once: true });
  };
  watchRatio();
}

// ---- The keys: the keyboard's and the buttons'.  A key counts as down at
// a poll if it is held then or was pressed since the last poll, so a tap
// shorter than a frame still acts once.

function makeKeys(wasm, stage) {
  // Word k holds the codes of key bit k: one, or two with a comma.
  const bits = new Map(cString(wasm, wasm.key_codes()).split(" ")
    .flatMap((codes, k) => codes.split(",").map((code) => [code, 1 << k])));
  let held = 0;
  let pressed = 0;

  const down = (bit) => {
    held |= bit;
    pressed |= bit;
  };
  const up = (bit) => {
    held &= ~bit;
  };

  stage.addEventListener("keydown", (event) => {
    const bit = bits.get(event.code);
    if (!bit) return;
    event.preventDefault();
    if (!event.repeat) down(bit);
  });
  stage.addEventListener("keyup", (event) => {
    const bit = bits.get(event.code);
    if (!bit) return;
    event.preventDefault();
    up(bit);
  });
  // A key released while the page had no focus would stay down.
  stage.addEventListener("blur", () => {
    held = 0;
  });

  for (const button of document.querySelectorAll("button[data-key]")) {
    const bit = bits.get(button.dataset.key);
    button.addEventListener("pointerdown", (event) => {
      event.preventDefault();  // the stage keeps the focus
      button.setPointerCapture(event.pointerId);
      down(bit);
    });
    for (const type of ["pointerup", "pointercancel", "lostpointercapture"])
      button.addEventListener(type, () => up(bit));
    // Enter or Space on a focused button is one press.
    button.addEventListener("click", (event) => {
      if (event.detail === 0) {
        down(bit);
        up(bit);
      }
    });
  }

  return {
    bit: (code) => bits.get(code),
    poll() {
      const mask = held | pressed;
      pressed = 0;
      return mask;
    },
    clear() {
      held = pressed = 0;
    },
  };
}

// ---- The paced demo.

function runDemo(wasm, page, picture, keys) {
  let schedule;
  let runStart;
  let running = false;

  function showTitle() {
    document.title = cString(wasm, wasm.title());
  }

  function showView() {
    page.viewButton.firstChild.textContent = `View: ${VIEW_NAMES[wasm.view()]} `;
  }

  // The rate the picture is shown at, over the last second.
  let showings = [];
  function showRate(now) {
    showings.push(now);
    while (showings[0] <= now - 1000) showings.shift();
    return now - runStart >= 1000 ? showings.length : (showings.length * 1000) / Math.max(now - runStart, 1);
  }

  // The canvas says which frame it shows, counted from 0, and whether the
  // demo is paused; the figures, while F6 has them on, say what it is.
  function show() {
    picture.show();
    page.screen.dataset.frame = wasm.shown();
    page.screen.dataset.paused = wasm.paused() ? "yes" : "no";
    const rate = showRate(performance.now());
    page.figures.textContent = cString(wasm, wasm.figures(rate)).trimEnd();
  }

  const F12 = keys.bit("F12");
  let before = 0;

  function start() {
    wasm.start();
    delete page.screen.dataset.frame;
    page.figures.textContent = "";
    showings = [];
    before = 0;
    picture.loadPalette();
    showTitle();
    showView();
    keys.clear();
    page.ended.hidden = true;
    page.summary.textContent = "";
    document.documentElement.dataset.state = "running";
    page.stage.focus();
    runStart = performance.now();
    schedule = startSchedule(runStart);
    running = true;
    requestAnimationFrame(step);
  }

  function end() {
    running = false;
    const seconds = (performance.now() - runStart) / 1000;
    page.summary.textContent = cString(wasm, wasm.summary(wasm.frames(), seconds));
    page.ended.hidden = false;
    document.documentElement.dataset.state = "ended";
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    page.again.focus();
  }

  // Native order, frame by frame: show the frame drawn, then apply the
  // keys found down, which draw the next one (paused, the same frame is
  // shown again at the same 70 a second).  Of the frames due only the
  // newest is shown; if drawing them takes longer than a frame lasts, the
  // rest wait for the next animation frame, and the schedule starts again
  // if they pile up.
  function step(now) {
    if (!running) return;
    const due = framesDue(schedule, now);
    for (let k = 0; k < due; k++) {
      const newest = k === due - 1 || performance.now() - now > FRAME_MS;
      if (newest) show();
      schedule.frame++;
      const mask = keys.poll();
      // F12 saves the frame shown, before the keys draw another.
      if (mask & F12 & ~before) picture.save(`raylattice-${wasm.shown()}.png`);
      before = mask;
      const changes = wasm.controls(mask, performance.now());
      if (changes & PALETTE_CHANGED) {
        picture.loadPalette();
        showView();
      }
      if (changes & TITLE_CHANGED) showTitle();
      if (changes & RUN_ENDS) {
        if (!newest) show();
        end();
        return;
      }
      if (newest) break;
    }
    requestAnimationFrame(step);
  }

  page.again.addEventListener("click", start);
  start();
}

// ---- The test mode.

function writeArguments(wasm, pairs) {
  const bytes = new TextEncoder().encode(pairs.map(([name, value]) => `${name}\0${value}\0`).join(""));
  if (bytes.length > wasm.test_arguments_size()) return false;
  new Uint8Array(wasm.memory.buffer, wasm.test_arguments(), bytes.length).set(bytes);
  return true;
}

function badParameters(page, why) {
  page.message.textContent = `Test mode: ${why}. Nothing was run.`;
  document.documentElement.dataset.state = "error";
}

// The frames one after the other, unpaced, in slices of about 50 ms so the
// page stays alive.  Each slice runs batches of frames, timed whole, and
// hashes a batch's kept frames after it: the seconds of the summary are
// those of the frames' own work, without the hashing.
function runTest(wasm, page, picture, query) {
  document.documentElement.classList.add("test-mode");
  const pairs = [...query];
  if (pairs.some(([name, value]) => name.includes("\0") || value.includes("\0")))
    return badParameters(page, "a parameter holds a NUL character");
  if (!writeArguments(wasm, pairs)) return badParameters(page, "the parameters are too long");
  if (!wasm.test_begin(pairs.length)) return badParameters(page, cString(wasm, wasm.test_error()));
  picture.loadPalette();
  document.title = cString(wasm, wasm.title());
  document.documentElement.dataset.state = "running";

  const frames = wasm.test_frames();
  const batch = wasm.test_batch_frames();
  const kept = new Int32Array(batch);
  const lines = [];
  let frame = 0;
  let work = 0;
  function slice() {
    const sliceStart = performance.now();
    while (frame < frames && performance.now() - sliceStart < 50) {
      const end = Math.min(frames, frame + batch);
      let keeping = 0;
      const before = performance.now();
      for (; frame < end; frame++) if (wasm.test_frame(frame)) kept[keeping++] = frame;
      work += performance.now() - before;
      for (let k = 0; k < keeping; k++) lines.push(`${kept[k]} ${cString(wasm, wasm.frame_hash(kept[k]))}`);
    }
    page.message.textContent = frame < frames ? `Test mode: frame ${frame} of ${frames}` : "";
    if (frame < frames) {
      setTimeout(slice, 0);
      return;
    }
    wasm.test_show(frames - 1);
    picture.show();
    page.screen.dataset.frame = frames - 1;
    page.hashes.textContent = lines.join("\n") + "\n";
    page.summary.textContent = cString(wasm, wasm.summary(frames, work / 1000));
    page.ended.hidden = false;
    document.documentElement.dataset.state = "ended";
  }
  slice();
}

// ---- The page.

// The keys' labels and actions, from the core's key table.
function showLegend(wasm) {
  const legend = document.getElementById("legend");
  for (const line of cString(wasm, wasm.key_legend()).trimEnd().split("\n")) {
    const [label, action] = line.split("\t");
    const term = document.createElement("dt");
    term.textContent = label;
    const description = document.createElement("dd");
    description.textContent = action;
    legend.append(term, description);
  }
}

function fail(page, why) {
  page.message.textContent = why;
  document.documentElement.dataset.state = "error";
}

function setUpFullscreen(page) {
  if (!document.fullscreenEnabled) {
    page.fullscreen.hidden = true;
    return;
  }
  // Pressed, it leaves the focus and so the keys with the stage.
  page.fullscreen.addEventListener("pointerdown", (event) => event.preventDefault());
  page.fullscreen.addEventListener("click", () => {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else page.stage.requestFullscreen().catch(() => {});
    page.stage.focus();
  });
}

function setUpHint(page) {
  const update = () => {
    page.hint.textContent = document.activeElement === page.stage ? "" : "Click the picture to use the keys.";
  };
  page.stage.addEventListener("focus", update);
  page.stage.addEventListener("blur", update);
  update();
}

async function main() {
  const byId = (id) => document.getElementById(id);
  const page = {
    stage: byId("stage"),
    screen: byId("screen"),
    message: byId("message"),
    ended: byId("ended"),
    summary: byId("summary"),
    again: byId("again"),
    hashes: byId("hashes"),
    hint: byId("hint"),
    fullscreen: byId("fullscreen"),
    viewButton: byId("view-button"),
    figures: byId("figures"),
  };
  if (typeof WebAssembly !== "object") {
    fail(page, "This browser has no WebAssembly, which the demo needs: try a current Firefox, Chrome or Safari.");
    return;
  }
  let wasm;
  try {
    wasm = await loadModule(new URL("raylattice.wasm", import.meta.url));
  } catch (error) {
    fail(page, `The demo could not be loaded: ${error.message}`);
    return;
  }
  // A trap in the module (a failed allocation, say) ends the run where
  // the page can tell.
  window.addEventListener("error", (event) => fail(page, `The demo stopped: ${event.message}`));
  showLegend(wasm);
  const picture = makePicture(wasm, page.screen, page.figures);
  watchStageSize(page.stage, picture);
  const query = new URLSearchParams(location.search);
  try {
    if ([...query].length) {
      runTest(wasm, page, picture, query);
    } else {
      setUpFullscreen(page);
      setUpHint(page);
      runDemo(wasm, page, picture, makeKeys(wasm, page.stage));
    }
  } catch (error) {
    fail(page, `The demo stopped: ${error.message}`);
  }
}

if (globalThis.document) main();
