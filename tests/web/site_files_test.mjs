// The site's generated files (tools/site-files.mjs): the preview tags only with a good
// address, the oEmbed snippet naming it, and the site's list of files with the build it names
// the service worker after.
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { test } from "node:test";

import { addressTags, oembed, pageWithAddress, siteAddress, writeFileList } from "../../tools/site-files.mjs";

const source = readFileSync(new URL("../../web/index.html", import.meta.url), "utf8");

test("the site's address: absolute http(s), ending in one slash, or refused", () => {
  const cases = [
    ["https://example.org", "https://example.org/"],
    ["https://example.org/vemu", "https://example.org/vemu/"],
    ["http://127.0.0.1:8000/a/b/", "http://127.0.0.1:8000/a/b/"],
    ["vemu/", null],
    ["ftp://example.org/", null],
    ["https://example.org/?x=1", null],
    ["https://example.org/#t=3", null],
  ];
  for (const [given, address] of cases) {
    if (address) assert.equal(siteAddress(given), address, given);
    else assert.throws(() => siteAddress(given), /address/, given);
  }
});

test("without an address the page has no tag that needs one, and none is left half made", () => {
  const page = pageWithAddress(source, null);
  assert.doesNotMatch(page, /og:url|og:image|twitter:card|twitter:image|canonical|oembed|site address/);
  for (const tag of ["og:title", "og:description", 'name="description"', "apple-touch-icon", "manifest"]) {
    assert.match(page, new RegExp(tag), tag);
  }
});

test("with an address every tag that needs one names it, escaped", () => {
  const address = siteAddress('https://example.org/a&"b');
  const page = pageWithAddress(source, address);
  const tags = addressTags(address);
  for (const tag of tags) assert.ok(page.includes(tag), tag);
  assert.doesNotMatch(page, /site address/);
  const urls = [...page.matchAll(/(?:content|href)="(https?:[^"]*)"/g)].map((m) => m[1]);
  assert.deepEqual(urls, [
    "https://example.org/a&amp;%22b/",
    "https://example.org/a&amp;%22b/oembed.json",
    "https://example.org/a&amp;%22b/",
    "https://example.org/a&amp;%22b/card.png",
    "https://example.org/a&amp;%22b/card.png",
  ]);
  assert.match(page, /<meta property="og:image:width" content="1200">/);
  assert.match(page, /<meta name="twitter:card" content="summary_large_image">/);
});

test("the oEmbed JSON is a video whose snippet is an iframe of the site", () => {
  const json = oembed("https://example.org/vemu/");
  assert.equal(json.type, "video");
  assert.equal(json.version, "1.0");
  assert.equal(json.html, '<iframe src="https://example.org/vemu/" width="840" height="680" title="VEMU"' +
                          ' allow="fullscreen" style="border: 0"></iframe>');
  assert.deepEqual([json.width, json.height], [840, 680]);
  assert.equal(json.thumbnail_url, "https://example.org/vemu/card.png");
});

test("the site's list: every file, the build a hash of them all, and the worker named after it", () => {
  const site = mkdtempSync(path.join(tmpdir(), "vemu-site-"));
  try {
    mkdirSync(path.join(site, "assets"));
    const files = { "index.html": "<!doctype html>", "assets/page-1.js": "1", "card.png": "",
                    "sw.js": 'const BUILD = "unnamed";\nconst CACHE = `vemu-${BUILD}`;\n',
                    "files.json": '{ "entries": { "page.js": "assets/page-1.js" } }' };
    for (const [name, text] of Object.entries(files)) writeFileSync(path.join(site, name), text);
    const first = writeFileList(site);
    const list = JSON.parse(readFileSync(path.join(site, "files.json"), "utf8"));
    assert.deepEqual(list.files, ["assets/page-1.js", "card.png", "index.html", "sw.js"]);
    assert.deepEqual(list.page, ["assets/page-1.js", "index.html"], "the page's files: not the card, nor the worker");
    assert.deepEqual(list.entries, { "page.js": "assets/page-1.js" }, "the bundle's entries stay");
    assert.match(first.build, /^[0-9a-f]{16}$/);
    assert.equal(list.build, first.build);
    const worker = () => readFileSync(path.join(site, "sw.js"), "utf8");
    assert.equal(worker(), `const BUILD = "${first.build}";\nconst CACHE = \`vemu-\${BUILD}\`;\n`);
    writeFileSync(path.join(site, "assets/page-1.js"), "2");
    const second = writeFileList(site);
    assert.notEqual(second.build, first.build, "a changed file changes the build");
    assert.match(worker(), new RegExp(`^const BUILD = "${second.build}";$`, "m"), "and the worker names it");
    writeFileSync(path.join(site, "assets/page-1.js"), "1");
    assert.equal(writeFileList(site).build, first.build, "the same files give the same build");
    writeFileSync(path.join(site, "sw.js"), "// no build here\n");
    assert.throws(() => writeFileList(site), /const BUILD/, "a worker that cannot be named is refused");
  } finally {
    rmSync(site, { recursive: true, force: true });
  }
});
