// The page's frame schedule under simulated displays: 70 frames a second
// whatever the display's rate, no drift over a long run, and after a
// hidden tab or a stall one frame and a fresh schedule, never a burst.
import assert from "node:assert/strict";
import { join } from "node:path";
import { test } from "node:test";
import { pathToFileURL } from "node:url";

import { setting } from "./harness.mjs";

const { FPS, MOST_FRAMES_DUE, framesDue, frameDeadline, startSchedule } = await import(
  pathToFileURL(join(setting("WEB_SITE"), "raylattice.js")).href
);

// Animation frames at `hz` from time 0 for `seconds`, the page drawing the
// frames due at each as its step does; returns the frames drawn at each.
function run(hz, seconds, schedule = startSchedule(0)) {
  const drawn = [];
  for (let k = 0; k * 1000 / hz <= seconds * 1000; k++) {
    const due = framesDue(schedule, (k * 1000) / hz);
    schedule.frame += due;
    drawn.push(due);
  }
  return { drawn, schedule };
}

const sum = (counts) => counts.reduce((a, b) => a + b, 0);
const most = (counts) => counts.reduce((a, b) => Math.max(a, b), 0);

test("70 frames a second at any display rate, without drift", () => {
  for (const hz of [24, 30, 50, 60, 75, 120, 144, 240]) {
    // An hour: frame k is due at k / 70 s from the start, so exactly
    // 70 * 3600 + 1 frames (frame 0 at time 0) are due by the end.
    const { drawn, schedule } = run(hz, 3600);
    assert.equal(sum(drawn), FPS * 3600 + 1, `${hz} Hz`);
    assert.equal(schedule.start, 0, `${hz} Hz: the schedule never started again`);
    // Never more frames at once than the display's period holds.
    assert.ok(most(drawn) <= Math.ceil(FPS / hz) + 1, `${hz} Hz: ${most(drawn)} at once`);
    if (hz >= FPS) assert.ok(most(drawn) <= 1, `${hz} Hz shows every frame`);
  }
});

test("each deadline is reckoned from the start", () => {
  const schedule = startSchedule(1000);
  assert.equal(frameDeadline(schedule, 0), 1000);
  assert.equal(frameDeadline(schedule, 70), 2000);
  assert.equal(frameDeadline(schedule, 70 * 86400), 1000 + 86400 * 1000);
});

test("after a hidden tab or a stall, one frame and a fresh schedule", () => {
  for (const gap of [MOST_FRAMES_DUE * 1000 / FPS + 1, 250, 5000, 3600 * 1000]) {
    const schedule = startSchedule(0);
    schedule.frame += framesDue(schedule, 0);
    const at = 20 + gap;
    assert.equal(framesDue(schedule, at), 1, `a gap of ${gap} ms`);
    assert.equal(schedule.start, at);
    schedule.frame += 1;
    // From there on 70 a second again, from the new start.
    assert.equal(framesDue(schedule, at + 1000 / FPS - 0.01), 0);
    assert.equal(framesDue(schedule, at + 1000 / FPS), 1);
  }
});

test("a short hitch catches up without starting again", () => {
  const schedule = startSchedule(0);
  schedule.frame += framesDue(schedule, 0);
  // Frames 1 to MOST_FRAMES_DUE are due after this wait: all are drawn,
  // the newest shown, and the schedule keeps its start.
  const at = frameDeadline(schedule, MOST_FRAMES_DUE);
  assert.equal(framesDue(schedule, at), MOST_FRAMES_DUE);
  assert.equal(schedule.start, 0);
});
