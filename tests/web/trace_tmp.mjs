import path from "node:path";
import { launchChromium, sourceRoot, startServer } from "./browser.mjs";
const site = path.join(sourceRoot, "build", "web", "site");
const look = process.argv[2] || "crt";
const server = await startServer(site, "plain");
const browser = await launchChromium();
try {
  const page = await browser.newPage({ viewport: { width: 1000, height: 700 } });
  const s = await page.context().newCDPSession(page);
  await page.goto(`${server.url}?bench=1&look=${look}`);
  await page.waitForSelector("#status[data-state=playing]");
  await page.waitForTimeout(7000);
  const events = [];
  s.on("Tracing.dataCollected", (d) => events.push(...d.value));
  const done = new Promise((r) => s.once("Tracing.tracingComplete", r));
  await s.send("Tracing.start", { categories: "devtools.timeline,disabled-by-default-devtools.timeline,toplevel,blink,cc,gpu,v8", transferMode: "ReportEvents" });
  await page.waitForTimeout(10000);
  await s.send("Tracing.end");
  await done;
  // main thread: CrRendererMain
  const names = new Map();
  for (const e of events) if (e.ph === "M" && e.name === "thread_name") names.set(`${e.pid}:${e.tid}`, e.args.name);
  const agg = new Map();
  for (const e of events) {
    if (e.ph !== "X" || e.dur === undefined) continue;
    const t = names.get(`${e.pid}:${e.tid}`) || "?";
    const k = `${t} | ${e.name}`;
    const a = agg.get(k) || { n: 0, dur: 0, self: 0 };
    a.n++; a.dur += e.dur; agg.set(k, a);
  }
  const rows = [...agg.entries()].sort((a, b) => b[1].dur - a[1].dur).slice(0, 45);
  for (const [k, a] of rows) console.log((a.dur / 1000).toFixed(1).padStart(9), "ms", String(a.n).padStart(6), k);
} finally {
  await browser.close();
  process.exit(0);
}
