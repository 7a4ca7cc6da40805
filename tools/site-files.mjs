// The web build's last step: the files of the site that depend on the rest of it.
//   index.html            web/index.html, with the tags that need the site's address where it
//                         says "<!-- site address -->" (none without an address: a preview tag
//                         with a wrong address is worse than none)
//   manifest.webmanifest  the installed app: its name, colours and icons
//   oembed.json           a video and its iframe snippet, for sites that embed shared links
//                         (only with an address: the snippet has to name it)
//   site-files.js         every file of the site and its content hash, which the service
//                         worker (sw.js) keeps the site's files under
// usage: node tools/site-files.mjs --source WEB_DIR --site SITE_DIR [--url https://host/path/]
// Files are written only when they change, so that the build's step leaves the rest as it was.
import { createHash } from "node:crypto";
import { existsSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";

export const TITLE = "VEMU, a self-running EGA intro";
// The iframe snippet's size: a 4:3 picture of 800 x 600 CSS pixels, tall enough for the crt
// look's three rows a line at a device pixel ratio of 1, and the controls under it.
export const EMBED = { width: 800, height: 680 };
export const CARD = { file: "card.png", width: 1200, height: 630, alt: "The title word VEMU drawn in coloured strokes over a wallpaper of zeros" };
const MARKER = /^[ \t]*<!-- site address -->\r?\n/m;
// The service worker itself, what only other sites read, and the icons that the browser
// fetches once when the page is installed: the worker keeps the rest, what the page loads.
const NOT_KEPT = ["sw.js", "site-files.js", CARD.file, "oembed.json", "icon-192.png", "icon-512.png",
                  "apple-touch-icon.png"];

// The site's address as given, with the one slash a folder ends with; throws when it is no
// absolute http(s) address, since every tag made from it would be wrong.
export function siteAddress(given) {
  let url;
  try {
    url = new URL(given);
  } catch {
    throw new Error(`the site's address is not an address: ${given}`);
  }
  if (!["http:", "https:"].includes(url.protocol) || url.search || url.hash) {
    throw new Error(`the site's address must be http(s) with no query or fragment: ${given}`);
  }
  if (!url.pathname.endsWith("/")) url.pathname += "/";
  return url.href;
}

const escapeAttribute = (text) =>
  text.replaceAll("&", "&amp;").replaceAll('"', "&quot;").replaceAll("<", "&lt;").replaceAll(">", "&gt;");

const attributes = (pairs) =>
  Object.entries(pairs).map(([name, value]) => `${name}="${escapeAttribute(String(value))}"`).join(" ");
const link = (pairs) => `<link ${attributes(pairs)}>`;
const meta = (pairs) => `<meta ${attributes(pairs)}>`;

// The tags that name the site's address, one a line; none without one.
export function addressTags(address) {
  if (!address) return [];
  const image = new URL(CARD.file, address).href;
  return [
    link({ rel: "canonical", href: address }),
    link({ rel: "alternate", type: "application/json+oembed", href: new URL("oembed.json", address).href, title: TITLE }),
    meta({ property: "og:url", content: address }),
    meta({ property: "og:image", content: image }),
    meta({ property: "og:image:width", content: CARD.width }),
    meta({ property: "og:image:height", content: CARD.height }),
    meta({ property: "og:image:alt", content: CARD.alt }),
    meta({ name: "twitter:card", content: "summary_large_image" }),
    meta({ name: "twitter:image", content: image }),
    meta({ name: "twitter:image:alt", content: CARD.alt }),
  ];
}

// web/index.html with the address's tags in place of its marker, indented as the marker was.
export function pageWithAddress(html, address) {
  const marker = MARKER.exec(html);
  if (!marker) throw new Error('index.html has no "<!-- site address -->" line for the tags');
  const indent = /^[ \t]*/.exec(marker[0])[0];
  const lines = addressTags(address).map((line) => `${indent}${line}\n`).join("");
  return html.replace(MARKER, lines);
}

export function oembed(address) {
  const snippet =
    `<iframe src="${escapeAttribute(address)}" width="${EMBED.width}" height="${EMBED.height}"` +
    ` title="VEMU" allow="fullscreen" style="border: 0"></iframe>`;
  return {
    version: "1.0",
    type: "video",
    title: TITLE,
    provider_name: "VEMU",
    provider_url: address,
    html: snippet,
    width: EMBED.width,
    height: EMBED.height,
    thumbnail_url: new URL(CARD.file, address).href,
    thumbnail_width: CARD.width,
    thumbnail_height: CARD.height,
  };
}

// The icons beside it are rendered from dist/icons by the build.
export function manifest() {
  return {
    name: TITLE,
    short_name: "VEMU",
    description: "A 70-second self-running EGA intro, played exactly, online or not.",
    start_url: "./",
    scope: "./",
    display: "standalone",
    orientation: "any",
    background_color: "#000000",
    theme_color: "#000000",
    icons: [
      { src: "favicon.svg", sizes: "any", type: "image/svg+xml" },
      { src: "icon-192.png", sizes: "192x192", type: "image/png" },
      { src: "icon-512.png", sizes: "512x512", type: "image/png" },
    ],
  };
}

// Every file of the site that the page can load, by name, with its SHA-256, and the
// build's version: the hash of that list, which names the worker's cache.
export function fileList(site) {
  const files = {};
  for (const name of readdirSync(site, { recursive: true }).map(String).sort()) {
    const path = join(site, name);
    if (NOT_KEPT.includes(name) || !statSync(path).isFile()) continue;
    files[name.split("\\").join("/")] = createHash("sha256").update(readFileSync(path)).digest("hex");
  }
  const version = createHash("sha256").update(JSON.stringify(files)).digest("hex").slice(0, 16);
  return { version, files };
}

function writeIfChanged(path, text) {
  if (existsSync(path) && readFileSync(path, "utf8") === text) return;
  writeFileSync(path, text);
}

export function writeSite({ source, site, url }) {
  const address = url ? siteAddress(url) : null;
  writeIfChanged(join(site, "index.html"), pageWithAddress(readFileSync(join(source, "index.html"), "utf8"), address));
  writeIfChanged(join(site, "manifest.webmanifest"), `${JSON.stringify(manifest(), null, 2)}\n`);
  const oembedPath = join(site, "oembed.json");
  if (address) writeIfChanged(oembedPath, `${JSON.stringify(oembed(address), null, 2)}\n`);
  else rmSync(oembedPath, { force: true });
  writeFileList(site);
}

// The list the service worker imports; a new build's list differs, and so the browser installs
// the new worker, which keeps the new files in a new cache and drops the old.
export function writeFileList(site) {
  const list = fileList(site);
  writeIfChanged(join(site, "site-files.js"), `self.siteFiles = ${JSON.stringify(list, null, 1)};\n`);
  return list;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const { values } = parseArgs({
    options: { source: { type: "string" }, site: { type: "string" }, url: { type: "string" }, "list-only": { type: "boolean" } },
  });
  try {
    if (!values.site) throw new Error("--site SITE_DIR is needed");
    if (values["list-only"]) writeFileList(values.site);
    else if (!values.source) throw new Error("--source WEB_DIR is needed");
    else writeSite(values);
  } catch (error) {
    console.error(`site-files: ${error.message}`);
    process.exit(1);
  }
}
