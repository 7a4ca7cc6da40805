import path from "node:path";
import { launchChromium, sourceRoot, startServer } from "./browser.mjs";
const site = process.env.SITE || path.join(sourceRoot, "build", "web", "site");
const look = process.argv[2] || "crt";
const server = await startServer(site, "plain");
const browser = await launchChromium();
try {
  const page = await browser.newPage({ viewport: { width: 1000, height: 700 } });
  const s = await page.context().newCDPSession(page);
  await s.send("Performance.enable");
  await page.goto(`${server.url}?bench=1&look=${look}`);
  await page.waitForSelector("#status[data-state=playing]");
  await page.waitForTimeout(7000);
  await s.send("Profiler.enable");
  await s.send("Profiler.setSamplingInterval", { interval: 100 });
  const t0 = (await s.send("Performance.getMetrics")).metrics.find((m) => m.name === "TaskDuration").value;
  await s.send("Profiler.start");
  await page.waitForTimeout(10000);
  const { profile } = await s.send("Profiler.stop");
  const t1 = (await s.send("Performance.getMetrics")).metrics.find((m) => m.name === "TaskDuration").value;
  console.log("task share", ((t1 - t0) / 10 * 100).toFixed(2), "%");
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const self = new Map();
  const dt = profile.timeDeltas;
  for (let i = 0; i < profile.samples.length; ++i) {
    const n = byId.get(profile.samples[i]);
    const name = `${n.callFrame.functionName || "(anon)"} ${path.basename(n.callFrame.url)}:${n.callFrame.lineNumber}`;
    self.set(name, (self.get(name) || 0) + (dt[i] || 0));
  }
  const parent = new Map();
  for (const n of profile.nodes) for (const c of n.children || []) parent.set(c, n.id);
  const incl = new Map();
  for (let i = 0; i < profile.samples.length; ++i) {
    const seen = new Set();
    for (let id = profile.samples[i]; id !== undefined; id = parent.get(id)) {
      const n = byId.get(id);
      const name = `${n.callFrame.functionName || "(anon)"} ${path.basename(n.callFrame.url)}:${n.callFrame.lineNumber}`;
      if (seen.has(name)) continue;
      seen.add(name);
      incl.set(name, (incl.get(name) || 0) + (dt[i] || 0));
    }
  }
  console.log("--- inclusive");
  for (const [name, us] of [...incl.entries()].sort((a, b) => b[1] - a[1]).slice(0, 40)) console.log((us / 1000).toFixed(1).padStart(8), "ms", name);
  console.log("--- self");
  const rows = [...self.entries()].sort((a, b) => b[1] - a[1]).slice(0, 30);
  for (const [name, us] of rows) console.log((us / 1000).toFixed(1).padStart(8), "ms", name);
} finally {
  await browser.close();
  server.close?.();
  process.exit(0);
}
