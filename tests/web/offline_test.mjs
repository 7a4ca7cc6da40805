// The page offline, in headless Chromium: after one visit its service worker keeps the site,
// so that a reload with the network off plays; a new build's files replace the old build's
// cache, and play offline in turn.
//   node offline_test.mjs [--site DIR]
// It serves a copy of the site, which it changes as a new build would (tools/site-files.mjs
// lists its files again and names the worker after the new build).
import { cpSync, mkdtempSync, readFileSync, rmSync, utimesSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

import { launchChromium, options, SKIPPED, sourceRoot, startServer, whatIsMissing } from "./browser.mjs";
import { writeFileList } from "../../tools/site-files.mjs";

const opts = options({ site: path.join(sourceRoot, "build", "web", "site") });
const missing = await whatIsMissing(opts.site);
if (missing) {
  console.log(`skipped: ${missing}`);
  process.exit(SKIPPED);
}

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? "ok" : "FAILED"}: ${what}`);
  if (!ok) ++failures;
}

const site = mkdtempSync(path.join(tmpdir(), "vemu-offline-"));
cpSync(opts.site, site, { recursive: true });
const server = await startServer(site);
const browser = await launchChromium();

// Resolves once `test` (async, in the page) gives a true value; rejects after 10 s.
async function until(page, test, argument, what) {
  const deadline = Date.now() + 10_000;
  for (;;) {
    if (await page.evaluate(test, argument)) return;
    if (Date.now() > deadline) throw new Error(`no ${what} within 10 s`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// The page plays: it says so, and period time goes on.
async function plays(page) {
  await page.waitForSelector("#status[data-state=playing]", { timeout: 10_000 });
  const before = await page.evaluate(() => window.vemuPage.periodNanoseconds());
  await until(page, (t) => window.vemuPage.periodNanoseconds().then((now) => now > t + 1e8), before,
              "period time going on");
  return true;
}

// The caches the site has, once the worker of `build` controls the page and the cache of any
// other build has gone.
async function cachesOnceControlled(page, build) {
  await until(page, async (name) => {
    const keys = await caches.keys();
    return navigator.serviceWorker.controller !== null && keys.length === 1 && keys[0] === name;
  }, `vemu-${build}`, `control by the worker of ${build} alone`).catch((error) => console.log(error.message));
  return page.evaluate(() => caches.keys());
}

try {
  const context = await browser.newContext({ viewport: { width: 1000, height: 700 } });
  const page = await context.newPage();
  const offlineFailures = [];
  page.on("requestfailed", (request) => offlineFailures.push(request.url()));

  const first = writeFileList(site);
  await page.goto(`${server.url}?look=sharp`);
  check(await plays(page), "the first visit plays");
  const kept = await cachesOnceControlled(page, first.build);
  check(kept.length === 1 && kept[0] === `vemu-${first.build}`, `one cache, of this build: ${kept.join(", ")}`);

  await context.setOffline(true);
  check(await page.reload().then(() => plays(page)).catch(() => false), "offline, a reload plays");
  check(offlineFailures.length === 0, `offline, nothing failed to load: ${offlineFailures.join(", ")}`);

  // A new build: another stylesheet, and so another list and another worker.
  await context.setOffline(false);
  const { entries } = JSON.parse(readFileSync(path.join(site, "files.json"), "utf8"));
  const css = path.join(site, entries["vemu.css"]);
  writeFileSync(css, `${readFileSync(css, "utf8")}\n:root { --build: second; }\n`);
  const second = writeFileList(site);
  // A real build comes seconds later; Python's server compares modification times to the
  // second, and would answer a check made within the same second with "not modified".
  const later = Date.now() / 1000 + 2;
  for (const name of [entries["vemu.css"], "files.json", "sw.js"]) utimesSync(path.join(site, name), later, later);
  check(second.build !== first.build, "a changed file gives another build");
  await page.reload();
  const left = await cachesOnceControlled(page, second.build);
  check(left.length === 1 && left[0] === `vemu-${second.build}`,
        `the new build's cache replaces the old: ${left.join(", ")}`);

  await context.setOffline(true);
  check(await page.reload().then(() => plays(page)).catch(() => false), "offline again, the new build plays");
  const build = await page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue("--build").trim());
  check(build === "second", `offline, the new build's own files show (--build: "${build}")`);
  await context.close();
} finally {
  await browser.close();
  server.stop();
  rmSync(site, { recursive: true, force: true });
}

console.log(failures ? `${failures} check(s) failed` : "all checks passed");
process.exit(failures ? 1 : 0);
