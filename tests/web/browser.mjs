// What the browser tests share: the page's own server on a free loopback port, and Debian's
// Chromium, headless, driven through playwright-core (no browser of its own is downloaded).
import { spawn } from "node:child_process";
import { accessSync, constants, existsSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

export const SKIPPED = 77;
const here = path.dirname(fileURLToPath(import.meta.url));
export const sourceRoot = path.resolve(here, "..", "..");

// The first of these programs on PATH, or null.
export function findOnPath(...names) {
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of names) {
      const file = path.join(dir, name);
      try {
        accessSync(file, constants.X_OK);
        return file;
      } catch {
        // not here
      }
    }
  }
  return null;
}

// Why the browser tests cannot run here, or null when they can.
export async function whatIsMissing(site) {
  if (!existsSync(path.join(site, "files.json")) || !existsSync(path.join(site, "index.html"))) {
    return `no web build in ${site} (cmake --preset web && cmake --build --preset web)`;
  }
  if (!findOnPath("chromium", "chromium-browser")) return "no chromium on PATH (apt-get install chromium)";
  if (!findOnPath("python3")) return "no python3 on PATH";
  try {
    await import("playwright-core");
  } catch {
    return `no playwright-core (npm ci --prefix ${path.relative(process.cwd(), here) || "."})`;
  }
  return null;
}

// The servers the page is tested from: a plain static server that sends no header of its own
// (Python's), and tools/serve-web.py sending the cross-origin isolation headers.
export const SERVERS = {
  plain: (site) => ["-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", site],
  isolated: (site) => [path.join(sourceRoot, "tools", "serve-web.py"), "--isolated", "0", site],
};

// One of SERVERS on a port the system picks; resolves to { url, stop() }.
export function startServer(site, kind = "plain") {
  // Python's own server logs every request on stderr.
  const errors = kind === "plain" ? "ignore" : "inherit";
  const server = spawn("python3", SERVERS[kind](site), { stdio: ["ignore", "pipe", errors] });
  return new Promise((resolve, reject) => {
    let output = "";
    server.on("error", reject);
    server.on("exit", (code) => reject(new Error(`the ${kind} server exited with ${code}`)));
    server.stdout.on("data", (chunk) => {
      output += chunk;
      const address = output.match(/http:\/\/127\.0\.0\.1:(\d+)\//);
      if (address) {
        server.removeAllListeners("exit");
        resolve({ url: `http://127.0.0.1:${address[1]}/`, kind, stop: () => server.kill() });
      }
    });
  });
}

export async function launchChromium() {
  const { chromium } = await import("playwright-core");
  const args = [
    "--headless",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
  ];
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  return chromium.launch({
    executablePath: findOnPath("chromium", "chromium-browser"),
    headless: true,
    args,
  });
}

// The command line's --name value options, with defaults.
export function options(defaults) {
  const result = { ...defaults };
  const argv = process.argv.slice(2);
  for (let i = 0; i < argv.length; ++i) {
    const name = argv[i].replace(/^--/, "");
    if (!(name in defaults) || i + 1 >= argv.length) {
      console.error(`unknown option or missing value: ${argv[i]}`);
      process.exit(2);
    }
    result[name] = argv[++i];
  }
  return result;
}
