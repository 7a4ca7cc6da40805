// Takes screenshots of the page in headless Chromium at given seconds after it loads, and says
// what the page's status line says at each.
//   node screenshots.mjs [--site DIR] [--out DIR] [--at 0.5,3,20] [--size 1000x700]
//                        [--server plain|isolated] [--query "?look=sharp#t=46.5"] [--dpr 2]
//                        [--touch 1] [--name PREFIX]
// The plain server, the default, is Python's http.server, sending no special headers.
import { mkdirSync } from "node:fs";
import path from "node:path";

import { launchChromium, options, SKIPPED, sourceRoot, startServer, whatIsMissing } from "./browser.mjs";

const opts = options({
  site: path.join(sourceRoot, "build", "web", "site"),
  out: path.join(sourceRoot, "build", "web", "screenshots"),
  at: "0.5,3,20",
  size: "1000x700",
  server: "plain",
  query: "", // the page's query and fragment
  dpr: "1", // the device pixel ratio
  touch: "0", // 1: a phone's touch screen
  name: "at", // the files' prefix
  controls: "0", // 1: the controls stay shown while it plays
  keys: "", // keys pressed once it plays, comma-separated ("?" shows the help)
});

const missing = await whatIsMissing(opts.site);
if (missing) {
  console.log(`skipped: ${missing}`);
  process.exit(SKIPPED);
}
mkdirSync(opts.out, { recursive: true });
const [width, height] = opts.size.split("x").map(Number);
const server = await startServer(opts.site, opts.server);
const browser = await launchChromium();
try {
  const touch = opts.touch === "1";
  const page = await browser.newPage({ viewport: { width, height }, deviceScaleFactor: Number(opts.dpr),
                                       isMobile: touch, hasTouch: touch });
  page.on("console", (m) => console.log(`page: ${m.text()}`));
  await page.goto(server.url + opts.query);
  const loaded = Date.now();
  if (opts.controls === "1") await page.evaluate(() => {
    const screen = document.getElementById("screen");
    screen.setAttribute("autohide", "-1");
    screen.removeAttribute("userinactive");
  });
  if (opts.keys) {
    await page.waitForFunction(() => document.getElementById("status").dataset.state !== "loading");
    for (const key of opts.keys.split(",")) await page.keyboard.press(key);
  }
  for (const seconds of opts.at.split(",").map(Number)) {
    await page.waitForTimeout(Math.max(0, loaded + seconds * 1000 - Date.now()));
    const file = path.join(opts.out, `${opts.name}-${seconds}s.png`);
    await page.screenshot({ path: file });
    const status = await page.textContent("#status");
    console.log(`${file} at ${((Date.now() - loaded) / 1000).toFixed(2)} s: ${status}`);
  }
} finally {
  await browser.close();
  server.stop();
}
