// The web build's last step, after web/build.mjs: the files of the site that depend on the rest.
//   index.html            the bundle's, with the tags that need the site's address where it
//                         says "<!-- site address -->" (none without an address: a preview tag
//                         with a wrong address is worse than none)
//   the icons, posters   the favicon, touch and app icons (rendered by the build), and the
//   and words             posters and the words on the screen (WebVTT) of web/
//   manifest.webmanifest  the installed app: its name, colours and icons
//   oembed.json           a video and its iframe snippet, for sites that embed shared links
//                         (only with an address: the snippet has to name it)
//   files.json            the bundle's list, now of every file of the site, the page's files
//                         among them (all but NOT_THE_PAGES), and the build: a hash of all their
//                         contents
//   sw.js                 the service worker, named after that build, which keeps the files
//                         files.json lists
// usage: node tools/site-files.mjs --source WEB_DIR --icons ICON_DIR --site SITE_DIR
//                                  [--url https://host/path/]
import { createHash } from "node:crypto";
import { copyFileSync, readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";

export const TITLE = "VEMU, a self-running EGA intro";
// The iframe snippet's size, as docs/web.md gives it: the page's margins around a 4:3 picture
// of 800 x 600 CSS pixels, tall enough for the crt look's three rows a line at a device pixel
// ratio of 1, and the footer under it.
export const EMBED = { width: 840, height: 680 };
export const CARD = { file: "card.png", width: 1200, height: 630, alt: "The title word VEMU drawn in coloured strokes over a wallpaper of zeros" };
const MARKER = /^[ \t]*<!-- site address -->\r?\n/m;
// What the build writes beside the bundle: vemu-capture's files of web/ (the posters, the
// words on the screen) and the icons it renders.
const CAPTURED = ["poster.png", CARD.file, "words.vtt"];
// What only other sites and a browser installing the page fetch: a shared link's card and
// oEmbed JSON, the installed app's icons. Every other file is the page's: what a visit loads,
// which the service worker keeps.
export const NOT_THE_PAGES = ["card.png", "oembed.json", "apple-touch-icon.png", "icon-192.png", "icon-512.png"];
// The service worker's line that names the build it keeps.
const BUILD_LINE = /^const BUILD = "[^"\n]*";$/m;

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

// Every file of the site but the list and the worker, by name, and the build: a hash of
// their names and contents, which the worker's cache is named after.
export function fileList(site) {
  const files = readdirSync(site, { recursive: true })
    .map((name) => String(name).split("\\").join("/"))
    .filter((name) => !["files.json", "sw.js"].includes(name) && statSync(join(site, name)).isFile())
    .sort();
  const hash = createHash("sha256");
  for (const name of files) hash.update(`${name}\0`).update(readFileSync(join(site, name))).update("\0");
  return { build: hash.digest("hex").slice(0, 16), files };
}

export function writeSite({ source, icons, site, url }) {
  const address = url ? siteAddress(url) : null;
  const index = join(site, "index.html");
  writeFileSync(index, pageWithAddress(readFileSync(index, "utf8"), address));
  for (const name of readdirSync(icons)) copyFileSync(join(icons, name), join(site, name));
  for (const name of CAPTURED) copyFileSync(join(source, name), join(site, name));
  writeFileSync(join(site, "manifest.webmanifest"), `${JSON.stringify(manifest(), null, 2)}\n`);
  if (address) writeFileSync(join(site, "oembed.json"), `${JSON.stringify(oembed(address), null, 2)}\n`);
  copyFileSync(join(source, "sw.js"), join(site, "sw.js"));
  return writeFileList(site);
}

// files.json lists every file of the site and the page's that the service worker keeps, and
// sw.js names the build it keeps. A new build's
// worker differs from the old one, so the browser installs it, and it keeps the new files in a
// new cache and drops the old.
export function writeFileList(site) {
  const listPath = join(site, "files.json");
  const workerPath = join(site, "sw.js");
  const { build, files } = fileList(site);
  const list = JSON.parse(readFileSync(listPath, "utf8"));
  const page = files.filter((name) => !NOT_THE_PAGES.includes(name));
  writeFileSync(listPath, `${JSON.stringify({ ...list, build, files: [...files, "sw.js"], page }, null, 2)}\n`);
  const worker = readFileSync(workerPath, "utf8");
  if (!BUILD_LINE.test(worker)) throw new Error('sw.js has no line const BUILD = "..."; to name its build in');
  writeFileSync(workerPath, worker.replace(BUILD_LINE, `const BUILD = "${build}";`));
  return { build, files };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const { values } = parseArgs({
    options: { source: { type: "string" }, icons: { type: "string" }, site: { type: "string" }, url: { type: "string" } },
  });
  try {
    for (const name of ["source", "icons", "site"]) {
      if (!values[name]) throw new Error(`--${name} DIR is needed`);
    }
    writeSite(values);
  } catch (error) {
    console.error(`site-files: ${error.message}`);
    process.exit(1);
  }
}
