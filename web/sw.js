// The service worker: it keeps the files of the site that the page loads, as files.json lists
// them ("page"), in a cache named after the build, so that a second visit plays with the
// network off; the rest (what other sites and an installing browser fetch) is the network's.
// The build writes its name here; a new build's worker differs, so the browser installs it,
// which keeps the new files; once it takes over, the old build's cache goes.
const BUILD = "unnamed";
const CACHE = `vemu-${BUILD}`;
// The site's list, past the browser's HTTP cache; a server still between two builds gives no
// mix of both, and this worker is not installed.
async function keptFiles() {
  const response = await fetch(new Request("files.json", { cache: "no-store" }));
  if (!response.ok) throw new Error(`files.json: ${response.status}`);
  const { build, page } = await response.json();
  if (build !== BUILD) throw new Error(`files.json is of build ${build}, not ${BUILD}`);
  return page;
}

async function fetchFile(name) {
  const response = await fetch(new Request(name, { cache: "no-store" }));
  if (!response.ok) throw new Error(`${name}: ${response.status}`);
  return response;
}

self.addEventListener("install", (event) => {
  event.waitUntil(
    (async () => {
      const cache = await caches.open(CACHE);
      const names = await keptFiles();
      const responses = await Promise.all(names.map(fetchFile));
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

// The file a request of this site asks for, by its name: the page itself for its folder's
// address, whatever its query (the settings).
function keptName(request) {
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (request.method !== "GET" || url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) {
    return null;
  }
  return decodeURIComponent(url.pathname.slice(scope.pathname.length)) || "index.html";
}

self.addEventListener("fetch", (event) => {
  const name = keptName(event.request);
  if (!name) return; // the network's, as without a worker
  // What this build does not keep is the network's too.
  event.respondWith(
    caches.open(CACHE).then(async (cache) => (await cache.match(name)) ?? fetch(event.request)),
  );
});
