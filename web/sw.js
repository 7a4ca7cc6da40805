// The service worker: it keeps every file of the site the page loads (site-files.js lists them
// with their SHA-256) in a cache named after the build, so that a second visit plays with the
// network off. A new build's list differs, so the browser installs the new worker, which keeps
// the new files; once it takes over, the old build's cache goes.
importScripts("site-files.js");
const { version, files } = self.siteFiles;
const CACHE = `vemu-${version}`;

const hex = (buffer) => Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, "0")).join("");

// Fetches one file past the browser's HTTP cache and checks it against its hash: a server
// still between two builds gives no mix of both, and this worker is not installed.
async function fetchChecked(name) {
  const response = await fetch(new Request(name, { cache: "no-store" }));
  if (!response.ok) throw new Error(`${name}: ${response.status}`);
  const hash = hex(await crypto.subtle.digest("SHA-256", await response.clone().arrayBuffer()));
  if (hash !== files[name]) throw new Error(`${name} is not the file of build ${version}`);
  return response;
}

self.addEventListener("install", (event) => {
  event.waitUntil(
    (async () => {
      const cache = await caches.open(CACHE);
      const names = Object.keys(files);
      const responses = await Promise.all(names.map(fetchChecked));
      await Promise.all(names.map((name, i) => cache.put(name, responses[i])));
      // The page loads all its files at its start, so a page already open is not mixed up by
      // a new build's worker taking over at once.
      await self.skipWaiting();
    })(),
  );
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    (async () => {
      for (const name of await caches.keys()) {
        if (name.startsWith("vemu-") && name !== CACHE) await caches.delete(name);
      }
      await self.clients.claim();
    })(),
  );
});

// The file a request of this site asks for, by its name in the list: the page itself for its
// folder's address, whatever its query (the settings).
function keptName(request) {
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (request.method !== "GET" || url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) {
    return null;
  }
  const name = decodeURIComponent(url.pathname.slice(scope.pathname.length)) || "index.html";
  return Object.hasOwn(files, name) ? name : null;
}

self.addEventListener("fetch", (event) => {
  const name = keptName(event.request);
  if (!name) return; // the network's, as without a worker
  event.respondWith(
    caches.open(CACHE).then(async (cache) => (await cache.match(name)) ?? fetch(event.request)),
  );
});
