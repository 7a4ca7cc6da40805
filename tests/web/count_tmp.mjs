import path from "node:path";
import { launchChromium, sourceRoot, startServer } from "./browser.mjs";
const site = path.join(sourceRoot, "build", "web", "site");
const server = await startServer(site, "plain");
const browser = await launchChromium();
try {
  const page = await browser.newPage({ viewport: { width: 1000, height: 700 } });
  await page.goto(`${server.url}?bench=1&look=crt`);
  await page.waitForSelector("#status[data-state=playing]");
  for (let i = 0; i < 12; ++i) {
    await page.waitForTimeout(5000);
    console.log(await page.evaluate(() => JSON.stringify({ ...window.__c, t: (window.vemuPage.periodNanoseconds() / 1e9).toFixed(1) })));
  }
} finally { await browser.close(); process.exit(0); }
