// The browser version in headless Chromium, end to end, served twice at the same time: by a
// plain static server that sends no special headers (Python's http.server) and by
// tools/serve-web.py --isolated, which makes the page cross-origin isolated. Each time: the text
// screen while the intro calibrates, the equipment notice read back from the canvas against the
// real font, pausing and resuming from the keyboard and by hiding the tab with period time
// standing still, the screenshot the page downloads against the virtual host's picture of the
// same period time, the end with status 0, playing again, fullscreen, and a fatal error's
// message; going to moments (#t=, the timeline, the end's card) and the page embedded in
// another origin's. On the plain server also: the media element, the address, a phone by touch
// (its one row and its menu), a desktop by the keyboard alone and the pointer alone, the layout
// at four sizes, the keys, axe, the words on the screen, the element alone, and the poster and
// the duration before a play.
//
//   node page_test.mjs --site DIR --reference PATH
//
// Exits 0 when every check passes, 1 on a failure and 77 (skipped) when the web build,
// Chromium or playwright-core is missing.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { inflateSync } from "node:zlib";

import {
  launchChromium,
  options,
  SKIPPED,
  sourceRoot,
  startServer,
  whatIsMissing,
} from "./browser.mjs";
import { parseWebVtt } from "../../web/webvtt.js";

const NOTICE = " ** EGUIBMENT USED: 286 10 MHZ - EGA **";
const WIDTH = 320;
const HEIGHT = 200;
const VIEWPORT = { width: 1000, height: 800 }; // room for the crt look's 600 rows
const END_TIMEOUT_MS = 150_000; // the intro lasts about 70 s
const BLACK = [0, 0, 0];
const WHITE = [255, 255, 255]; // colour 15
const LIGHT_GREY = [170, 170, 170]; // colour 7, the text cursor
// Smooth scaling may shade a sampled pixel centre slightly.
const TOLERANCE = 24;
// The 16 colours, as the screenshot's palette must have them.
const PALETTE = [
  [0, 0, 0], [0, 0, 170], [0, 170, 0], [0, 170, 170], [170, 0, 0], [170, 0, 170], [170, 85, 0],
  [170, 170, 170], [85, 85, 85], [85, 85, 255], [85, 255, 85], [85, 255, 255], [255, 85, 85],
  [255, 85, 255], [255, 255, 85], [255, 255, 255],
];

const opts = options({
  site: path.join(sourceRoot, "build", "web", "site"),
  reference: path.join(sourceRoot, "build", "release", "tests", "reference", "vemu_reference"),
  only: "", // the cases to run, by name, comma-separated; all when empty
});

let passed = 0;
let failed = 0;
// The checks of the page from one server, their lines marked with its kind.
function checker(kind) {
  return (condition, what) => {
    console.log(`${condition ? "ok  " : "FAIL"} [${kind}] ${what}`);
    if (condition) ++passed;
    else ++failed;
    return condition;
  };
}

// --- the canvas as a picture ---------------------------------------------------------------------

// Waits until `predicate` in the page (or frame), which may give a promise, gives something
// true, checking every 50 ms; says whether it did within `timeout` ms.
async function waitUntil(target, predicate, arg, timeout) {
  for (const end = Date.now() + timeout; Date.now() < end; ) {
    if (await target.evaluate(predicate, arg)) return true;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return false;
}

// The canvas's pixels, read back from the page's player that draws them, and the moment of the
// blink they show.
async function readCanvas(page) {
  const { width, height, base64, shownAt } = await page.evaluate(async () => {
    const { width, height, pixels, shownAt } = await window.vemuPage.readCanvas();
    let binary = "";
    for (let i = 0; i < pixels.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, pixels.subarray(i, i + 0x8000));
    }
    return { width, height, base64: btoa(binary), shownAt };
  });
  const data = Buffer.from(base64, "base64");
  return {
    width,
    height,
    shownAt,
    at: (x, y) => {
      const i = (y * width + x) * 4;
      return [data[i], data[i + 1], data[i + 2]];
    },
  };
}

const near = (a, b) => a.every((v, i) => Math.abs(v - b[i]) <= TOLERANCE);
const name = (c) => `(${c.join(", ")})`;

// The 4:3 rectangle the picture fills, centred: worked out here, not taken from the page, by the
// rule the window's tests follow (tests/support/harness/pictures.py, picture_rect).
function pictureRect(width, height) {
  const w = Math.min(width, Math.floor((height * 4) / 3));
  const h = Math.floor((w * 3) / 4);
  return { x: Math.floor((width - w) / 2), y: Math.floor((height - h) / 2), w, h };
}

// Where the page shows the picture in either look: the crt look's rectangle, a whole number of
// rows a line, where it fits; as large as fits where it does not.
function shownRect(width, height) {
  const crt = crtRect(width, height);
  return crt.h >= 3 * HEIGHT ? crt : pictureRect(width, height);
}

// The 320 x 200 picture, read at the centre of each logical pixel.
function logicalPixels(picture) {
  const r = shownRect(picture.width, picture.height);
  const rows = [];
  for (let y = 0; y < HEIGHT; ++y) {
    const row = [];
    for (let x = 0; x < WIDTH; ++x) {
      row.push(
        picture.at(r.x + Math.floor(((x + 0.5) * r.w) / WIDTH), r.y + Math.floor(((y + 0.5) * r.h) / HEIGHT)),
      );
    }
    rows.push(row);
  }
  return rows;
}

// The notice as the console draws it with the real font: 8 rows of white and black.
function expectedNotice() {
  const rows = execFileSync(opts.reference, ["text", NOTICE], { encoding: "utf8" }).trim().split("\n");
  return rows.map((row) => [...row].map((bit) => (bit === "#" ? WHITE : BLACK)));
}

function checkNotice(check, picture, where) {
  const pixels = logicalPixels(picture);
  const expected = expectedNotice();
  const wrong = [];
  expected.forEach((row, y) =>
    row.forEach((want, x) => {
      if (!near(pixels[y][x], want)) wrong.push(`(${x}, ${y}) ${name(pixels[y][x])}, expected ${name(want)}`);
    }),
  );
  check(
    wrong.length === 0,
    `${where}: text row 1 shows the notice in colour 15 on black` +
      (wrong.length ? `; ${wrong.length} pixels differ: ${wrong.slice(0, 5).join("; ")}` : ""),
  );
  const stray = [];
  for (let y = 0; y < HEIGHT; ++y) {
    for (let x = y < 8 ? NOTICE.length * 8 : 0; x < WIDTH; ++x) {
      if (!near(pixels[y][x], BLACK)) stray.push(`(${x}, ${y}) ${name(pixels[y][x])}`);
    }
  }
  check(stray.length === 0, `${where}: the rest of the picture is black` + (stray.length ? `; not at ${stray.slice(0, 5).join("; ")}` : ""));
}

function checkBorderBlack(check, picture, where) {
  const r = shownRect(picture.width, picture.height);
  const stray = [];
  for (let y = 0; y < picture.height; y += 3) {
    for (let x = 0; x < picture.width; x += 3) {
      const inside = x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
      if (!inside && !near(picture.at(x, y), BLACK)) stray.push(`(${x}, ${y})`);
    }
  }
  check(stray.length === 0, `${where}: the border around the 4:3 picture is black` + (stray.length ? `; not at ${stray.slice(0, 5).join(" ")}` : ""));
}

// "on" or "off" for the text screen's cursor when the canvas shows the text screen (black but
// for an underline in the top left cell of 80 x 25 cells of 8 x 14 scan lines), otherwise
// "graphics at (x, y)" for the first pixel that belongs to neither.
function textScreenState(picture) {
  const r = shownRect(picture.width, picture.height);
  const line = r.h / 350;
  const inCursor = (x, y) => x <= r.x + r.w / 80 + 1 && y >= r.y + 10 * line && y <= r.y + 14 * line + 1;
  for (let y = 0; y < picture.height; ++y) {
    for (let x = 0; x < picture.width; ++x) {
      const c = picture.at(x, y);
      if (near(c, BLACK)) continue;
      if (!(inCursor(x, y) && x >= r.x && y >= r.y)) return `graphics at (${x}, ${y}) ${name(c)}`;
    }
  }
  const { x, y } = cursorPoint(picture.width, picture.height);
  return near(picture.at(x, y), LIGHT_GREY) ? "on" : "off";
}

// The middle of the cursor's underline on a canvas of this size.
function cursorPoint(width, height) {
  const r = shownRect(width, height);
  return { x: r.x + Math.floor(r.w / 160), y: Math.floor(r.y + (12 * r.h) / 350) };
}

// Whether the cursor should show at `ms` since the page first showed the picture: on for the
// first quarter of a second of each half second; null within a millisecond of a change, where
// rounding may fall either way.
function cursorDue(ms) {
  const phase = ms % 500;
  if (Math.min(Math.abs(phase), Math.abs(phase - 250), Math.abs(phase - 500)) < 1) return null;
  return phase < 250 ? "on" : "off";
}

// Waits until the canvas shows the cursor on or off, checking it at every animation frame of
// the page.
async function waitForCursor(page, want, timeout) {
  // The canvas's size only: its pixels stay in the page.
  const { width, height } = await page.evaluate(async () => {
    const { width, height } = await window.vemuPage.readCanvas();
    return { width, height };
  });
  return page.evaluate(
    async ({ x, y, want, grey, tolerance, timeout }) => {
      for (const end = performance.now() + timeout; performance.now() < end; ) {
        const rgb = await window.vemuPage.canvasPixel(x, y);
        const on = rgb.every((v, i) => Math.abs(v - grey[i]) <= tolerance);
        if (on === (want === "on")) return true;
        await new Promise((resolve) => requestAnimationFrame(resolve));
      }
      return false;
    },
    { ...cursorPoint(width, height), want, grey: LIGHT_GREY, tolerance: TOLERANCE, timeout },
  );
}

// --- the screenshot ------------------------------------------------------------------------------

// A PNG's header, palette and pixels (8 bits or fewer, palette, no interlace, filter none as the
// page writes it), the chunks' checksums checked.
function readPng(bytes) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (data) => {
    let c = 0xffffffff;
    for (const b of data) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const png = { chunks: [], crcOk: true, idat: [] };
  for (let at = 8; at < bytes.length; ) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString("latin1", at + 4, at + 8);
    const data = bytes.subarray(at + 8, at + 8 + length);
    if (crc(bytes.subarray(at + 4, at + 8 + length)) !== bytes.readUInt32BE(at + 8 + length)) png.crcOk = false;
    png.chunks.push(type);
    if (type === "IHDR") {
      Object.assign(png, {
        width: data.readUInt32BE(0),
        height: data.readUInt32BE(4),
        depth: data[8],
        colorType: data[9],
        interlace: data[12],
      });
    } else if (type === "PLTE") {
      png.palette = Array.from({ length: length / 3 }, (_, i) => [...data.subarray(i * 3, i * 3 + 3)]);
    } else if (type === "IDAT") {
      png.idat.push(data);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(png.idat));
  const stride = 1 + Math.ceil((png.width * png.depth) / 8);
  const perByte = 8 / png.depth;
  png.filtersNone = true;
  png.at = (x, y) => {
    const byte = raw[y * stride + 1 + Math.floor(x / perByte)];
    const shift = 8 - png.depth * ((x % perByte) + 1);
    return (byte >> shift) & ((1 << png.depth) - 1);
  };
  for (let y = 0; y < png.height; ++y) if (raw[y * stride] !== 0) png.filtersNone = false;
  png.rawLength = raw.length;
  png.stride = stride;
  return png;
}

// The virtual host's picture once the intro has reached `nanoseconds` of period time.
function referencePicture(nanoseconds) {
  const rows = execFileSync(opts.reference, ["picture", String(nanoseconds)], { encoding: "utf8" }).trim().split("\n");
  return rows.map((row) => [...row].map((digit) => parseInt(digit, 16)));
}

// Where the crt look puts the picture on a canvas: 4:3, centred, a whole number of rows a line.
function crtRect(width, height) {
  const whole = pictureRect(width, height);
  const h = Math.floor(whole.h / HEIGHT) * HEIGHT;
  const w = Math.floor((h * 4) / 3);
  return { x: Math.floor((width - w) / 2), y: Math.floor((height - h) / 2), w, h };
}

// Paused: C shows the crt look, which is the reference tool's render of the picture the intro
// stands still at, at the canvas's size; C again shows sharp pixels.
async function checkCrtLook(check, page, standstill) {
  await page.keyboard.press("c");
  await page.waitForTimeout(200);
  const canvas = await readCanvas(page);
  const r = crtRect(canvas.width, canvas.height);
  check(r.h >= 3 * HEIGHT, `the canvas (${canvas.width} x ${canvas.height}) has room for the crt look`);
  const rows = referencePicture(standstill).map((row) => row.map((c) => c.toString(16)).join("")).join("\n") + "\n";
  const expected = execFileSync(opts.reference, ["look", "crt", String(r.w), String(r.h)], { input: rows, maxBuffer: 1 << 26 });
  const wrong = [];
  for (let y = 0; y < canvas.height; ++y) {
    for (let x = 0; x < canvas.width; ++x) {
      const inside = x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
      const i = ((y - r.y) * r.w + (x - r.x)) * 3;
      const want = inside ? [expected[i], expected[i + 1], expected[i + 2]] : BLACK;
      const got = canvas.at(x, y);
      if (got.some((v, k) => v !== want[k])) wrong.push(`(${x}, ${y}) ${name(got)} not ${name(want)}`);
    }
  }
  check(wrong.length === 0, `C: the canvas shows the crt look's reference render at ${r.w} x ${r.h}` + (wrong.length ? `; ${wrong.length} pixels differ: ${wrong.slice(0, 5).join("; ")}` : ""));
  check((await page.textContent("#look")) === "Sharp pixels", "in the crt look the button offers sharp pixels");
  await page.keyboard.press("c");
  await page.waitForTimeout(200);
  check((await page.textContent("#look")) === "CRT look", "C again: sharp pixels, and the button offers the crt look");
}

// Compares the downloaded screenshot with the picture of the period time the intro stands still
// at, and with the canvas.
function checkScreenshot(check, file, standstill, canvasPixels) {
  const png = readPng(readFileSync(file));
  check(png.crcOk && png.chunks.join(" ") === "IHDR PLTE IDAT IEND", `the screenshot is a PNG (${png.chunks.join(" ")})`);
  check(png.width === 1600 && png.height === 1200 && png.depth === 4 && png.colorType === 3 && png.interlace === 0,
    `1600 x 1200, indexed at 4 bits (${png.width} x ${png.height}, depth ${png.depth}, type ${png.colorType})`);
  check(png.rawLength === png.height * png.stride && png.filtersNone, "every scan line there, unfiltered");
  check(JSON.stringify(png.palette) === JSON.stringify(PALETTE), "its palette is the 16 colours");
  const expected = referencePicture(standstill);
  const uneven = [];
  const differ = [];
  const unlikeCanvas = [];
  for (let y = 0; y < HEIGHT; ++y) {
    for (let x = 0; x < WIDTH; ++x) {
      const index = png.at(x * 5, y * 6);
      for (let dy = 0; dy < 6; ++dy) {
        for (let dx = 0; dx < 5; ++dx) {
          if (png.at(x * 5 + dx, y * 6 + dy) !== index) uneven.push(`(${x}, ${y})`);
        }
      }
      if (index !== expected[y][x]) differ.push(`(${x}, ${y}) ${index}, expected ${expected[y][x]}`);
      if (!near(canvasPixels[y][x], PALETTE[index])) unlikeCanvas.push(`(${x}, ${y})`);
    }
  }
  check(uneven.length === 0, `each picture pixel is an exact 5 x 6 block${uneven.length ? `; not at ${uneven.slice(0, 5).join(" ")}` : ""}`);
  const colours = new Set(expected.flat());
  check(differ.length === 0 && colours.size > 1,
    `its pixels are the virtual host's at ${standstill} ns of period time (${colours.size} colours)` +
      (differ.length ? `; ${differ.length} differ: ${differ.slice(0, 5).join("; ")}` : ""));
  check(unlikeCanvas.length === 0, `and what the canvas shows${unlikeCanvas.length ? `; not at ${unlikeCanvas.slice(0, 5).join(" ")}` : ""}`);
}

// --- the cases ---------------------------------------------------------------------------------

async function statusOf(page) {
  return page.evaluate(() => {
    const s = document.getElementById("status");
    return { state: s.dataset.state, status: s.dataset.status, text: s.textContent };
  });
}

const periodTime = (page) => page.evaluate(() => window.vemuPage.periodNanoseconds());

// Whether period time stands still for a second (and the canvas with it), and goes on after
// `resume`.
async function checkStandstill(check, page, what, resume) {
  await page.waitForTimeout(200); // the intro's slice ends and the frame after it shows
  const from = await periodTime(page);
  const canvasBefore = logicalPixels(await readCanvas(page));
  await page.waitForTimeout(1000);
  const to = await periodTime(page);
  check(from === to && from > 0, `${what}: period time stands still (${from} ns, a second later ${to} ns)`);
  const canvasAfter = logicalPixels(await readCanvas(page));
  check(JSON.stringify(canvasBefore) === JSON.stringify(canvasAfter), `${what}: the picture stands still`);
  const standstill = from;
  const resumedAt = Date.now();
  await resume();
  // However slowly a busy machine brings it on.
  await waitUntil(page, async (t) => (await window.vemuPage.periodNanoseconds()) > t, to + 0.2e9, 10_000);
  const resumed = await periodTime(page);
  // On at the real clock's pace from where it stood, not catching up the second it stood still:
  // the real time since the resume began, and a quarter of a second for how far ahead of the
  // real clock period time may be after a screen operation.
  const since = (Date.now() - resumedAt) * 1e6;
  check(resumed > to + 0.2e9 && resumed - to <= since + 0.25e9, `${what}: resumed, it goes on from there (${resumed} ns, ${((resumed - to) / 1e6).toFixed(1)} ms on within ${(since / 1e6).toFixed(1)} ms)`);
  return standstill;
}

// The page on a hidden tab, as far as the page can tell: a page of a headless browser never
// hides, so its visibility is stood in for.
async function setHidden(page, hidden) {
  await page.evaluate((h) => {
    Object.defineProperty(document, "hidden", { configurable: true, get: () => h });
    Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (h ? "hidden" : "visible") });
    document.dispatchEvent(new Event("visibilitychange"));
  }, hidden);
}

// A pause may stand still where the intro has just cleared the screen, for a refresh or so: a
// picture of one colour, which the checks after it could not tell from a wrong one. Steps on a
// refresh at a time until the picture has more.
async function stepPastBlank(page) {
  for (let i = 0; i < 10; ++i) {
    const standstill = await standingAt(page);
    if (standstill === null || new Set(referencePicture(standstill).flat()).size > 1) return;
    await page.keyboard.press(".");
  }
}

async function pauseAndScreenshot(check, page) {
  await page.keyboard.press("Space");
  check((await statusOf(page)).state === "paused", `Space pauses: "${(await statusOf(page)).text}"`);
  const standstill = await checkStandstill(check, page, "Space", async () => {
    await stepPastBlank(page);
    await checkCrtLook(check, page, await periodTime(page));
    const [download] = await Promise.all([page.waitForEvent("download"), page.click("#screenshot")]);
    check(download.suggestedFilename() === "vemu-0001.png", `the screenshot button downloads ${download.suggestedFilename()}`);
    checkScreenshot(check, await download.path(), await periodTime(page), logicalPixels(await readCanvas(page)));
    await page.keyboard.press("p");
    check((await statusOf(page)).state === "playing", "P resumes");
  });
  check(standstill > 0, "the pause stood still somewhere");

  await setHidden(page, true);
  check((await statusOf(page)).state === "paused", "a hidden tab pauses");
  await checkStandstill(check, page, "hidden tab", async () => {
    await setHidden(page, false);
    check((await statusOf(page)).state === "playing", "showing the tab again resumes");
  });
}

async function playToEnd(check, browser, url) {
  const page = await browser.newPage({ viewport: VIEWPORT });
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  const loaded = Date.now();
  const seconds = () => (Date.now() - loaded) / 1000;
  // At the fixed time of day, so that the virtual host's pictures are the page's.
  await page.goto(`${url}?bench=1&look=sharp`);

  // The text screen until the graphics mode comes on: black, the cursor in its blink's phase at
  // the moment each read's picture is of. However few reads a slow machine makes, each must fit
  // the blink; that it blinks at all is waited for after the end, where the text screen stays.
  const reads = [];
  let graphicsAt = null;
  while (seconds() < 15) {
    const picture = await readCanvas(page);
    const state = textScreenState(picture);
    if (state.startsWith("graphics")) {
      graphicsAt = seconds();
      break;
    }
    reads.push({ state, shownAt: picture.shownAt });
  }
  const states = reads.map((r) => r.state);
  check(states.length > 0 && states.every((s) => s === "on" || s === "off"), `text screen first: black but for the cursor (${states.join(" ")})`);
  // The graphics screen is black for a moment before the notice is printed on it: a black read
  // just before the notice may be of either screen.
  if (graphicsAt !== null && reads.at(-1)?.state === "off") reads.pop();
  // Likewise the canvas is black before the intro's first picture: a black read within the
  // first blink, before any read with the cursor on, may be of the canvas before the intro.
  while (reads.length > 0 && reads[0].state === "off" && (reads[0].shownAt ?? 0) < 250) reads.shift();
  const offBeat = reads
    .filter((r) => r.shownAt !== null && ![null, r.state].includes(cursorDue(r.shownAt)))
    .map((r) => `${r.state} at ${r.shownAt.toFixed(1)} ms`);
  check(offBeat.length === 0, `text screen: the cursor keeps its blink's phase${offBeat.length ? `; not ${offBeat.join(", ")}` : ""}`);
  check(graphicsAt !== null && graphicsAt > 0.8 && graphicsAt < 10, `the graphics mode comes on after the calibration, at ${graphicsAt} s`);
  if (graphicsAt === null) return page.close();

  // The equipment notice stays up for five seconds.
  for (const after of [0.5, 2.5]) {
    await page.waitForTimeout(Math.max(0, (graphicsAt + after - seconds()) * 1000));
    const picture = await readCanvas(page);
    const where = `${seconds().toFixed(1)} s after loading`;
    checkNotice(check, picture, where);
    checkBorderBlack(check, picture, where);
  }
  check((await statusOf(page)).state === "playing", "the page says it is playing");

  // Into the opening titles, where the picture changes all the time.
  await page.waitForTimeout(Math.max(0, (graphicsAt + 8 - seconds()) * 1000));
  await pauseAndScreenshot(check, page);

  await page.waitForSelector("#status[data-state=ended], #status[data-state=error]", { timeout: END_TIMEOUT_MS });
  const end = await statusOf(page);
  check(end.state === "ended" && end.status === "0", `the page reports the end: "${end.text}" (state ${end.state}, status ${end.status}) after ${seconds().toFixed(1)} s`);
  check(/ended.*exit status 0/.test(end.text), "the end is said in words, with the status");
  check(await page.isVisible("#again"), "a button offers to play it again");
  const blinks = (await waitForCursor(page, "on", 10_000)) && (await waitForCursor(page, "off", 10_000)) &&
    (await waitForCursor(page, "on", 10_000));
  check(blinks, "the text screen's cursor blinks: on, off and on again");
  const after = textScreenState(await readCanvas(page));
  check(after === "on" || after === "off", `after the end the canvas shows the text screen (${after})`);
  check(errors.length === 0, `no script errors${errors.length ? `: ${errors.join("; ")}` : ""}`);

  // Again, without reloading: the text screen, then the notice.
  await page.click("#again");
  check((await statusOf(page)).state === "playing", "play again: the page plays once more");
  const replayed = Date.now();
  let notice = false;
  while (!notice && Date.now() - replayed < 8000) {
    notice = textScreenState(await readCanvas(page)).startsWith("graphics");
  }
  if (check(notice, "play again: the graphics mode comes on again")) {
    await page.waitForTimeout(1000);
    checkNotice(check, await readCanvas(page), "play again");
  }
  await page.close();
}

// Whether the page is cross-origin isolated is all that the server changes.
async function isolation(check, browser, url, kind) {
  const page = await browser.newPage({ viewport: VIEWPORT });
  await page.goto(`${url}?look=sharp`);
  const isolated = await page.evaluate(() => window.crossOriginIsolated);
  check(isolated === (kind === "isolated"), `the page is ${isolated ? "" : "not "}cross-origin isolated`);
  await page.waitForSelector("#status[data-state=playing]", { timeout: 10_000 });
  check(await page.isHidden("#message"), "and it plays, with no message");
  await page.close();
}

// A browser that cannot draw from a worker, where the intro plays, says so instead of playing.
async function withoutWorkerCanvas(check, browser, url) {
  const page = await browser.newPage({ viewport: VIEWPORT });
  await page.addInitScript(() => delete HTMLCanvasElement.prototype.transferControlToOffscreen);
  await page.goto(`${url}?look=sharp`);
  await page.waitForSelector("#status[data-state=error]", { timeout: 10_000 }).catch(() => null);
  const text = (await page.isVisible("#message")) ? await page.textContent("#message") : "";
  check(/cannot draw from a worker/.test(text), `without OffscreenCanvas the page says why it cannot play ("${text}")`);
  check(await page.isDisabled("#screenshot"), "and offers no screenshot");
  await page.close();
}

// The footer names the licence, whose text is served beside the page, as copies must carry it.
async function licence(check, browser, url) {
  const page = await browser.newPage({ viewport: VIEWPORT });
  await page.goto(url);
  const footer = await page.textContent("#licence");
  check(/MIT/.test(footer) && /The VEMU developers/.test(footer), `the footer names the licence: ${footer}`);
  const href = new URL(await page.getAttribute("#licence a", "href"), url).href;
  const text = await (await page.request.get(href)).text();
  check(text.startsWith("MIT License"), `and ${href} is its text`);
  await page.close();
}

// A fatal error cannot be provoked in the real intro, so the module's answer about the end is
// stood in for; what is checked is how the page presents it.
async function fatalError(check, browser, url) {
  const page = await browser.newPage({ viewport: VIEWPORT });
  await page.goto(`${url}?look=sharp`);
  await page.waitForSelector("#status[data-state=playing]", { timeout: 10_000 });
  await page.evaluate(() => {
    window.vemuPage.readState = () => ({ ended: true, status: 1, message: "Illegal function call" });
  });
  await page.waitForSelector("#status[data-state=error]", { timeout: 5_000 }).catch(() => null);
  const status = await statusOf(page);
  const message = (await page.isVisible("#message")) ? await page.textContent("#message") : "";
  check(message === "Illegal function call", `a fatal error shows its message in the page ("${message}")`);
  check(status.status === "1" && /Illegal function call.*exit status 1/.test(status.text), `with status 1 in the status line ("${status.text}")`);
  check(await page.isVisible("#again"), "and offers to play again");
  await page.close();
}

async function fullscreen(check, browser, url) {
  const page = await browser.newPage({ viewport: VIEWPORT });
  await page.goto(`${url}?look=sharp`);
  await page.waitForSelector("#status[data-state=playing]", { timeout: 10_000 });
  const fullscreenElement = () =>
    page.evaluate(() => document.fullscreenElement?.id ?? null);
  const becomes = (want) =>
    page.waitForFunction((w) => (document.fullscreenElement?.id ?? null) === w, want, { timeout: 3_000 }).catch(() => null);
  check(await page.isEnabled("#fullscreen"), "a fullscreen button beside the picture");
  await page.click("#fullscreen");
  await becomes("screen");
  check((await fullscreenElement()) === "screen", `the button puts the picture fullscreen (${await fullscreenElement()})`);
  await page.keyboard.press("f");
  await becomes(null);
  check((await fullscreenElement()) === null, "F leaves fullscreen");
  await page.keyboard.press("f");
  await becomes("screen");
  check((await fullscreenElement()) === "screen", "and F enters it again");
  await page.close();
}

// --- moments ----------------------------------------------------------------------------------

const position = (page) => page.evaluate(() => window.vemuPage.position());
const addressMoment = (page) => Number(new URL(page.url()).hash.replace("#t=", ""));

// Waits (five seconds at most) until the intro stands still, paused, at a seek's moment.
async function standingAt(page) {
  for (let i = 0; i < 100; ++i) {
    const t = await periodTime(page);
    await page.waitForTimeout(50);
    if ((await page.evaluate(() => window.vemuPage.standing())) && t === (await periodTime(page))) {
      return t;
    }
  }
  return null;
}

async function screenshotAt(check, page, what) {
  const standstill = await standingAt(page);
  if (!check(standstill !== null, `${what}: the intro stands still`)) return null;
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#screenshot")]);
  checkScreenshot(check, await download.path(), standstill, logicalPixels(await readCanvas(page)));
  return standstill;
}

// #t= starts there, a click on the timeline goes where it points, and each shows the virtual
// host's picture of that moment; the address follows; the end shows its card, and Enter plays
// again.
async function moments(check, browser, url) {
  const page = await browser.newPage({ viewport: VIEWPORT, acceptDownloads: true });
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  // At the virtual host's time of day, whose pictures the screenshots are compared with.
  await page.goto(`${url}?time-of-day=12:00:00.00&look=sharp#t=46.5`);
  await waitUntil(page, async () => (await window.vemuPage.position()) > 0, null, 10_000);
  await page.keyboard.press("Space");
  const started = await screenshotAt(check, page, "#t=46.5");
  check(started >= 46.5e9 && started < 48e9, `#t=46.5 starts at 46.5 s (standing at ${started / 1e9} s)`);

  await page.waitForFunction(() => window.vemuPage.timelineSeconds() > 0, null, { timeout: 10_000 });
  const total = await page.evaluate(() => window.vemuPage.timelineSeconds());
  // The time range's track, inside Media Chrome's element.
  const box = await page.locator("#timeline input[type=range]").boundingBox();
  await page.mouse.click(box.x + box.width * 0.25, box.y + box.height / 2);
  const clicked = await screenshotAt(check, page, "a click on the timeline");
  check(Math.abs(clicked / 1e9 - total * 0.25) < 0.1,
    `the click a quarter along goes to ${(total * 0.25).toFixed(3)} s (standing at ${clicked / 1e9} s)`);
  check(Math.abs(addressMoment(page) - clicked / 1e9) < 0.002, `the address follows: ${page.url()}`);

  await page.mouse.click(box.x + box.width - 1, box.y + box.height / 2);
  await page.keyboard.press("Space");
  await page.waitForFunction(() => document.getElementById("status").dataset.state === "ended", null,
    { timeout: 10_000 });
  const card = await page.evaluate(() => {
    const c = document.getElementById("card");
    return { hidden: c.hidden, text: c.textContent, covers: c.getBoundingClientRect().height };
  });
  check(!card.hidden && card.text === "The end \u2014 Play again (Enter)" && card.covers > 300,
    `the end shows its card over the picture: ${JSON.stringify(card)}`);
  await page.keyboard.press("Enter");
  check((await statusOf(page)).state === "playing" && (await page.isHidden("#card")),
    "Enter plays again, the card gone");
  check(errors.length === 0, `no page errors${errors.length ? `: ${errors.join("; ")}` : ""}`);
  await page.close();
}

// The snippet of docs/web.md on a page of another origin (another port): after one click into the
// frame its keys work, and the keys that scroll leave the embedding page where it is.
async function embedded(check, browser, url, kind) {
  if (kind !== "plain") return;
  const readme = readFileSync(path.join(sourceRoot, "docs", "web.md"), "utf8");
  const snippet = readme.match(/<iframe[^>]*><\/iframe>/)?.[0];
  if (!check(snippet !== undefined, "docs/web.md has an iframe snippet")) return;
  const folder = mkdtempSync(path.join(tmpdir(), "vemu-embed-"));
  const frameUrl = snippet.match(/src="([^"]*)"/)[1].replace(/^https?:\/\/[^/]+\/[^#?]*/, url);
  writeFileSync(path.join(folder, "index.html"), `<!doctype html><body style="height:4000px">
    <p>Another site</p>${snippet.replace(/src="[^"]*"/, `src="${frameUrl}"`)}</body>`);
  const other = await startServer(folder, "plain");
  const page = await browser.newPage({ viewport: VIEWPORT });
  try {
    check(new URL(other.url).origin !== new URL(url).origin, `a second origin: ${other.url}`);
    await page.goto(other.url);
    const frame = page.frameLocator("iframe");
    await frame.locator("#picture").waitFor();
    const inner = page.frames().find((f) => f !== page.mainFrame());
    await waitUntil(inner, async () => (await window.vemuPage.position()) > 0, null, 10_000);
    const rows = await inner.evaluate(async () => (await window.vemuPage.readCanvas()).height);
    check(rows >= 600, `the snippet's canvas has room for the crt look at a device pixel ratio of 1 (${rows} rows)`);
    await frame.locator("#picture").click();
    check(await waitUntil(inner, () => document.getElementById("status").dataset.state === "paused", null, 5_000),
      "a click on the picture in the frame pauses");
    const before = await position(inner);
    for (const key of ["PageDown", "ArrowDown", "Space", "ArrowRight"]) await page.keyboard.press(key);
    await page.waitForTimeout(300);
    const after = await position(inner);
    check(after > before + 1e9, `PageDown and Right in the frame go on (${before / 1e9} s to ${after / 1e9} s)`);
    check((await statusOf(inner)).state === "playing", "Space in the frame resumes");
    check((await page.evaluate(() => window.scrollY)) === 0, "the embedding page has not scrolled");
  } finally {
    await page.close();
    other.stop();
    rmSync(folder, { recursive: true, force: true });
  }
}

// --- the media element ---------------------------------------------------------------------------

// The element's events from here on, in their order, with when each came.
function recordEvents(page) {
  return page.evaluate(() => {
    const video = document.getElementById("video");
    const listening = Array.isArray(window.vemuEvents);
    window.vemuEvents = [];
    if (!listening) for (const type of ["seeking", "seeked", "play", "playing", "pause", "ended", "ratechange",
                        "timeupdate", "durationchange", "loadedmetadata"]) {
      video.addEventListener(type, () => window.vemuEvents.push({ type, at: performance.now() }));
    }
  });
}
const eventsOf = (page, ...types) =>
  page.evaluate((types) => window.vemuEvents.filter((e) => types.includes(e.type)).map((e) => e.type), types);

// The picture the canvas shows in sharp pixels against the virtual host's of that moment.
function checkCanvasIsReference(check, canvasPixels, nanoseconds, what) {
  const expected = referencePicture(nanoseconds);
  const differ = [];
  for (let y = 0; y < HEIGHT; ++y) {
    for (let x = 0; x < WIDTH; ++x) {
      if (!near(canvasPixels[y][x], PALETTE[expected[y][x]])) differ.push(`(${x}, ${y})`);
    }
  }
  const colours = new Set(expected.flat()).size;
  check(differ.length === 0 && colours > 1,
    `${what}: the canvas shows the virtual host's picture at ${nanoseconds} ns (${colours} colours)` +
      (differ.length ? `; ${differ.length} pixels differ: ${differ.slice(0, 5).join(" ")}` : ""));
}

// The scene ends of the virtual host's run, as the reference tool prints them.
function referenceScenes() {
  return execFileSync(opts.reference, ["scenes"], { encoding: "utf8" }).trim().split("\n").map((line) => {
    const [name, seconds] = line.split(" ");
    return { name, end: Number(seconds) };
  });
}

const REFRESH_NS = 1e9 / 60;

// The media contract: currentTime seeks (seeking, then seeked, and the picture of that moment),
// the chapters are the scene table, playbackRate and loop play as asked, and ended comes once.
async function mediaElement(check, browser, url, kind) {
  if (kind !== "plain") return;
  const page = await browser.newPage({ viewport: VIEWPORT });
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(`${url}?time-of-day=12:00:00.00&look=sharp`);
  await page.waitForFunction(() => document.getElementById("video").readyState >= 1, null, { timeout: 10_000 });

  const cues = await page.evaluate(() =>
    [...document.getElementById("video").textTracks[0].cues].map((c) => ({ name: c.text, start: c.startTime, end: c.endTime })));
  const kinds = await page.evaluate(() => [...document.getElementById("video").textTracks].map((t) => t.kind));
  const scenes = referenceScenes();
  const wrongCues = scenes.filter((s, i) =>
    cues[i]?.name !== s.name || Math.abs(cues[i].end - s.end) > 1e-6 ||
    Math.abs(cues[i].start - (i ? scenes[i - 1].end : 0)) > 1e-6);
  check(kinds.join() === "chapters,descriptions" && cues.length === scenes.length && wrongCues.length === 0,
    `the chapters track has the scene table's ${scenes.length} scenes` +
      (wrongCues.length ? `; not ${wrongCues.map((s) => s.name).join(", ")} (${JSON.stringify(cues)})` : ""));
  const duration = await page.evaluate(() => document.getElementById("video").duration);
  check(Math.abs(duration - scenes.at(-1).end) < 1e-6, `duration is the run's length (${duration} s)`);

  await page.evaluate(() => document.getElementById("video").pause());
  for (const seconds of [20.25, 46.0667, 61.5]) {
    await recordEvents(page);
    await page.evaluate((t) => { document.getElementById("video").currentTime = t; }, seconds);
    await page.waitForFunction(() => window.vemuEvents.some((e) => e.type === "seeked"), null, { timeout: 10_000 });
    const standstill = await standingAt(page);
    const order = await eventsOf(page, "seeking", "seeked");
    check(order.join() === "seeking,seeked", `currentTime = ${seconds}: seeking, then seeked (${order.join()})`);
    const current = await page.evaluate(() => document.getElementById("video").currentTime);
    check(standstill !== null && standstill >= seconds * 1e9 && standstill < seconds * 1e9 + REFRESH_NS + 1 &&
      Math.abs(current * 1e9 - standstill) < 1e3,
      `currentTime = ${seconds}: it stands at the refresh at or after it (${standstill} ns, currentTime ${current})`);
    if (standstill !== null) checkCanvasIsReference(check, logicalPixels(await readCanvas(page)), standstill, `currentTime = ${seconds}`);
  }

  // Twice the speed: period time runs at twice the page's clock's pace.
  await recordEvents(page);
  const rate = await page.evaluate(async () => {
    const video = document.getElementById("video");
    video.currentTime = 30;
    video.playbackRate = 2;
    await video.play();
    await new Promise((resolve) => video.addEventListener("timeupdate", resolve, { once: true }));
    const p0 = await window.vemuPage.periodNanoseconds();
    const t0 = performance.now();
    while (performance.now() - t0 < 1000) await new Promise((resolve) => video.addEventListener("timeupdate", resolve, { once: true }));
    const p1 = await window.vemuPage.periodNanoseconds();
    return { speed: (p1 - p0) / 1e6 / (performance.now() - t0), playbackRate: video.playbackRate };
  });
  check(rate.playbackRate === 2 && rate.speed > 1.6 && rate.speed < 2.4,
    `playbackRate 2 plays at ${rate.speed.toFixed(2)} x`);
  check((await eventsOf(page, "ratechange")).length === 1, "and says so with one ratechange");
  const updates = await page.evaluate(() => window.vemuEvents.filter((e) => e.type === "timeupdate").map((e) => e.at));
  const gaps = updates.slice(1).map((at, i) => at - updates[i]);
  check(gaps.length > 1 && Math.min(...gaps) >= 200, `timeupdate at most 4 a second (the least gap ${Math.min(...gaps).toFixed(0)} ms)`);
  await page.evaluate(() => document.getElementById("video").pause());
  await standingAt(page);
  await recordEvents(page);
  await page.waitForFunction(() => document.getElementById("video").paused, null, { timeout: 5_000 });
  const during = await page.evaluate(async () => {
    const before = window.vemuEvents.length;
    await window.vemuPage.periodNanoseconds();
    await new Promise((resolve) => setTimeout(resolve, 600));
    return window.vemuEvents.slice(before).filter((e) => e.type === "timeupdate").length;
  });
  check(during === 0, `no timeupdate while paused (${during})`);

  // Loop: from near the end it plays on from the start, with no end.
  await recordEvents(page);
  const looped = await page.evaluate(async (duration) => {
    const video = document.getElementById("video");
    video.playbackRate = 1;
    video.loop = true;
    video.currentTime = duration - 0.5;
    await video.play();
    const t0 = performance.now();
    while (performance.now() - t0 < 10_000) {
      await new Promise((resolve) => video.addEventListener("timeupdate", resolve, { once: true }));
      if (video.currentTime < 5) return video.currentTime;
    }
    return null;
  }, duration);
  check(looped !== null && (await eventsOf(page, "ended")).length === 0,
    `loop: past the end it plays from the start (at ${looped} s), and no ended`);

  // Without loop, the end comes once.
  await recordEvents(page);
  await page.evaluate((duration) => {
    const video = document.getElementById("video");
    video.loop = false;
    video.currentTime = duration - 0.5;
  }, duration);
  await page.waitForFunction(() => window.vemuEvents.some((e) => e.type === "ended"), null, { timeout: 10_000 });
  await page.evaluate(() => window.vemuPage.periodNanoseconds());
  const end = await page.evaluate(() => {
    const v = document.getElementById("video");
    return { ended: v.ended, paused: v.paused };
  });
  await waitUntil(page, () => document.getElementById("status").dataset.state === "ended", null, 5_000);
  check((await eventsOf(page, "ended")).length === 1 && end.ended && end.paused,
    `ended comes once (${(await eventsOf(page, "ended")).length}), and the element is ended and paused`);
  check(errors.length === 0, `no page errors${errors.length ? `: ${errors.join("; ")}` : ""}`);
  await page.close();
}

// Every moment a seek lands on is written to the address rounded down to the millisecond, and
// that address names the same refresh again: for 200 moments through the module's own parser
// and a few by loading the page; an edited #t= seeks there.
async function addressRoundTrip(check, browser, url, kind) {
  if (kind !== "plain") return;
  const page = await browser.newPage({ viewport: VIEWPORT });
  await page.goto(`${url}?time-of-day=12:00:00.00&look=sharp`);
  await page.waitForFunction(() => document.getElementById("video").readyState >= 1, null, { timeout: 10_000 });
  const trips = await page.evaluate(async () => {
    const video = document.getElementById("video");
    video.pause();
    const seeked = () => new Promise((resolve) => video.addEventListener("seeked", resolve, { once: true }));
    const results = [];
    let seed = 12345;
    for (let i = 0; i < 200; ++i) {
      seed = (seed * 1103515245 + 12345) % 2 ** 31;
      const asked = 0.2 + (seed / 2 ** 31) * 69;
      const answer = await video.seekWith("seek", asked * 1e9, true);
      await new Promise((resolve) => setTimeout(resolve, 0));
      const written = new URLSearchParams(location.hash.slice(1)).get("t");
      const again = await video.call("parseMoment", written);
      const landed = await video.seekWith("seek", again, true);
      results.push({ asked, to: answer.to, written, again: landed.to });
    }
    return results;
  });
  const wrong = trips.filter((t) => t.again !== t.to || !/^\d+\.\d{3}$/.test(t.written) ||
    Number(t.written) > t.to / 1e9 || t.to / 1e9 - Number(t.written) >= 0.001);
  check(trips.length === 200 && wrong.length === 0,
    `200 seeks write #t= rounded down to the millisecond, each naming its own refresh again` +
      (wrong.length ? `; not ${JSON.stringify(wrong.slice(0, 3))}` : ""));

  for (const trip of trips.slice(0, 3)) {
    await page.goto(`${url}?time-of-day=12:00:00.00&look=sharp#t=${trip.written}`);
    await waitUntil(page, async () => (await window.vemuPage.position()) > 0, null, 10_000);
    await page.evaluate(() => document.getElementById("video").pause());
    const standstill = await standingAt(page);
    // Period time stands within a microsecond of the refresh; the next is 16.7 ms on.
    check(Math.abs(standstill - trip.to) < 1e3, `loading #t=${trip.written} stands at the refresh it was written at (${standstill} ns, written at ${trip.to} ns)`);
  }

  // Editing the address in the open page.
  await page.evaluate(() => { location.hash = "#t=20.5"; });
  await waitUntil(page, async () => (await window.vemuPage.position()) >= 20.5e9, null, 10_000);
  const standstill = await standingAt(page);
  check(standstill >= 20.5e9 && standstill < 20.5e9 + REFRESH_NS + 1,
    `an edited #t=20.5 seeks there (standing at ${standstill} ns)`);
  await page.evaluate(() => { location.hash = "#t=greetings"; });
  const greetings = referenceScenes().find((s, i, all) => all[i - 1]?.name === "computer-and-figure" || false);
  await waitUntil(page, async () => (await window.vemuPage.position()) >= 42.9e9, null, 10_000);
  const atScene = await standingAt(page);
  check(atScene !== null && Math.abs(atScene / 1e9 - 42.994076) < 0.02 && greetings?.name === "greetings",
    `an edited #t=greetings goes to its start (standing at ${atScene} ns)`);
  await page.close();
}

// --- a phone, the keyboard alone, and axe ----------------------------------------------------------

// The page's controls, by the selector Tab must reach, each with its accessible name.
// Elements that show outside the viewport, in the page and in the controls' shadow roots: the
// part of each that no ancestor of it in the flat tree (below the body) clips away (as a menu
// clips its submenu, which waits beside it) and that no transparent ancestor hides.
function outsideViewport(page) {
  return page.evaluate(() => {
    const out = [];
    const flatParent = (e) => e.assignedSlot ?? e.parentElement ?? e.getRootNode().host ?? null;
    const shownPart = (e) => {
      const r = e.getBoundingClientRect();
      let [left, top, right, bottom] = [r.left, r.top, r.right, r.bottom];
      // The body's overflow is the viewport's, which hides what it cannot reach.
      for (let a = flatParent(e); a && a !== document.body; a = flatParent(a)) {
        const style = getComputedStyle(a);
        if (style.opacity === "0" || style.display === "none") return null;
        if (style.overflowX !== "visible" || style.overflowY !== "visible") {
          const c = a.getBoundingClientRect();
          [left, top, right, bottom] = [Math.max(left, c.left), Math.max(top, c.top),
                                        Math.min(right, c.right), Math.min(bottom, c.bottom)];
        }
      }
      return right > left && bottom > top ? { left, top, right, bottom } : null;
    };
    const visit = (root) => {
      for (const e of root.querySelectorAll("*")) {
        const style = getComputedStyle(e);
        const r = style.visibility !== "hidden" && style.display !== "none" && style.opacity !== "0" ? shownPart(e) : null;
        if (r && (r.left < -0.5 || r.top < -0.5 || r.right > innerWidth + 0.5 || r.bottom > innerHeight + 0.5)) {
          out.push(`${e.localName}${e.id ? `#${e.id}` : ""} (${Math.round(r.left)}, ${Math.round(r.top)}, ${Math.round(r.right)}, ${Math.round(r.bottom)})`);
        }
        if (e.shadowRoot) visit(e.shadowRoot);
      }
    };
    visit(document);
    const { scrollWidth, scrollHeight } = document.documentElement;
    if (scrollWidth > innerWidth || scrollHeight > innerHeight) out.push(`the page (${scrollWidth} x ${scrollHeight})`);
    return out;
  });
}

const statusIs = (page, state) =>
  waitUntil(page, (s) => document.getElementById("status").dataset.state === s, state, 5_000);

// The controls of the bar that Tab reaches from the start of the page, in order, up to the
// licence's link in the footer. The controller before them is left out: Chromium lets Tab reach
// it while it counts as a region that scrolls.
async function tabOrder(page) {
  // Tab goes on from where the focus last was; a stand-in at the page's start moves that there.
  await page.evaluate(() => {
    const start = document.createElement("span");
    start.tabIndex = -1;
    document.body.prepend(start);
    start.focus();
    start.addEventListener("blur", () => start.remove(), { once: true });
  });
  const reached = [];
  for (let i = 0; i < 20; ++i) {
    await page.keyboard.press("Tab");
    const control = await focusedControl(page);
    if (control.tag === "a") break;
    if (control.ownerId !== "screen") reached.push(control);
  }
  return reached;
}

// The page's own record of a control: its tag, id, name and box, through open shadow roots.
const describeControl = (e) => {
  const host = e?.getRootNode()?.host;
  const owner = host && host.localName !== "media-chrome-range" ? host : e;
  const r = e.getBoundingClientRect();
  return { tag: e?.localName, id: e?.id ?? "", owner: owner?.localName, ownerId: owner?.id ?? "",
           name: e?.getAttribute("aria-label") || owner?.getAttribute?.("aria-label") || e?.textContent?.trim() || "",
           valueText: e?.getAttribute("aria-valuetext") ?? "", role: e?.getAttribute("role") ?? e?.type ?? "",
           box: { x: r.x, y: r.y, width: r.width, height: r.height } };
};

// The control that has the keyboard's focus, deepest first.
const focusedControl = (page) => page.evaluate((describe) => {
  let e = document.activeElement;
  while (e?.shadowRoot?.activeElement) e = e.shadowRoot.activeElement;
  return eval(describe)(e);
}, describeControl.toString());

// The controls the bar shows, as describeControl has them, in their order.
const shownBarControls = (page) => page.evaluate((describe) =>
  [...document.getElementById("bar").children].filter((e) => e.getClientRects().length > 0)
    .map((e) => eval(describe)(e)), describeControl.toString());

const tooSmall = (controls) => controls.filter((c) => c.box.width < 44 || c.box.height < 44)
  .map((c) => `${c.ownerId || c.owner || c.tag} ${c.box.width.toFixed(0)} x ${c.box.height.toFixed(0)}`);

// The value text of the time range says where, of how long, in which scene.
async function checkSliderText(check, page, slider) {
  const tenths = Math.floor((await page.evaluate(() => document.getElementById("video").duration)) * 10);
  const length = `${Math.floor(tenths / 600)}:${String(Math.floor(tenths / 10) % 60).padStart(2, "0")}.${tenths % 10}`;
  check(new RegExp(`^\\d+:\\d\\d\\.\\d of ${length.replace(".", "\\.")}, [a-z-]+$`).test(slider?.valueText ?? ""),
    `the time range is a slider whose value says where, of how long, in which scene ("${slider?.valueText}")`);
}

// Whether the controls show: Media Chrome's autohide has not hidden them.
const controlsShown = (page) => page.evaluate(() => !document.getElementById("screen").hasAttribute("userinactive"));
const waitControls = (page, shown, timeout = 8_000) =>
  waitUntil(page, (want) => !document.getElementById("screen").hasAttribute("userinactive") === want, shown, timeout);
// Waits until a double tap's time has passed since the last tap.
const afterDoubleTapTime = async (page) =>
  waitUntil(page, (t) => performance.now() - t > 400, await page.evaluate(() => performance.now()), 5_000);

// The menu's items, as describeControl has them, with whether each is checked and disabled.
const menuItems = (page, selector = "#menu") => page.evaluate(({ describe, selector }) => {
  const menu = document.querySelector(selector);
  return menu.items.map((e) => ({ ...eval(describe)(e), checked: e.getAttribute("aria-checked"),
                                  disabled: e.hasAttribute("disabled") }));
}, { describe: describeControl.toString(), selector });

// What a narrow screen's bar shows, in its one row: the essentials.
const NARROW_BAR = ["media-play-button", "timeline", "vemu-time-display", "more", "fullscreen"];
// The menu's items: each a control of the wide bar, named as the button is.
const MENU_ITEMS = ["Speed 1x", "Loop", "Words", /^Look: /, /^PNG/, "PNG as shown", "Keys"];

// A phone held upright, with touch alone: nothing outside the screen; one row of the essentials,
// each big enough to touch; a tap on hidden controls brings them back, a tap while they show
// pauses and resumes, a double tap goes fullscreen; the menu opens with a tap and its items do
// what the bar's buttons do; and Tab reaches every control, the menu's by its arrow keys.
async function phone(check, browser, url, kind) {
  if (kind !== "plain") return;
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, isMobile: true,
                                             hasTouch: true, deviceScaleFactor: 3 });
  const page = await context.newPage();
  await page.goto(`${url}?look=sharp&t=${"x".repeat(300)}`);
  await page.waitForSelector("#status[data-notice]", { state: "attached", timeout: 10_000 });
  await waitUntil(page, async () => (await window.vemuPage.position()) > 0, null, 10_000);
  const outside = await outsideViewport(page);
  check(outside.length === 0, `390 x 844, a long unknown moment said: nothing outside the screen${outside.length ? `; ${outside.slice(0, 6).join(", ")}` : ""}`);

  const bar = await shownBarControls(page);
  const names = bar.map((c) => (c.id && c.id !== "" ? c.id : c.tag));
  check(JSON.stringify(names) === JSON.stringify(NARROW_BAR), `the bar shows the essentials (${names.join(", ")})`);
  const rows = new Set(bar.map((c) => Math.round(c.box.y + c.box.height / 2)));
  check(rows.size === 1, `in one row (middles at ${[...rows].join(", ")})`);
  const small = tooSmall(bar.filter((c) => c.tag !== "vemu-time-display"));
  check(small.length === 0, `each control is at least 44 x 44 CSS pixels${small.length ? `; not ${small.join(", ")}` : ""}`);

  // Taps on the picture, first with the controls hidden, as they are after a while of playing.
  const box = await page.locator("#video").boundingBox();
  const tap = () => page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 3);
  check(await waitControls(page, false), "playing, the controls hide after a while");
  await tap();
  check(await waitControls(page, true, 1_000) && (await statusOf(page)).state === "playing",
        "a tap on the picture with the controls hidden brings them back and goes on playing");
  await afterDoubleTapTime(page);
  await tap();
  check(await statusIs(page, "paused"), "a tap with the controls shown pauses");
  await afterDoubleTapTime(page);
  await tap();
  check(await statusIs(page, "playing"), "another tap resumes");
  check(await waitControls(page, false), "and the controls hide again after a while");
  await tap();
  await tap();
  check(await waitUntil(page, () => document.fullscreenElement?.id === "screen", null, 5_000) &&
    (await statusOf(page)).state === "playing", "a double tap goes fullscreen and leaves it playing");
  await page.evaluate(() => document.exitFullscreen());
  // Paused, the controls show, so the first tap resumes, and the second takes that back.
  await page.evaluate(() => document.getElementById("video").pause());
  await statusIs(page, "paused");
  await afterDoubleTapTime(page);
  await tap();
  await tap();
  check(await waitUntil(page, () => document.fullscreenElement?.id === "screen", null, 5_000) &&
    (await statusOf(page)).state === "paused", "so does one whose first tap resumes, and it stays paused");
  await page.evaluate(() => document.exitFullscreen());
  check(await waitUntil(page, () => !document.fullscreenElement &&
                         document.getElementById("fullscreen").getAttribute("aria-label") === "Fullscreen", null, 5_000),
        "out of fullscreen, its button says Fullscreen again");
  await page.evaluate(() => document.getElementById("video").play());

  // The menu, by touch.
  // A tap on a control once it stands still: the menus slide as they open and close.
  const tapOn = async (locator) => {
    await locator.evaluate((e) => new Promise((resolve) => {
      let last = "";
      const look = () => {
        const r = JSON.stringify(e.getBoundingClientRect());
        if (r === last && document.getAnimations().length === 0) resolve();
        else requestAnimationFrame(look);
        last = r;
      };
      look();
    }));
    const b = await locator.boundingBox();
    await page.touchscreen.tap(b.x + b.width / 2, b.y + b.height / 2);
  };
  const menuOpen = () => waitUntil(page, () => !document.getElementById("menu").hidden, null, 2_000);
  const menuClosed = () => waitUntil(page, () => document.getElementById("menu").hidden, null, 2_000);
  await waitControls(page, true, 100) || await tap();
  await tapOn(page.locator("#more"));
  check(await menuOpen(), "a tap on the menu button opens the menu");
  await page.waitForFunction(() => document.getElementById("menu").getAnimations({ subtree: true }).length === 0);
  const items = await menuItems(page);
  const unmatched = MENU_ITEMS.filter((want, i) => !(want instanceof RegExp ? want.test(items[i]?.name) : items[i]?.name === want));
  check(items.length === MENU_ITEMS.length && unmatched.length === 0,
        `the menu has speed, loop, words, look, the two PNGs and the keys (${items.map((i) => i.name).join(" | ")})`);
  const smallItems = tooSmall(items);
  check(smallItems.length === 0, `each item is at least 44 x 44 CSS pixels${smallItems.length ? `; not ${smallItems.join(", ")}` : ""}`);
  const outsideMenu = await outsideViewport(page);
  check(outsideMenu.length === 0, `the open menu lies on the screen${outsideMenu.length ? `; ${outsideMenu.slice(0, 4).join(", ")}` : ""}`);
  await tapOn(page.locator("#menu vemu-menu-item[data-action=loop]"));
  check(await waitUntil(page, () => document.getElementById("video").loop, null, 2_000) && await menuClosed() &&
        (await menuItems(page)).find((i) => i.name === "Loop")?.checked === "true",
        "its Loop turns the loop on, shows it checked and closes the menu");
  await tapOn(page.locator("#more"));
  await menuOpen();
  await tapOn(page.locator("#menu-rate"));
  check(await waitUntil(page, () => !document.querySelector("#menu media-playback-rate-menu").hidden, null, 2_000),
        "its Speed opens the speeds");
  await page.waitForFunction(() => document.getElementById("menu").getAnimations({ subtree: true }).length === 0);
  const speeds = await menuItems(page, "#menu media-playback-rate-menu");
  check(speeds.map((i) => i.name).join(" ") === "0.25x 0.5x 1x 2x 4x" && tooSmall(speeds).length === 0,
        `the speeds are the player's, each big enough to touch (${speeds.map((i) => `${i.name} ${i.box.height.toFixed(0)} px`).join(", ")})`);
  const speedsOpen = () => page.evaluate(() => !document.querySelector("#menu media-playback-rate-menu").hidden);
  await tapOn(page.getByRole("menuitem", { name: "Speed: back to the menu" }));
  check(await waitUntil(page, () => document.querySelector("#menu media-playback-rate-menu").hidden, null, 2_000) &&
        !(await page.evaluate(() => document.getElementById("menu").hidden)), "its way back shows the menu again");
  await page.waitForFunction(() => document.getElementById("menu").getAnimations({ subtree: true }).length === 0);
  await tapOn(page.locator("#menu-rate"));
  await waitUntil(page, () => !document.querySelector("#menu media-playback-rate-menu").hidden, null, 2_000);
  await page.waitForFunction(() => document.getElementById("menu").getAnimations({ subtree: true }).length === 0);
  check(await speedsOpen(), "and Speed the speeds");
  await tapOn(page.locator("#menu media-playback-rate-menu").getByRole("menuitemradio", { name: "2x" }));
  check(await waitUntil(page, () => document.getElementById("video").playbackRate === 2 &&
                        document.getElementById("menu-rate").getAttribute("aria-label") === "Speed 2x", null, 2_000),
        "a tap on 2x plays at twice the speed, and the Speed item says so");
  await page.evaluate(() => { document.getElementById("video").playbackRate = 1; });

  // Tab reaches the bar's controls; the menu button's Enter opens the menu, whose arrow keys
  // reach each item; Escape closes it again.
  await page.evaluate(() => { document.getElementById("menu").hidden = true; });
  await page.waitForFunction(() => getComputedStyle(document.getElementById("menu")).visibility === "hidden");
  const reached = await tabOrder(page);
  const reachedNames = reached.map((r) => r.ownerId || r.owner);
  check(JSON.stringify(reachedNames) === JSON.stringify(["media-play-button", "timeline", "more", "fullscreen"]) &&
        reached.every((r) => r.name), `Tab reaches the bar's controls, each named (${reached.map((r) => `${r.ownerId || r.owner}: ${r.name}`).join(", ")})`);
  await checkSliderText(check, page, reached.find((r) => r.tag === "input"));
  for (let i = 0; i < 8 && (await focusedControl(page)).ownerId !== "more"; ++i) await page.keyboard.press("Shift+Tab");
  await page.keyboard.press("Enter");
  check(await menuOpen() && await waitUntil(page, () => document.activeElement?.closest?.("#menu") !== null, null, 2_000),
        "Enter on the menu button opens the menu and takes the focus into it");
  const walked = [(await focusedControl(page)).name];
  for (let i = 1; i < MENU_ITEMS.length; ++i) {
    await page.keyboard.press("ArrowDown");
    walked.push((await focusedControl(page)).name);
  }
  check(JSON.stringify(walked) === JSON.stringify(items.map((i) => i.name)), `the arrow keys walk every item (${walked.join(" | ")})`);
  await page.keyboard.press("Escape");
  check(await menuClosed() && (await focusedControl(page)).ownerId === "more", "Escape closes it, back on the menu button");
  await context.close();
}

// At a desktop's size, the keyboard alone and the pointer alone: Tab reaches every control of
// the bar, each named; Enter or Space on a button does what a click does; a click on the picture
// pauses and resumes whether the controls show or not, and a mouse move brings them back.
const WIDE_BAR = ["media-play-button", "timeline", "vemu-time-display", "rate", "loop", "words", "look",
                  "screenshot", "shown-screenshot", "help", "fullscreen"];
async function desktopControls(check, browser, url, kind) {
  if (kind !== "plain") return;
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  await page.goto(`${url}?look=sharp`);
  await page.waitForFunction(() => !document.getElementById("words").hasAttribute("disabled"), null, { timeout: 10_000 });
  await statusIs(page, "playing");
  await page.waitForFunction(() => document.getElementById("video").readyState > 0, null, { timeout: 10_000 });
  const bar = await shownBarControls(page);
  const names = bar.map((c) => c.id || c.tag);
  check(JSON.stringify(names) === JSON.stringify(WIDE_BAR), `1280 x 800: the bar shows every control (${names.join(", ")})`);
  check(new Set(bar.map((c) => Math.round(c.box.y + c.box.height / 2))).size === 1, "in one row");
  const small = tooSmall(bar.filter((c) => c.tag !== "vemu-time-display"));
  check(small.length === 0, `each is at least 44 x 44 CSS pixels${small.length ? `; not ${small.join(", ")}` : ""}`);

  const reached = await tabOrder(page);
  const reachedNames = reached.map((r) => r.ownerId || r.owner);
  // The time on show is text, not a control.
  const expected = WIDE_BAR.filter((n) => n !== "vemu-time-display");
  check(JSON.stringify(reachedNames) === JSON.stringify(expected) && reached.every((r) => r.name),
        `Tab reaches each in turn, each named (${reached.map((r) => `${r.ownerId || r.owner}: ${r.name}`).join(", ")})`);
  await checkSliderText(check, page, reached.find((r) => r.tag === "input"));

  // The keyboard alone: each button's Enter or Space, focused by Tab as above.
  const focus = (id) => page.evaluate((i) => document.getElementById(i).focus(), id);
  const pressed = (id) => page.evaluate((i) => document.getElementById(i).getAttribute("aria-pressed"), id);
  await focus("loop");
  await page.keyboard.press("Enter");
  check(await waitUntil(page, () => document.getElementById("video").loop, null, 2_000) && await pressed("loop") === "true",
        "Enter on Loop turns the loop on");
  await focus("loop");
  await page.keyboard.press("Space");
  check(await waitUntil(page, () => !document.getElementById("video").loop, null, 2_000) && await pressed("loop") === "false",
        "Space on Loop turns it off, and the intro plays on");
  check((await statusOf(page)).state === "playing", "a button's Space does not pause");
  await focus("help");
  await page.keyboard.press("Enter");
  check(await page.isVisible("#help-panel"), "Enter on ? shows the keys");
  await page.keyboard.press("Escape");
  check(await page.isHidden("#help-panel"), "a key hides them");

  // The pointer alone.
  await page.mouse.move(5, 5);
  check(await waitControls(page, false), "playing, the controls hide while the mouse stands still");
  const box = await page.locator("#video").boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 3);
  check(await statusIs(page, "paused"), "a click on the picture pauses, the controls hidden or not");
  await afterDoubleTapTime(page);
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 3);
  check(await statusIs(page, "playing"), "another resumes");
  check(await waitControls(page, false), "and the controls hide again");
  await page.mouse.move(box.x + box.width / 3, box.y + box.height / 3);
  check(await waitControls(page, true, 1_000), "a mouse move brings them back");
  await page.click("#rate");
  check(await waitUntil(page, () => document.getElementById("video").playbackRate === 2, null, 2_000),
        "a click on the speed button plays at 2x");
  await page.click("#loop");
  check(await waitUntil(page, () => document.getElementById("video").loop, null, 2_000), "a click on Loop loops");
  await page.close();
}

// At each size: nothing outside the window, the picture as large as fits at 4:3 (a whole number
// of rows a line where the crt look fits), the same rectangle in both looks, and the looks
// differ on the screen.
const LAYOUTS = [
  { width: 390, height: 844, touch: true },
  { width: 844, height: 390, touch: true },
  { width: 1280, height: 800 },
  { width: 1920, height: 1080 },
  // Too small for the crt look at one device pixel a CSS pixel.
  { width: 640, height: 520, noCrt: true },
];

async function layouts(check, browser, url, kind) {
  if (kind !== "plain") return;
  for (const { width, height, touch = false, noCrt = false } of LAYOUTS) {
    const what = `${width} x ${height}`;
    // Phones have dense screens: three device pixels a CSS pixel.
    const context = await browser.newContext({ viewport: { width, height }, isMobile: touch, hasTouch: touch,
                                               deviceScaleFactor: touch ? 3 : 1 });
    const page = await context.newPage();
    await page.goto(`${url}?time-of-day=12:00:00.00#t=46.5`);
    await waitUntil(page, async () => (await window.vemuPage.position()) > 0, null, 10_000);
    await page.keyboard.press("Space");
    await standingAt(page);
    const outside = await outsideViewport(page);
    check(outside.length === 0, `${what}: nothing outside the window${outside.length ? `; ${outside.slice(0, 4).join(", ")}` : ""}`);
    // The canvas in a look, once it shows that look: read until its pixels differ from `other`'s
    // (a checksum of them), which says too that the look changes what is seen.
    const showIn = (look, other) => page.evaluate(async ({ look, other }) => {
      const video = document.getElementById("video");
      video.look = look;
      const sum = (pixels) => {
        let h = 0;
        for (let i = 0; i < pixels.length; i += 7) h = (h * 31 + pixels[i]) | 0;
        return h;
      };
      for (const end = performance.now() + 5_000; performance.now() < end; ) {
        const { width, height, pixels, place } = await window.vemuPage.readCanvas();
        const checksum = sum(pixels);
        if (place && checksum !== other) return { canvas: { width, height }, place, checksum };
        await new Promise((resolve) => requestAnimationFrame(resolve));
      }
      return null;
    }, { look, other });
    const element = await page.evaluate(() => {
      const video = document.getElementById("video");
      // The canvas holds the picture alone, laid where the picture lies, in device pixels.
      const box = video.shadowRoot.getElementById("picture").getBoundingClientRect();
      const host = video.getBoundingClientRect();
      const ratio = window.devicePixelRatio;
      return { width: video.clientWidth, height: video.clientHeight,
               canvas: { x: (box.x - host.x) * ratio, y: (box.y - host.y) * ratio, width: box.width * ratio, height: box.height * ratio } };
    });
    const lookDisabled = await page.evaluate(() => document.getElementById("look").getAttribute("aria-disabled"));
    check(lookDisabled === String(noCrt), `${what}: the look button is ${noCrt ? "disabled, with no room for crt" : "enabled"} (aria-disabled ${lookDisabled})`);
    if (noCrt) {
      await context.close();
      continue;
    }
    const crt = await showIn("crt", null);
    const sharp = await showIn("sharp", crt?.checksum ?? null);
    if (!check(crt && sharp, `${what}: the look changes what is seen`)) {
      await context.close();
      continue;
    }
    const expected = shownRect(crt.canvas.width, crt.canvas.height);
    const got = crt.place;
    check(got.x === expected.x && got.y === expected.y && got.width === expected.w && got.height === expected.h,
      `${what}: the picture is as large as fits at 4:3 (${JSON.stringify(got)} on ${crt.canvas.width} x ${crt.canvas.height})`);
    check(JSON.stringify(sharp.place) === JSON.stringify(crt.place), `${what}: sharp pixels take the same rectangle (${JSON.stringify(sharp.place)})`);
    const laid = element.canvas;
    // Layout keeps 64ths of a CSS pixel; the canvas is painted at whole device pixels.
    check(["x", "y", "width", "height"].every((k) => Math.abs(laid[k] - got[k]) < 0.1),
      `${what}: the canvas lies just over the picture (${JSON.stringify(laid)})`);
    check(element.width === width && element.height >= height - 80,
      `${what}: the element takes the window but for the footer (${element.width} x ${element.height})`);
    await context.close();
  }
}

// The keys of the player's table as Playwright presses them on a US keyboard.
const PRESSED = { Left: "ArrowLeft", Right: "ArrowRight", Esc: "Escape", "?": "Shift+Slash",
                  ".": "Period", ",": "Comma", "[": "BracketLeft", "]": "BracketRight" };
const pressedAs = (key) => key.split("+").map((part, i, all) =>
  i < all.length - 1 ? part : PRESSED[part] ?? (part.length === 1 ? part.toLowerCase() : part)).join("+");

// The page's keys are the player's table: each key of a row the page offers reads as that key,
// the page acts on no other, and its help lists every such row with the table's words.
async function keysFromTable(check, browser, url, kind) {
  if (kind !== "plain") return;
  const page = await browser.newPage({ viewport: VIEWPORT });
  await page.goto(`${url}?look=sharp`);
  await page.waitForFunction(() => window.vemuPage.commands().length > 0, null, { timeout: 10_000 });
  const table = await page.evaluate(() => window.vemuPage.commands());
  const offered = table.filter((row) => row.page);
  check(offered.length >= 19 && table.some((row) => row.name === "quit" && !row.page),
    `the table has the page's commands (${offered.map((r) => r.name).join(" ")}), and quit is the window's`);
  const pageKeys = await page.evaluate(() => window.vemuPage.keys());
  const tableKeys = Object.fromEntries(offered.flatMap((row) => row.keys.map((key) => [key, row.name])));
  const extra = Object.keys(pageKeys).filter((key) => tableKeys[key] !== pageKeys[key]);
  const lacking = Object.keys(tableKeys).filter((key) => pageKeys[key] !== tableKeys[key]);
  check(extra.length === 0 && lacking.length === 0,
    `the page acts on exactly the table's keys${extra.length ? `; not in the table: ${extra.join(" ")}` : ""}${lacking.length ? `; not acted on: ${lacking.join(" ")}` : ""}`);

  // Each key pressed reads as the table writes it (the page's own handlers do not hear it).
  await page.evaluate(() => {
    window.vemuKeys = [];
    window.addEventListener("keydown", (event) => {
      if (!["Shift", "Alt", "Control", "Meta"].includes(event.key)) window.vemuKeys.push(window.vemuPage.keyName(event));
      event.stopImmediatePropagation();
      event.preventDefault();
    }, true);
  });
  const keys = Object.keys(tableKeys);
  for (const key of keys) await page.keyboard.press(pressedAs(key));
  const read = await page.evaluate(() => window.vemuKeys);
  const misread = keys.flatMap((key, i) => (read[i] === key ? [] : [`${key} read as "${read[i]}"`]));
  check(read.length === keys.length && misread.length === 0,
    `each of the ${keys.length} keys reads as the table writes it${misread.length ? `; ${misread.join(", ")}` : ""}`);

  const helpRows = await page.evaluate(() =>
    [...document.querySelectorAll("#help-panel dt")].map((dt) => `${dt.textContent} ${dt.nextElementSibling.textContent}`));
  const expected = offered.map((row) => `${row.keys.join(", ")} ${row.help}`);
  check(JSON.stringify(helpRows) === JSON.stringify(expected),
    `the help lists the table's keys and words${JSON.stringify(helpRows) === JSON.stringify(expected) ? "" : `: ${JSON.stringify(helpRows)}`}`);
  await page.close();
}

// axe finds no violation of WCAG 2.1 A and AA while it plays, paused, with the help open, on the
// end card and on the card that waits for a click; so with reduced motion, which starts there.
async function accessibility(check, browser, url, kind) {
  if (kind !== "plain") return;
  const { default: AxeBuilder } = await import("@axe-core/playwright");
  const audit = async (page, what, rulesOff = []) => {
    const { violations } = await new AxeBuilder({ page })
      .withTags(["wcag2a", "wcag2aa", "wcag21a", "wcag21aa"]).disableRules(rulesOff).analyze();
    check(violations.length === 0, `axe, ${what}: no WCAG 2.1 A or AA violation` +
      (violations.length ? `; ${violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).slice(0, 3).join(", ")}`).join("; ")}` : ""));
  };
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, reducedMotion: "reduce" });
  const page = await context.newPage();
  await page.goto(`${url}?look=sharp`);
  check(await statusIs(page, "ready") && (await page.isVisible("#card")),
    "with reduced motion the page starts on the card that waits for a click");
  await audit(page, "the click-to-play card");
  await page.click("#card-button");
  await statusIs(page, "playing");
  await waitUntil(page, async () => (await window.vemuPage.position()) > 0, null, 10_000);
  await audit(page, "playing");
  await page.keyboard.press("Space");
  await statusIs(page, "paused");
  await audit(page, "paused");
  await page.keyboard.press("?");
  check(await page.isVisible("#help-panel"), "? shows the keys");
  await audit(page, "the help open");
  await page.keyboard.press("x");
  check(await page.isHidden("#help-panel"), "and any key hides them");
  await page.evaluate(() => { document.getElementById("video").currentTime = 69.7; });
  await page.keyboard.press("Space");
  await statusIs(page, "ended");
  await audit(page, "the end card");
  await context.close();

  // A phone's narrow bar, and its menu open with the speeds shown.
  const phone = await browser.newContext({ viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true });
  const small = await phone.newPage();
  await small.goto(`${url}?look=sharp`);
  await statusIs(small, "playing");
  await small.evaluate(() => document.getElementById("video").pause());
  await statusIs(small, "paused");
  await audit(small, "paused on a phone");
  await small.locator("#more").tap();
  await small.waitForFunction(() => !document.getElementById("menu").hidden);
  await small.waitForFunction(() => document.getElementById("menu").getAnimations({ subtree: true }).length === 0);
  await audit(small, "the menu open on a phone");
  await small.locator("#menu-rate").tap();
  await small.waitForFunction(() => !document.querySelector("#menu media-playback-rate-menu").hidden);
  await small.waitForFunction(() => document.getElementById("menu").getAnimations({ subtree: true }).length === 0);
  // Open, the speeds lie inside the menu's Speed item, as Media Chrome nests a submenu, so that
  // the item's text holds theirs too, which its name ("Speed 1x") does not; the speeds have the
  // focus then, and each its own name.
  await audit(small, "the speeds open on a phone (but the Speed item's name against its text)",
              ["label-content-name-mismatch"]);
  await phone.close();
}

// The words on the screen: off at first; the Words button turns the descriptions track on, and
// the live region then says the cue of web/words.vtt at each moment the intro comes to, by a
// seek or by playing on (of cues shown together, the latest); turned off, it says nothing more.
async function wordsOnScreen(check, browser, url, kind) {
  if (kind !== "plain") return;
  const words = parseWebVtt(readFileSync(path.join(sourceRoot, "web", "words.vtt"), "utf8"));
  const page = await browser.newPage({ viewport: VIEWPORT });
  await page.goto(`${url}?look=sharp`);
  await page.waitForFunction(() => !document.getElementById("words").hasAttribute("disabled"), null, { timeout: 10_000 });
  const said = () => page.evaluate(() => document.getElementById("words-said").textContent);
  const seek = (t) => page.evaluate((s) => { document.getElementById("video").currentTime = s; }, t);
  // Of the cues on the screen together (the greetings' lines), the one that came last.
  const cueAt = (t) => words.findLast((c) => c.start <= t && t < c.end).text;
  const region = await page.evaluate(() => document.getElementById("words-said").getAttribute("aria-live"));
  check(region === "polite", `the words are said in a live region (aria-live ${region})`);

  await page.waitForFunction(() => !document.getElementById("video").paused, null, { timeout: 10_000 });
  await page.evaluate(() => document.getElementById("video").pause());
  await seek(7.5);
  await page.waitForFunction(() => document.getElementById("video").currentTime >= 7.5, null, { timeout: 10_000 });
  check(await said() === "", "off, it says nothing");

  await page.locator("#words").click();
  const pressed = await page.evaluate(() => document.getElementById("words").getAttribute("aria-pressed"));
  check(pressed === "true" && await waitUntil(page, (text) => document.getElementById("words-said").textContent === text,
                                              cueAt(7.5), 5_000),
        `on (aria-pressed ${pressed}), it says the cue where the intro stands: "${await said()}"`);
  await seek(46.5);
  check(await waitUntil(page, (text) => document.getElementById("words-said").textContent === text, cueAt(46.5), 10_000),
        `a seek says the cue there: "${await said()}"`);
  // Playing on from just before the next cue says that one in turn.
  const next = words.find((c) => c.start > 47);
  await seek(next.start - 0.3);
  await page.evaluate(() => document.getElementById("video").play());
  check(await waitUntil(page, (text) => document.getElementById("words-said").textContent === text, next.text, 10_000),
        `playing on says the next cue: "${await said()}"`);

  await page.locator("#words").click();
  await seek(7.5);
  await page.waitForFunction(() => document.getElementById("video").currentTime < 20, null, { timeout: 10_000 });
  await page.evaluate(() => new Promise((resolve) => document.getElementById("video").addEventListener("timeupdate", resolve, { once: true })));
  check(await said() === "", `turned off, it says nothing more: "${await said()}"`);
  await page.close();
}

// The element alone on a page of its own, as another site puts it: one module script, one tag.
async function elementAlone(check, browser, url, kind) {
  if (kind !== "plain") return;
  const docs = readFileSync(path.join(sourceRoot, "docs", "web.md"), "utf8");
  const snippet = docs.match(/<script type="module"[^>]*><\/script>\s*<vemu-video[^>]*><\/vemu-video>/)?.[0];
  if (!check(snippet !== undefined, "docs/web.md shows the element's snippet")) return;
  const html = `<!doctype html><html lang="en"><title>Another page</title><body>${snippet.replace(/https?:\/\/[^"]*\//, url)}</body></html>`;
  const page = await browser.newPage({ viewport: VIEWPORT });
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.route(`${url}alone.html`, (route) => route.fulfill({ body: html, contentType: "text/html" }));
  await page.goto(`${url}alone.html`);
  const playing = await waitUntil(page, () => {
    const v = document.querySelector("vemu-video");
    return v && !v.paused && v.currentTime > 1;
  }, null, 10_000);
  check(playing, "it plays by itself");
  const size = await page.evaluate(() => {
    const v = document.querySelector("vemu-video");
    return { width: v.clientWidth, height: v.clientHeight, rows: v.shadowRoot.getElementById("picture").height };
  });
  check(size.rows >= 600, `its canvas has room for the crt look (${size.width} x ${size.height}, ${size.rows} rows)`);
  check(errors.length === 0, `no page errors${errors.length ? `: ${errors.join("; ")}` : ""}`);
  await page.close();
}

// The poster and what is known before a play: the page's click-to-play card shows the poster
// and the run's duration and chapters at once; the poster stays until the play's first picture,
// and then goes.
const posterOf = (page) => page.evaluate(async () => {
  const image = document.querySelector("vemu-video").shadowRoot.getElementById("poster");
  if (!image.hidden) await image.decode().catch(() => {});
  const box = image.getBoundingClientRect();
  return { src: image.src, shown: !image.hidden && box.width > 0 && image.naturalWidth > 0 };
});

async function posterAndCard(check, browser, url, kind) {
  if (kind !== "plain") return;
  const scenes = referenceScenes();
  const length = scenes.at(-1).end;
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  // The module's script held back, the card shows before the run's length is known.
  let release = null;
  const held = new Promise((resolve) => { release = resolve; });
  await page.context().route(/\/vemu-[0-9a-f]{8}\.js$/, async (route) => { await held; await route.continue(); });
  await page.goto(`${url}?autoplay=0&time-of-day=12:00:00.00`);
  await page.waitForSelector("#card:not([hidden])", { timeout: 10_000 });
  const early = await page.evaluate(() => ({
    duration: document.getElementById("video").duration,
    time: getComputedStyle(document.querySelector("vemu-time-display")).visibility,
  }));
  check(!(early.duration > 0) && early.time === "hidden",
        `before the length is known the time shows no "0:00 / 0:00" (${JSON.stringify(early)})`);
  release();
  const before = await posterOf(page);
  check(before.shown && before.src.endsWith("/poster.png"), `the click-to-play card shows the poster (${JSON.stringify(before)})`);
  check(await waitUntil(page, () => document.getElementById("video").duration > 0, null, 10_000),
        "the duration is known before the play");
  const known = await page.evaluate(() => {
    const video = document.getElementById("video");
    const chapters = [...video.textTracks].find((t) => t.kind === "chapters");
    return { duration: video.duration, readyState: video.readyState, paused: video.paused,
             ends: [...chapters.cues].map((c) => [c.text, c.endTime]),
             shown: document.querySelector("vemu-time-display").shadowRoot.querySelector("slot").textContent.replace(/\s+/g, " ").trim() };
  });
  const tenths = Math.floor(length * 10);
  const clock = `${Math.floor(tenths / 600)}:${String(Math.floor(tenths / 10) % 60).padStart(2, "0")}.${tenths % 10}`;
  check(Math.abs(known.duration - length) < 1e-6 && known.readyState === 0 && known.paused,
        `it is the run's, the reference's ${length} s, and nothing plays yet (${JSON.stringify({ ...known, ends: undefined })})`);
  check(known.ends.length === scenes.length && known.ends.every(([name, end], i) =>
          name === scenes[i].name && Math.abs(end - scenes[i].end) < 1e-6),
        `the chapters are the scenes already (${known.ends.length} of ${scenes.length})`);
  const timeSeen = await page.evaluate(() => getComputedStyle(document.querySelector("vemu-time-display")).visibility);
  check(known.shown === `0:00 / ${clock}` && timeSeen === "visible", `the time shows it: "${known.shown}" (${timeSeen})`);
  // The card dims the picture, and leaves the bar below it as it is, in reach.
  const overlap = await page.evaluate(() => {
    const card = document.getElementById("card").getBoundingClientRect();
    const bar = document.getElementById("bar").getBoundingClientRect();
    return Math.max(0, Math.min(card.bottom, bar.bottom) - Math.max(card.top, bar.top));
  });
  check(overlap === 0, `the card leaves the bar uncovered (${overlap} px of it under the card)`);

  // At the play's start the poster still shows; it goes once the canvas has a picture.
  await page.evaluate(() => {
    const video = document.getElementById("video");
    const image = video.shadowRoot.getElementById("poster");
    window.posterSeen = {};
    video.addEventListener("playing", () => { window.posterSeen.atPlaying = !image.hidden; }, { once: true });
  });
  await page.click("#card-button");
  check(await waitUntil(page, () => window.posterSeen.atPlaying === true, null, 5_000), "at the play's start the poster still shows");
  check(await waitUntil(page, () => document.getElementById("video").shadowRoot.getElementById("poster").hidden, null, 10_000) &&
        (await page.evaluate(() => document.getElementById("video").picturePlace)) !== null,
        "it goes once the canvas has the intro's picture");
  await page.close();
}

// The element alone with a poster, on a page of its own without the frame: the poster shows
// before a play and follows its attribute, set, changed and removed; the duration is known; a
// play takes the poster away for good.
async function posterAlone(check, browser, url, kind) {
  if (kind !== "plain") return;
  const html = `<!doctype html><html lang="en"><title>Another page</title><body>
    <script type="module" src="${url}vemu-video.js"></script>
    <vemu-video poster="${url}poster.png" time-of-day="12:00:00.00" style="width: 800px; height: 600px"></vemu-video></body></html>`;
  const page = await browser.newPage({ viewport: VIEWPORT });
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.route(`${url}poster-alone.html`, (route) => route.fulfill({ body: html, contentType: "text/html" }));
  await page.goto(`${url}poster-alone.html`);
  await page.waitForFunction(() => customElements.get("vemu-video"), null, { timeout: 10_000 });
  const attribute = (name, value) => page.evaluate(({ name, value }) => {
    const video = document.querySelector("vemu-video");
    if (value === null) video.removeAttribute(name);
    else video.setAttribute(name, value);
  }, { name, value });
  const cases = [
    { what: "as the page gives it", set: null, src: "/poster.png", shown: true },
    { what: "set to another", set: ["poster", `${url}card.png`], src: "/card.png", shown: true },
    { what: "by the property", property: "poster.png", src: "/poster.png", shown: true },
    { what: "removed", set: ["poster", null], shown: false },
    { what: "set again", set: ["poster", "card.png"], src: "/card.png", shown: true },
  ];
  for (const { what, set, property, src, shown } of cases) {
    if (set) await attribute(...set);
    if (property) await page.evaluate((p) => { document.querySelector("vemu-video").poster = p; }, property);
    const got = await posterOf(page);
    check(got.shown === shown && (!src || got.src.endsWith(src)), `alone, the poster ${what}: ${shown ? `shows ${src}` : "shows none"} (${JSON.stringify(got)})`);
  }
  check(await waitUntil(page, () => document.querySelector("vemu-video").duration > 60, null, 10_000),
        "the duration is known before a play");
  await page.evaluate(() => document.querySelector("vemu-video").play());
  check(await waitUntil(page, () => {
    const v = document.querySelector("vemu-video");
    return !v.paused && v.currentTime > 0.5 && v.shadowRoot.getElementById("poster").hidden;
  }, null, 10_000), "played, the poster goes");
  await attribute("poster", "poster.png");
  check(!(await posterOf(page)).shown, "and a poster set after the first picture shows no more");
  check(errors.length === 0, `no page errors${errors.length ? `: ${errors.join("; ")}` : ""}`);
  await page.close();
}

// Every case on the page from one kind of server, in a browser of its own.
async function fromServer(kind) {
  const check = checker(kind);
  const server = await startServer(opts.site, kind);
  const browser = await launchChromium();
  try {
    const cases = [isolation, withoutWorkerCanvas, licence, fatalError, fullscreen, moments, embedded, playToEnd,
                   mediaElement, addressRoundTrip, phone, desktopControls, layouts, keysFromTable, accessibility, wordsOnScreen,
                   elementAlone, posterAndCard, posterAlone];
    for (const run of cases.filter((c) => !opts.only || opts.only.split(",").includes(c.name))) {
      console.log(`== [${kind}] ${run.name}`);
      await run(check, browser, server.url, kind).catch((e) => check(false, `${run.name}: ${e.message.split("\n")[0]}`));
    }
  } finally {
    await browser.close();
    server.stop();
  }
}

const missing = await whatIsMissing(opts.site);
if (missing) {
  console.log(`skipped: ${missing}`);
  process.exit(SKIPPED);
}
await Promise.all(["plain", "isolated"].map(fromServer));
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
