// How long each scene takes in the browser against its nominal length (the same intro on the
// virtual host), how soon the page plays, how long the page waited for an animation
// frame, what the page's thread and every thread of the browser spend while the intro plays and
// while it pauses, how many pictures the worker puts on the canvas meanwhile, and how large the
// page's files and the rest of the site are, uncompressed and gzipped.
//   node scene_bench.mjs [--site DIR] [--reference PATH] [--runs N] [--size 1000x700] [--load N]
//                        [--server plain|isolated] [--cpu-seconds S] [--look crt|sharp]
// The page runs with ?bench=1, which logs each scene's end, and in the look asked for (crt,
// the page's own choice, by default); the ratio is wall time / nominal.
// --load N keeps N other processes spinning on the processor meanwhile. --server plain (the
// default) serves the folder with Python's http.server, which sends no special headers;
// isolated with tools/serve-web.py --isolated. The processor's share is Chromium's own
// TaskDuration (the renderer's main thread) and beside it that of every process of the browser
// together (from /proc: the page's worker, the compositors, the browser's own process and the
// rest), over the whole play with the controls shown (from 7 s to 3 s before the end, read in
// stretches of S seconds, the busiest of which is given too), then over S seconds of a pause.
import { execFileSync, spawn } from "node:child_process";
import { readdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { gzipSync } from "node:zlib";

import {
  launchChromium,
  options,
  SKIPPED,
  sourceRoot,
  startServer,
  whatIsMissing,
} from "./browser.mjs";

const TARGET = [0.99, 1.01];
const opts = options({
  site: path.join(sourceRoot, "build", "web", "site"),
  reference: path.join(sourceRoot, "build", "release", "tests", "reference", "vemu_reference"),
  runs: "1",
  size: "1000x700",
  load: "0",
  server: "plain",
  "cpu-seconds": "10",
  look: "crt",
});
const query = `?bench=1&look=${encodeURIComponent(opts.look)}`;
const [viewportWidth, viewportHeight] = opts.size.split("x").map(Number);

// Scene name -> nominal seconds, in the order the scenes play.
function nominalDurations() {
  const lines = execFileSync(opts.reference, ["scenes"], { encoding: "utf8" }).trim().split("\n");
  const durations = new Map();
  let previous = 0;
  for (const line of lines) {
    const [name, seconds] = line.split(" ");
    durations.set(name, Number(seconds) - previous);
    previous = Number(seconds);
  }
  return durations;
}

async function playOnce(browser, url) {
  const page = await browser.newPage({ viewport: { width: viewportWidth, height: viewportHeight } });
  try {
    await page.goto(`${url}${query}`);
    await page.waitForSelector("#status[data-state=ended], #status[data-state=error]", {
      timeout: 180_000,
    });
    return await page.evaluate(async () => ({
      scenes: window.vemuPage.scenes,
      longestFrameWait: await window.vemuPage.longestFrameWait(),
      playingAt: window.vemuPage.playingAt,
    }));
  } finally {
    await page.close();
  }
}

// The processor time, in seconds, that each thread of the browser's processes (this process's
// descendants named after Chromium) has spent so far, as /proc counts it: a map from "pid/tid"
// to { name: "process: thread", seconds }.
const TICKS_PER_SECOND = Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }));
function statOf(file) {
  const stat = readFileSync(file, "utf8");
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  return {
    name: stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")")),
    parent: Number(fields[1]),
    ticks: Number(fields[11]) + Number(fields[12]),
  };
}
// A thread's time on the processor: to the nanosecond from the scheduler's statistics where the
// kernel keeps them, else in clock ticks.
function runSeconds(pid, tid, ticks) {
  try {
    return Number(readFileSync(`/proc/${pid}/task/${tid}/schedstat`, "utf8").split(" ")[0]) / 1e9;
  } catch {
    return ticks / TICKS_PER_SECOND;
  }
}
function browserThreads() {
  const procs = new Map(); // pid -> { parent, name }
  for (const pid of readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
    try {
      procs.set(Number(pid), statOf(`/proc/${pid}/stat`));
    } catch {
      // gone meanwhile
    }
  }
  const under = (pid) => {
    for (let p = procs.get(pid); p; p = procs.get(p.parent)) if (p.parent === process.pid) return true;
    return false;
  };
  const threads = new Map();
  for (const [pid, p] of procs) {
    if (!/chrom|headless/i.test(p.name) || !under(pid)) continue;
    // A renderer or GPU process names itself only on its command line.
    let kind = p.name;
    try {
      const type = /--type=([\w-]+)/.exec(readFileSync(`/proc/${pid}/cmdline`, "utf8"));
      kind = type ? type[1] : "browser";
    } catch {
      // gone meanwhile
    }
    let tasks = [];
    try {
      tasks = readdirSync(`/proc/${pid}/task`);
    } catch {
      continue;
    }
    for (const tid of tasks) {
      try {
        const t = statOf(`/proc/${pid}/task/${tid}/stat`);
        threads.set(`${pid}/${tid}`, { name: `${kind}: ${t.name}`, seconds: runSeconds(pid, tid, t.ticks) });
      } catch {
        // gone meanwhile
      }
    }
  }
  return threads;
}

// What each kind of thread spent between two readings of browserThreads, in seconds, most first.
function threadsSpent(before, after) {
  const spent = new Map();
  for (const [id, t] of after) {
    const was = before.get(id)?.seconds ?? 0;
    spent.set(t.name, (spent.get(t.name) ?? 0) + t.seconds - was);
  }
  return [...spent].filter(([, s]) => s > 0).sort((a, b) => b[1] - a[1]);
}

// The share of one core that the page's main thread, and all of the browser, spend while the
// intro plays, from past its calibration to shortly before its end (`playSeconds`), read in
// stretches of `seconds`, and then over `seconds` of a pause begun there: the whole play's and
// its busiest stretch's (the scenes draw from 9 to 40 pictures a second).
async function processorShare(browser, url, seconds, playSeconds) {
  const page = await browser.newPage({ viewport: { width: viewportWidth, height: viewportHeight } });
  try {
    const session = await page.context().newCDPSession(page);
    await session.send("Performance.enable");
    const taskSeconds = async () =>
      (await session.send("Performance.getMetrics")).metrics.find((m) => m.name === "TaskDuration").value;
    const drawn = () => page.evaluate(() => document.getElementById("video").call("picturesDrawn"));
    const reading = async () => ({ task: await taskSeconds(), pictures: await drawn(), threads: browserThreads(), wall: Date.now() });
    const between = (from, to) => {
      const elapsed = (to.wall - from.wall) / 1000;
      const spent = threadsSpent(from.threads, to.threads);
      return {
        seconds: elapsed,
        main: (to.task - from.task) / elapsed,
        all: spent.reduce((sum, [, s]) => sum + s, 0) / elapsed,
        threads: spent.map(([name, s]) => [name, s / elapsed]),
        pictures: (to.pictures - from.pictures) / elapsed,
      };
    };
    await page.goto(`${url}${query}`);
    await page.waitForSelector("#status[data-state=playing]");
    const playingSince = Date.now();
    // The controls stay shown, as while someone uses them.
    await page.evaluate(() => {
      const screen = document.getElementById("screen");
      screen.setAttribute("autohide", "-1");
      screen.removeAttribute("userinactive");
    });
    await page.waitForTimeout(7000); // past the calibration and into the scenes
    const readings = [await reading()];
    while ((Date.now() - playingSince) / 1000 + seconds <= playSeconds) {
      await page.waitForTimeout(seconds * 1000);
      readings.push(await reading());
    }
    const stretches = readings.slice(1).map((r, i) => ({ from: (readings[i].wall - playingSince) / 1000, ...between(readings[i], r) }));
    const busiest = stretches.reduce((a, b) => (b.all > a.all ? b : a));
    const playing = between(readings[0], readings.at(-1));
    await page.keyboard.press("p");
    await page.waitForSelector("#status[data-state=paused]");
    const pausedAt = await reading();
    await page.waitForTimeout(seconds * 1000);
    const paused = between(pausedAt, await reading());
    return { playing, busiest, paused };
  } finally {
    await page.close();
  }
}

// Every file of the site (files.json lists them), uncompressed and gzipped at level 9: first the
// page's (what a visit loads and its service worker keeps: files.json's "page", with the worker
// and the list it reads), then the rest (what only other sites and an installing browser fetch).
function printBundle() {
  const { files, page } = JSON.parse(readFileSync(path.join(opts.site, "files.json"), "utf8"));
  const pages = [...page, "sw.js", "files.json"];
  const groups = [
    ["the page's files", pages],
    ["the rest", files.filter((name) => !pages.includes(name))],
  ];
  for (const [title, names] of groups) {
    console.log(`${title}:`);
    let total = 0;
    let gzipped = 0;
    for (const file of names) {
      const bytes = readFileSync(path.join(opts.site, file));
      const packed = gzipSync(bytes, { level: 9 }).length;
      total += bytes.length;
      gzipped += packed;
      console.log(`  ${file.padEnd(24)} ${String(bytes.length).padStart(8)} bytes, ${String(packed).padStart(8)} gzipped`);
    }
    console.log(`  ${title}, ${names.length}: ${(total / 1024).toFixed(1)} KiB, ${(gzipped / 1024).toFixed(1)} KiB gzipped`);
  }
}

const missing = await whatIsMissing(opts.site);
if (missing) {
  console.log(`skipped: ${missing}`);
  process.exit(SKIPPED);
}
const nominal = nominalDurations();
const whole = [...nominal.values()].reduce((a, b) => a + b, 0);
const runs = Number(opts.runs);
const load = Array.from({ length: Number(opts.load) }, () =>
  spawn(process.execPath, ["-e", "for (;;) {}"], { stdio: "ignore" }),
);
// Each run in a browser of its own, as a first visit: nothing compiled or cached yet.
const server = await startServer(opts.site, opts.server);
const measured = []; // per run: name -> seconds
const gaps = [];
const starts = [];
let share = null;
try {
  for (let run = 0; run < runs; ++run) {
    const browser = await launchChromium();
    try {
      const { scenes, longestFrameWait, playingAt } = await playOnce(browser, server.url);
      starts.push(playingAt);
      measured.push(new Map(scenes.map((s) => [s.name, s.duration])));
      gaps.push(longestFrameWait);
    } finally {
      await browser.close();
    }
    console.log(`run ${run + 1} done`);
  }
  if (Number(opts["cpu-seconds"]) > 0) {
    const browser = await launchChromium();
    try {
      share = await processorShare(browser, server.url, Number(opts["cpu-seconds"]), whole - 3);
    } finally {
      await browser.close();
    }
  }
} finally {
  server.stop();
  for (const child of load) child.kill("SIGKILL");
}
console.log(`server: ${opts.server}; load: ${load.length} spinning processes; look: ${opts.look}`);

const header = ["scene".padEnd(26), "nominal s".padStart(10)];
for (let run = 0; run < runs; ++run) header.push(`run ${run + 1} s`.padStart(10), "ratio".padStart(7));
console.log(header.join(" "));
let outside = 0;
const totals = new Array(runs).fill(0);
for (const [name, seconds] of nominal) {
  const row = [name.padEnd(26), seconds.toFixed(3).padStart(10)];
  measured.forEach((m, run) => {
    const wall = m.get(name);
    const ratio = wall / seconds;
    if (!(ratio >= TARGET[0] && ratio <= TARGET[1])) ++outside;
    totals[run] += wall;
    row.push(wall.toFixed(3).padStart(10), ratio.toFixed(4).padStart(7));
  });
  console.log(row.join(" "));
}
const totalRow = ["whole intro".padEnd(26), whole.toFixed(3).padStart(10)];
totals.forEach((t) => totalRow.push(t.toFixed(3).padStart(10), (t / whole).toFixed(4).padStart(7)));
console.log(totalRow.join(" "));
console.log(`${outside} of ${nominal.size * runs} scene times outside ${TARGET[0]}-${TARGET[1]}`);
console.log(`playing after: ${starts.map((t) => `${t.toFixed(0)} ms`).join(", ")} from the navigation's start`);
console.log(`longest wait for an animation frame asked for: ${gaps.map((g) => `${g.toFixed(1)} ms`).join(", ")}`);
if (share) {
  const percent = (x) => `${(x * 100).toFixed(2)} % of a core`;
  const { playing, busiest, paused } = share;
  const rate = (x) => `${x.toFixed(1)} a second`;
  const stretch = `the busiest ${busiest.seconds.toFixed(0)} s (from ${busiest.from.toFixed(0)} s)`;
  console.log(`playing, ${playing.seconds.toFixed(0)} s from 7 s on, in stretches of ${opts["cpu-seconds"]} s; paused, ${paused.seconds.toFixed(0)} s:`);
  console.log(`page's main thread: ${percent(playing.main)} playing (${stretch}: ${percent(busiest.main)}), ${percent(paused.main)} paused`);
  console.log(`all of the browser: ${percent(playing.all)} playing (${stretch}: ${percent(busiest.all)}), ${percent(paused.all)} paused`);
  console.log(`pictures put on the canvas: ${rate(playing.pictures)} playing (${stretch}: ${rate(busiest.pictures)}), ${rate(paused.pictures)} paused`);
  for (const [when, { threads }] of Object.entries({ playing, [stretch]: busiest, paused })) {
    console.log(`the browser's threads ${when} (/proc), those over 0.1 % of a core:`);
    for (const [name, x] of threads.filter(([, x]) => x > 0.001)) console.log(`  ${name.padEnd(40)} ${percent(x)}`);
  }
}
printBundle();
