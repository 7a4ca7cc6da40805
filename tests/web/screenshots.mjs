// Takes screenshots of the page in headless Chromium at given seconds after it loads, and says
// what the page's status line says at each.
//   node screenshots.mjs [--site DIR] [--out DIR] [--at 0.5,3,20] [--size 1000x700]
//                        [--server plain|isolated]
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
  const page = await browser.newPage({ viewport: { width, height } });
  page.on("console", (m) => console.log(`page: ${m.text()}`));
  await page.goto(server.url);
  const loaded = Date.now();
  for (const seconds of opts.at.split(",").map(Number)) {
    await page.waitForTimeout(Math.max(0, loaded + seconds * 1000 - Date.now()));
    const file = path.join(opts.out, `at-${seconds}s.png`);
    await page.screenshot({ path: file });
    const status = await page.textContent("#status");
    console.log(`${file} at ${((Date.now() - loaded) / 1000).toFixed(2)} s: ${status}`);
  }
} finally {
  await browser.close();
  server.stop();
}
