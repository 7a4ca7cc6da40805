// Lighthouse's audit of the built site, served locally, with its desktop and mobile presets:
// prints the Accessibility, Best Practices, SEO and Performance scores, and what kept any of
// them under 100. A benchmark, not a test: its scores depend on the machine's load.
//   node audit.mjs [--site DIR] [--runs N] [--path ?autoplay=0]
import * as chromeLauncher from "chrome-launcher";
import lighthouse from "lighthouse";
import desktopConfig from "lighthouse/core/config/desktop-config.js";
import path from "node:path";

import { findOnPath, options, SKIPPED, sourceRoot, startServer, whatIsMissing } from "./browser.mjs";

const opts = options({ site: path.join(sourceRoot, "build", "web", "site"), runs: "1", path: "" });
const missing = await whatIsMissing(opts.site);
if (missing) {
  console.log(`skipped: ${missing}`);
  process.exit(SKIPPED);
}

const CATEGORIES = ["accessibility", "best-practices", "seo", "performance"];
const PRESETS = { desktop: desktopConfig, mobile: undefined }; // Lighthouse's default is mobile

const server = await startServer(opts.site);
const flags = ["--headless", "--disable-gpu", "--no-first-run"];
if (process.getuid?.() === 0) flags.push("--no-sandbox");
const chrome = await chromeLauncher.launch({ chromePath: findOnPath("chromium", "chromium-browser"), chromeFlags: flags });
try {
  for (const [preset, config] of Object.entries(PRESETS)) {
    for (let run = 1; run <= Number(opts.runs); ++run) {
      const { lhr } = await lighthouse(`${server.url}${opts.path}`,
        { port: chrome.port, output: "json", logLevel: "error", onlyCategories: CATEGORIES }, config);
      const scores = CATEGORIES.map((id) => `${lhr.categories[id].title} ${Math.round(lhr.categories[id].score * 100)}`);
      const metrics = ["first-contentful-paint", "largest-contentful-paint", "total-blocking-time", "cumulative-layout-shift"]
        .map((id) => `${lhr.audits[id].title} ${lhr.audits[id].displayValue}`);
      console.log(`${preset} run ${run}: ${scores.join(", ")}`);
      console.log(`  ${metrics.join(", ")}`);
      for (const id of CATEGORIES) {
        for (const ref of lhr.categories[id].auditRefs) {
          const audit = lhr.audits[ref.id];
          if (ref.weight > 0 && audit.score !== null && audit.score < 1) {
            console.log(`  ${id}: ${audit.id} (${audit.score}) ${audit.title} ${audit.displayValue ?? ""}`);
            // The elements it found wanting, as far as it names them.
            for (const item of (audit.details?.items ?? []).slice(0, 3)) {
              const node = item.node ?? item.items?.[0]?.node;
              if (node) console.log(`    ${node.snippet} ${node.explanation ?? ""}`.replace(/\s+/g, " "));
            }
          }
        }
      }
    }
  }
} finally {
  await chrome.kill();
  server.stop();
}
