// The site's generated files (tools/site-files.mjs): the preview tags only with a good
// address, the oEmbed snippet naming it, and the service worker's list of files and hashes.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { test } from "node:test";

import { addressTags, fileList, oembed, pageWithAddress, siteAddress } from "../../tools/site-files.mjs";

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
  assert.equal(json.html, '<iframe src="https://example.org/vemu/" width="800" height="680" title="VEMU"' +
                          ' allow="fullscreen" style="border: 0"></iframe>');
  assert.deepEqual([json.width, json.height], [800, 680]);
  assert.equal(json.thumbnail_url, "https://example.org/vemu/card.png");
});

test("the service worker's list: every file the page loads, by its SHA-256, and a version of them all", () => {
  const site = mkdtempSync(path.join(tmpdir(), "vemu-site-"));
  try {
    mkdirSync(path.join(site, "assets"));
    const files = { "index.html": "<!doctype html>", "assets/page-1.js": "1", "sw.js": "", "card.png": "" };
    for (const [name, text] of Object.entries(files)) writeFileSync(path.join(site, name), text);
    const sha = (text) => createHash("sha256").update(text).digest("hex");
    const first = fileList(site);
    assert.deepEqual(first.files, { "assets/page-1.js": sha("1"), "index.html": sha("<!doctype html>") });
    assert.match(first.version, /^[0-9a-f]{16}$/);
    writeFileSync(path.join(site, "assets/page-1.js"), "2");
    assert.notEqual(fileList(site).version, first.version, "a changed file changes the version");
    writeFileSync(path.join(site, "assets/page-1.js"), "1");
    assert.equal(fileList(site).version, first.version, "the same files give the same version");
  } finally {
    rmSync(site, { recursive: true, force: true });
  }
});
