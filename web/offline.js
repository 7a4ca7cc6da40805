// Makes the page installable and playable offline: registers the service worker (sw.js), once
// the page has loaded, so that it never delays the intro's start. A browser without service
// workers, or a page opened from a file, plays as before, online only.
if ("serviceWorker" in navigator && window.isSecureContext) {
  window.addEventListener("load", () => {
    navigator.serviceWorker
      // Its list of files is checked past the HTTP cache, so that a new build is seen at once.
      .register("sw.js", { updateViaCache: "none" })
      .catch((error) => console.warn(`The page will not play offline: ${error.message}`));
  });
}
