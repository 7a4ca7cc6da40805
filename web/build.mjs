// Builds the page's site: the module (vemu.js, vemu.wasm, as emcc wrote them), the worker that
// runs it (player.js), the element (vemu-video.js), the page around it (page.js, vemu.css,
// index.html) and the licence. Every file but index.html, LICENSE.txt and vemu-video.js (the
// name other sites embed the element by: one line that loads its bundle, which the page loads
// too) carries a hash of its content in its name, so that a cache can keep it for good;
// files.json lists every file of the site, each under the name it is served as.
//
//   node build.mjs --module DIR --out DIR
import { createHash } from "node:crypto";
import {
  copyFileSync,
  mkdirSync,
  readFileSync,
  readdirSync,
  renameSync,
  rmSync,
  writeFileSync,
} from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

import * as esbuild from "esbuild";

const here = path.dirname(fileURLToPath(import.meta.url));
const argv = process.argv.slice(2);
const option = (name) => {
  const i = argv.indexOf(`--${name}`);
  if (i < 0 || i + 1 >= argv.length) {
    console.error(`usage: node build.mjs --module DIR --out DIR (missing --${name})`);
    process.exit(2);
  }
  return argv[i + 1];
};
const moduleDir = option("module");
const TARGET = ["chrome109", "firefox115", "safari16"];
const out = option("out");

// A name's stem with the first 8 hex digits of its content's SHA-256, as esbuild names its own.
function hashedName(file) {
  const hash = createHash("sha256").update(readFileSync(file)).digest("hex").slice(0, 8);
  const { name, ext } = path.parse(file);
  return `${name}-${hash}${ext}`;
}

function copyHashed(file) {
  const name = hashedName(file);
  copyFileSync(file, path.join(out, name));
  return name;
}

// The module's script, minified: emcc leaves its names whole, and as a factory (MODULARIZE)
// they are all its own, free to shorten.
async function minifyHashed(file) {
  const { code } = await esbuild.transform(readFileSync(file, "utf8"), {
    minify: true,
    target: TARGET,
  });
  const minified = path.join(out, path.basename(file));
  writeFileSync(minified, code);
  const name = hashedName(minified);
  renameSync(minified, path.join(out, name));
  return name;
}

// Media Chrome writes its elements' HTML and CSS as indented template literals, which a
// minifier keeps as they are; the indents mean nothing there (no element of it keeps white
// space), as at the start of any line of script, so they go.
const unindentMediaChrome = {
  name: "unindent-media-chrome",
  setup(build) {
    build.onLoad({ filter: /[\\/]node_modules[\\/]media-chrome[\\/].*\.js$/ }, (args) => ({
      contents: readFileSync(args.path, "utf8").replace(/\n[ \t]+/g, "\n"),
      loader: "js",
    }));
  },
};

// Parts of Media Chrome the page never uses, which the parts it does use import all the same:
// the keyboard-shortcuts dialog (the page has its help, and the controller's hotkeys are off),
// the gesture receiver (gestures are off: the page takes its clicks and taps itself) and the
// preview thumbnail (the time range has no preview images). Each becomes what its importer
// reads of it, which keeps a tenth of the page's script out of every visit.
const inertElement =
  'export default class { static shadowRootOptions = { mode: "open" }; static getTemplateHTML() { return ""; } }';
const unusedMediaChrome = {
  "media-keyboard-shortcuts-dialog.js":
    'export const getHotkeyToken = (key) => (key === " " ? "nospace" : `no${key.toLowerCase()}`);',
  "media-gesture-receiver.js": inertElement,
  "media-preview-thumbnail.js": inertElement,
};
const leaveOutUnusedMediaChrome = {
  name: "leave-out-unused-media-chrome",
  setup(build) {
    const names = Object.keys(unusedMediaChrome).map((name) => name.replace(".", "\\."));
    const filter = new RegExp(`^\\./(${names.join("|")})$`);
    build.onResolve({ filter }, (args) =>
      args.importer.includes(`${path.sep}media-chrome${path.sep}`)
        ? { path: path.basename(args.path), namespace: "unused-media-chrome" }
        : undefined,
    );
    build.onLoad({ filter: /.*/, namespace: "unused-media-chrome" }, (args) => ({
      contents: unusedMediaChrome[args.path],
      loader: "js",
    }));
  },
};

// The page's script takes the element from its bundle of its own (`served`), as other sites do,
// instead of a second copy inside the page's.
const elementOf = (served) => ({
  name: "element-of-its-own",
  setup(build) {
    build.onResolve({ filter: /^\.\/vemu-video\.js$/ }, () => ({ path: `./${served}`, external: true }));
  },
});

// Builds entry points into the site; gives the name each was written as.
async function bundle(entries, { hashed = true, define = {}, format = "esm", plugins = [] } = {}) {
  const result = await esbuild.build({
    entryPoints: entries.map((entry) => path.join(here, entry)),
    bundle: true,
    minify: true,
    format,
    target: TARGET,
    outdir: out,
    entryNames: hashed ? "[name]-[hash]" : "[name]",
    define: Object.fromEntries(Object.entries(define).map(([k, v]) => [k, JSON.stringify(v)])),
    metafile: true,
    plugins: [unindentMediaChrome, leaveOutUnusedMediaChrome, ...plugins],
    logLevel: "warning",
  });
  const names = {};
  for (const [output, { entryPoint }] of Object.entries(result.metafile.outputs)) {
    if (entryPoint) names[path.basename(entryPoint)] = path.basename(output);
  }
  return names;
}

rmSync(out, { recursive: true, force: true });
mkdirSync(out, { recursive: true });

const module = {
  script: await minifyHashed(path.join(moduleDir, "vemu.js")),
  wasm: copyHashed(path.join(moduleDir, "vemu.wasm")),
};
const worker = await bundle(["player.js"], {
  format: "iife",
  define: { VEMU_MODULE_SCRIPT: module.script, VEMU_MODULE_WASM: module.wasm },
});
const elementDefines = { VEMU_PLAYER_SCRIPT: worker["player.js"] };
const element = await bundle(["vemu-video.js"], { define: elementDefines });
const page = await bundle(["page.js", "vemu.css"], { plugins: [elementOf(element["vemu-video.js"])] });
// Other sites embed the element by a name that stays: it is the hashed bundle's, which the page
// loads too.
writeFileSync(path.join(out, "vemu-video.js"), `export * from "./${element["vemu-video.js"]}";\n`);

const html = readFileSync(path.join(here, "index.html"), "utf8")
  .replace('href="vemu.css"', `href="${page["vemu.css"]}"`)
  .replace(/^([ \t]*)<script type="module" src="page.js"><\/script>$/m, (line, indent) =>
    // The element's bundle, which the page's script imports, fetched beside it.
    `${indent}<script type="module" src="${page["page.js"]}"></script>\n` +
    `${indent}<link rel="modulepreload" href="${element["vemu-video.js"]}">`);
if (html.includes('"page.js"') || html.includes('"vemu.css"')) {
  throw new Error("index.html names page.js or vemu.css in a way this build does not rewrite");
}
writeFileSync(path.join(out, "index.html"), html);
copyFileSync(path.join(here, "..", "LICENSE"), path.join(out, "LICENSE.txt"));

const files = readdirSync(out).filter((name) => name !== "files.json").sort();
const entries = { ...worker, ...page, "vemu-video.js": "vemu-video.js", element: element["vemu-video.js"],
                  "vemu.js": module.script, "vemu.wasm": module.wasm };
writeFileSync(path.join(out, "files.json"), `${JSON.stringify({ entries, files }, null, 2)}\n`);
