// vemu-capture's web-ready videos in headless Chromium: each plays in a <video> element to its
// end with the intro's duration, and a frame drawn onto a canvas matches the captured frame of
// the same moment (PSNR at least 40 dB). The .webm always plays; the .mp4 (H.264) plays when
// this Chromium has the codec, and is skipped with a note when it has not. Their subtitle
// streams are in the way of neither; the text tracks Chromium shows for them are printed.
//
//   node video_test.mjs --capture PATH
//
// Exits 0 when every check passes, 1 on a failure and 77 (skipped) when Chromium or
// playwright-core is missing.
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";

import { findOnPath, launchChromium, options, SKIPPED, startServer } from "./browser.mjs";

// 640 x 400: every enlarged pixel a block of 2 x 2, a small file that decodes fast.
const WIDTH = 640;
const HEIGHT = 400;
const RATE = 60;
const DURATION = 69.8;
// Moments to compare: the opening titles over the wallpaper, and the greetings.
const FRAMES = [700, 2900];
const GOAL_DB = 40;

const opts = options({ capture: "" });
const failures = [];
function check(condition, message) {
  if (!condition) {
    failures.push(message);
    console.log(`FAIL: ${message}`);
  }
}

async function missing() {
  if (!findOnPath("chromium", "chromium-browser")) return "no chromium on PATH";
  try {
    await import("playwright-core");
  } catch {
    return "no playwright-core (npm ci --prefix tests/web)";
  }
  return null;
}

function psnr(actual, expected) {
  let sum = 0;
  let count = 0;
  for (let i = 0, j = 0; j < expected.length; i += 4, j += 3) {
    for (let c = 0; c < 3; ++c) {
      const d = actual[i + c] - expected[j + c];
      sum += d * d;
      ++count;
    }
  }
  const mse = sum / count;
  return mse === 0 ? Infinity : 10 * Math.log10((255 * 255) / mse);
}

// In the page: the video from its bytes (a blob seeks freely whatever the server does).
async function openVideo(page, url, type) {
  return page.evaluate(
    async ({ url, type }) => {
      const video = document.createElement("video");
      if (!video.canPlayType(type)) return { playable: false };
      const blob = await (await fetch(url)).blob();
      video.muted = true;
      video.src = URL.createObjectURL(blob);
      document.body.append(video);
      window.video = video;
      await new Promise((resolve, reject) => {
        video.onloadedmetadata = resolve;
        video.onerror = () => reject(new Error(`cannot load ${url}: ${video.error?.message}`));
      });
      const tracks = Array.from(video.textTracks, (t) => `${t.kind} "${t.label}" ${t.language}`);
      return { playable: true, duration: video.duration, width: video.videoWidth,
               height: video.videoHeight, tracks };
    },
    { url, type },
  );
}

// The frame shown at `seconds`, once the element has presented it: after a seek, "seeked" may
// come before the new frame replaces the old one on a canvas. A file may store only the changed
// pictures, each lasting until the next, but never longer than a second (a key frame comes at
// least once a second), so the frame at `seconds` starts within the second before it; the
// moments compared are further apart than that.
async function frameAt(page, seconds) {
  return page.evaluate(async (t) => {
    const video = window.video;
    const presented = new Promise((resolve) => {
      const wait = (now, metadata) => {
        if (metadata.mediaTime <= t && t - metadata.mediaTime < 1) resolve();
        else video.requestVideoFrameCallback(wait);
      };
      video.requestVideoFrameCallback(wait);
    });
    const seeked = new Promise((resolve) => {
      video.onseeked = resolve;
    });
    video.currentTime = t;
    await Promise.all([presented, seeked]);
    const canvas = document.createElement("canvas");
    canvas.width = video.videoWidth;
    canvas.height = video.videoHeight;
    const context = canvas.getContext("2d");
    context.drawImage(video, 0, 0);
    return Array.from(context.getImageData(0, 0, canvas.width, canvas.height).data);
  }, seconds);
}

// Plays from the start, as fast as the element allows, and waits for its end.
async function playToEnd(page) {
  return page.evaluate(async () => {
    const video = window.video;
    video.currentTime = 0;
    video.playbackRate = 16;
    const ended = new Promise((resolve) => {
      video.onended = resolve;
    });
    await video.play();
    await ended;
    return { ended: video.ended, at: video.currentTime };
  });
}

// The captured frames FRAMES, from vemu-capture's raw frames through a pipe.
function capturedFrames() {
  const frameBytes = WIDTH * HEIGHT * 3;
  const wanted = new Map(FRAMES.map((n) => [n, Buffer.alloc(frameBytes)]));
  const child = spawn(opts.capture, ["--scale", "2", "--raw", "-"], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  let offset = 0;
  child.stdout.on("data", (chunk) => {
    for (const [n, frame] of wanted) {
      const start = n * frameBytes - offset;
      const from = Math.max(0, start);
      const to = Math.min(chunk.length, start + frameBytes);
      if (from < to) chunk.copy(frame, from - start, from, to);
    }
    offset += chunk.length;
  });
  return new Promise((resolve, reject) => {
    child.on("error", reject);
    child.on("exit", (code) => (code === 0 ? resolve(wanted) : reject(new Error(`raw: ${code}`))));
  });
}

async function checkVideo(page, server, name, type, raw) {
  const info = await openVideo(page, server.url + name, type);
  if (!info.playable) {
    console.log(`${name}: this Chromium cannot play ${type}; skipped`);
    return false;
  }
  check(info.width === WIDTH && info.height === HEIGHT,
        `${name}: ${info.width} x ${info.height}, not ${WIDTH} x ${HEIGHT}`);
  check(Math.abs(info.duration - DURATION) < 0.02, `${name}: lasts ${info.duration} s`);
  // The file's subtitle stream shows here only in a Chromium that exposes in-band text tracks.
  console.log(`${name}: text tracks in Chromium: ${info.tracks.length ? info.tracks.join(", ") : "none"}`);
  for (const n of FRAMES) {
    const pixels = await frameAt(page, (n + 0.5) / RATE);
    const db = psnr(pixels, raw.get(n));
    console.log(`${name}: frame ${n} in Chromium, PSNR ${db.toFixed(2)} dB`);
    check(db >= GOAL_DB, `${name}: frame ${n} read back at ${db.toFixed(2)} dB, under ${GOAL_DB}`);
  }
  const end = await playToEnd(page);
  check(end.ended && Math.abs(end.at - DURATION) < 0.02, `${name}: ended at ${end.at} s`);
  return true;
}

async function main() {
  const why = await missing();
  if (why) {
    console.log(`skipped: ${why}`);
    process.exit(SKIPPED);
  }
  const work = mkdtempSync(path.join(os.tmpdir(), "vemu-video-web-"));
  let browser;
  let server;
  try {
    for (const name of ["intro.webm", "intro.mp4"]) {
      execFileSync(opts.capture, ["--scale", "2", "--video", path.join(work, name)]);
    }
    writeFileSync(path.join(work, "index.html"), "<!doctype html><title>video</title><body>");
    const frames = await capturedFrames();
    server = await startServer(work);
    browser = await launchChromium();
    const page = await browser.newPage();
    await page.goto(server.url);
    check(await checkVideo(page, server, "intro.webm", 'video/webm; codecs="vp9"', frames),
          "the .webm does not play");
    await page.reload();
    await checkVideo(page, server, "intro.mp4", 'video/mp4; codecs="avc1.640028"', frames);
  } finally {
    await browser?.close();
    server?.stop();
    rmSync(work, { recursive: true, force: true });
  }
  if (failures.length) {
    console.log(`${failures.length} checks failed`);
    process.exit(1);
  }
  console.log("video in Chromium: all checks passed");
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
