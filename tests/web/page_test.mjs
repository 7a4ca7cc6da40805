// The browser version in headless Chromium, end to end: the page served by tools/serve-web.py,
// the text screen while the intro calibrates, the equipment notice read back from the canvas
// against the real font, the end with status 0, and the messages for a page that is not
// cross-origin isolated and for a fatal error.
//
//   node page_test.mjs --site DIR --reference PATH
//
// Exits 0 when every check passes, 1 on a failure and 77 (skipped) when the web build,
// Chromium or playwright-core is missing.
import { execFileSync } from "node:child_process";
import path from "node:path";

import {
  launchChromium,
  options,
  SKIPPED,
  sourceRoot,
  startServer,
  whatIsMissing,
} from "./browser.mjs";

const NOTICE = " ** EGUIBMENT USED: 286 10 MHZ - EGA **";
const WIDTH = 320;
const HEIGHT = 200;
const VIEWPORT = { width: 1000, height: 700 };
const END_TIMEOUT_MS = 150_000; // the intro lasts about 70 s
const BLACK = [0, 0, 0];
const WHITE = [255, 255, 255]; // colour 15
const LIGHT_GREY = [170, 170, 170]; // colour 7, the text cursor
// Smooth scaling may shade a sampled pixel centre slightly.
const TOLERANCE = 24;

const opts = options({
  site: path.join(sourceRoot, "build", "web", "site"),
  reference: path.join(sourceRoot, "build", "release", "tests", "web", "vemu_web_reference"),
});

let passed = 0;
let failed = 0;
function check(condition, what) {
  console.log(`${condition ? "ok  " : "FAIL"} ${what}`);
  if (condition) ++passed;
  else ++failed;
  return condition;
}

// --- the canvas as a picture ---------------------------------------------------------------------

// The canvas's pixels, read back in the page.
async function readCanvas(page) {
  const { width, height, base64 } = await page.evaluate(() => {
    const canvas = document.getElementById("picture");
    const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    let binary = "";
    for (let i = 0; i < data.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    }
    return { width: canvas.width, height: canvas.height, base64: btoa(binary) };
  });
  const data = Buffer.from(base64, "base64");
  return {
    width,
    height,
    at: (x, y) => {
      const i = (y * width + x) * 4;
      return [data[i], data[i + 1], data[i + 2]];
    },
  };
}

const near = (a, b) => a.every((v, i) => Math.abs(v - b[i]) <= TOLERANCE);
const name = (c) => `(${c.join(", ")})`;

// The 4:3 rectangle the picture fills, centred: worked out here as the window's tests do, not
// taken from the page.
function pictureRect(width, height) {
  const w = Math.min(width, Math.floor((height * 4) / 3));
  const h = Math.floor((w * 3) / 4);
  return { x: Math.floor((width - w) / 2), y: Math.floor((height - h) / 2), w, h };
}

// The 320 x 200 picture, read at the centre of each logical pixel.
function logicalPixels(picture) {
  const r = pictureRect(picture.width, picture.height);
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

function checkNotice(picture, where) {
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

function checkBorderBlack(picture, where) {
  const r = pictureRect(picture.width, picture.height);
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
  const r = pictureRect(picture.width, picture.height);
  const line = r.h / 350;
  const inCursor = (x, y) => x <= r.x + r.w / 80 + 1 && y >= r.y + 10 * line && y <= r.y + 14 * line + 1;
  for (let y = 0; y < picture.height; ++y) {
    for (let x = 0; x < picture.width; ++x) {
      const c = picture.at(x, y);
      if (near(c, BLACK)) continue;
      if (!(inCursor(x, y) && x >= r.x && y >= r.y)) return `graphics at (${x}, ${y}) ${name(c)}`;
    }
  }
  return near(picture.at(r.x + Math.floor(r.w / 160), Math.floor(r.y + 12 * line)), LIGHT_GREY) ? "on" : "off";
}

// --- the cases ---------------------------------------------------------------------------------

async function statusOf(page) {
  return page.evaluate(() => {
    const s = document.getElementById("status");
    return { state: s.dataset.state, status: s.dataset.status, text: s.textContent };
  });
}

async function playToEnd(browser, url) {
  const page = await browser.newPage({ viewport: VIEWPORT });
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  const loaded = Date.now();
  const seconds = () => (Date.now() - loaded) / 1000;
  await page.goto(url);
  check(await page.evaluate(() => window.crossOriginIsolated), "the served page is cross-origin isolated");

  // The text screen until the graphics mode comes on: black, the cursor blinking.
  const states = [];
  let graphicsAt = null;
  while (seconds() < 15) {
    const state = textScreenState(await readCanvas(page));
    if (state.startsWith("graphics")) {
      graphicsAt = seconds();
      break;
    }
    states.push(state);
  }
  check(states.length > 0 && states.every((s) => s === "on" || s === "off"), `text screen first: black but for the cursor (${states.length} reads)`);
  check(states.includes("on") && states.includes("off"), `text screen: the cursor blinks (${states.join(" ")})`);
  check(graphicsAt !== null && graphicsAt > 0.8 && graphicsAt < 10, `the graphics mode comes on after the calibration, at ${graphicsAt} s`);
  if (graphicsAt === null) return page.close();

  // The equipment notice stays up for five seconds.
  for (const after of [0.5, 2.5]) {
    await page.waitForTimeout(Math.max(0, (graphicsAt + after - seconds()) * 1000));
    const picture = await readCanvas(page);
    const where = `${seconds().toFixed(1)} s after loading`;
    checkNotice(picture, where);
    checkBorderBlack(picture, where);
  }
  check((await statusOf(page)).state === "playing", "the page says it is playing");

  await page.waitForSelector("#status[data-state=ended], #status[data-state=error]", { timeout: END_TIMEOUT_MS });
  const end = await statusOf(page);
  check(end.state === "ended" && end.status === "0", `the page reports the end: "${end.text}" (state ${end.state}, status ${end.status}) after ${seconds().toFixed(1)} s`);
  check(/ended.*exit status 0/.test(end.text), "the end is said in words, with the status");
  check(await page.isVisible("#again"), "a button offers to play it again");
  await page.waitForTimeout(100);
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
    checkNotice(await readCanvas(page), "play again");
  }
  await page.close();
}

async function withoutIsolation(browser, url) {
  const page = await browser.newPage({ viewport: VIEWPORT });
  // The same server, its isolation headers dropped on the way, as a server without them would.
  await page.route("**/*", async (route) => {
    const response = await route.fetch();
    const headers = { ...response.headers() };
    delete headers["cross-origin-opener-policy"];
    delete headers["cross-origin-embedder-policy"];
    await route.fulfill({ response, headers });
  });
  await page.goto(url);
  await page.waitForSelector("#message:not([hidden])", { timeout: 10_000 }).catch(() => null);
  const text = (await page.textContent("#message")) || "";
  check(!(await page.evaluate(() => window.crossOriginIsolated)), "without the headers the page is not isolated");
  check(await page.isVisible("#message"), "without isolation: a message instead of a blank canvas");
  check(/cross-origin isolated/.test(text) && /Cross-Origin-Opener-Policy: same-origin/.test(text) && /Cross-Origin-Embedder-Policy: require-corp/.test(text), `the message names the headers: "${text.slice(0, 80)}…"`);
  check((await statusOf(page)).state === "error", "the status line says the intro cannot play");
  await page.close();
}

// A fatal error cannot be provoked in the real intro, so the module's answer about the end is
// stood in for; what is checked is how the page presents it.
async function fatalError(browser, url) {
  const page = await browser.newPage({ viewport: VIEWPORT });
  await page.goto(url);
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

async function fullscreen(browser, url) {
  const page = await browser.newPage({ viewport: VIEWPORT });
  await page.goto(url);
  check(await page.isEnabled("#fullscreen"), "a fullscreen button beside the picture");
  await page.click("#fullscreen");
  const element = await page
    .waitForFunction(() => document.fullscreenElement?.id, null, { timeout: 3_000 })
    .then((h) => h.jsonValue())
    .catch(() => null);
  check(element === "screen", `the button puts the picture fullscreen (${element})`);
  await page.close();
}

const missing = await whatIsMissing(opts.site);
if (missing) {
  console.log(`skipped: ${missing}`);
  process.exit(SKIPPED);
}
const server = await startServer(opts.site);
const browser = await launchChromium();
try {
  for (const run of [withoutIsolation, fatalError, fullscreen, playToEnd]) {
    console.log(`== ${run.name}`);
    await run(browser, server.url).catch((e) => check(false, `${run.name}: ${e.message.split("\n")[0]}`));
  }
} finally {
  await browser.close();
  server.stop();
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
