// The page's notices of settings it cannot use, and its click-to-play poster, in headless
// Chromium at a phone's size and a laptop's: the notice says what web/settings.js says, a
// 300-character moment does not widen the page, a moment past the end is named as such, and
// ?autoplay=0 shows the title's poster.
//   node notice_test.mjs [--site DIR] [--shots DIR]   (--shots: saves what it saw as PNGs)
import { mkdirSync } from "node:fs";
import path from "node:path";

import { launchChromium, options, SKIPPED, sourceRoot, startServer, whatIsMissing } from "./browser.mjs";
import { momentNotices, noticeText, readSettings } from "../../web/settings.js";

const opts = options({ site: path.join(sourceRoot, "build", "web", "site"), shots: "" });
const missing = await whatIsMissing(opts.site);
if (missing) {
  console.log(`skipped: ${missing}`);
  process.exit(SKIPPED);
}
if (opts.shots) mkdirSync(opts.shots, { recursive: true });

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? "ok" : "FAILED"}: ${what}`);
  if (!ok) ++failures;
}

const LONG = "x".repeat(300);
const SIZES = [[390, 844], [1280, 800]];
const server = await startServer(opts.site);
const browser = await launchChromium();

const status = (page) => page.evaluate(() => {
  const s = document.getElementById("status");
  return { state: s.dataset.state, text: s.textContent };
});
const pageWidth = (page) => page.evaluate(() => document.documentElement.scrollWidth);

try {
  for (const [width, height] of SIZES) {
    const size = `${width}x${height}`;
    const page = await browser.newPage({ viewport: { width, height } });
    const shot = (name) => opts.shots && page.screenshot({ path: path.join(opts.shots, `${name}-${size}.png`) });

    await page.goto(`${server.url}?look=sharp`);
    await page.waitForSelector("#status[data-state=playing]", { state: "attached", timeout: 10_000 });
    const plainWidth = await pageWidth(page);

    const bad = `?t=${LONG}&speed=0&look=sharp`;
    await page.goto(`${server.url}${bad}`);
    await page.waitForSelector("#status[data-notice]", { state: "attached", timeout: 10_000 });
    const settings = readSettings({ search: bad, hash: "" });
    const expected = noticeText([...settings.notices, ...momentNotices(settings.values, { unknown: true })]);
    // The settings' own notices come at once, the moment's once the module has read it.
    await page.waitForFunction((want) => document.getElementById("status").textContent === want, expected,
                               { timeout: 10_000 }).catch(() => {});
    const said = await status(page);
    check(said.text === expected, `${size}: the notice names each setting and what plays instead: "${said.text}"`);
    const widened = await pageWidth(page);
    check(widened <= plainWidth, `${size}: a 300-character ?t= does not widen the page (${widened} px, ${plainWidth} px without)`);
    await shot("notice");

    await page.goto(`${server.url}?look=sharp#t=99999`);
    await page.waitForSelector("#status[data-state=ended]", { state: "attached", timeout: 10_000 });
    await page.waitForFunction(() => /past the end/.test(document.getElementById("status").textContent),
                               null, { timeout: 10_000 }).catch(() => null);
    const end = await status(page);
    check(/^#t=99999: past the end of the intro \(1:\d\d\.\d\); showing its end\. The intro has ended/.test(end.text),
          `${size}: a moment past the end is named as such: "${end.text}"`);
    await shot("past-end");

    await page.goto(`${server.url}?autoplay=0`);
    await page.waitForSelector("#card:not([hidden])", { timeout: 10_000 });
    const poster = await page.evaluate(async () => {
      const image = document.getElementById("video").shadowRoot.getElementById("poster");
      await image.decode();
      const box = image.getBoundingClientRect();
      return { url: image.src, shown: !image.hidden && box.width > 0, width: image.naturalWidth,
               height: image.naturalHeight };
    }).catch(() => null);
    check(poster?.url.endsWith("/poster.png") && poster.shown && poster.width * 3 === poster.height * 4,
          `${size}: the click-to-play card shows the 4:3 poster (${JSON.stringify(poster)})`);
    await shot("click-to-play");
    await page.close();
  }
} finally {
  await browser.close();
  server.stop();
}

console.log(failures ? `${failures} check(s) failed` : "all checks passed");
process.exit(failures ? 1 : 0);
