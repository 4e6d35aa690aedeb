'use strict';
// Keeps the page, both builds and the bundled picture, so that after one
// visit the page opens and runs without the network. While there is a
// network it comes first, so that a new version of the page is taken at
// once; what it gives is kept for the next time there is none.
const kept = 'edgescope-1';
const files = ['./', 'index.html', 'page.js', 'page.css', 'manifest.webmanifest', '1.jpg',
               'edgescope-64.png', 'edgescope-256.png', 'edgescope-single.js',
               'edgescope-single.wasm', 'edgescope-threads.js', 'edgescope-threads.wasm',
               'edgescope-threads.worker.js'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kept).then((cache) => cache.addAll(files))
                    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
                    .then((names) => Promise.all(names.filter((name) => name !== kept)
                                                   .map((name) => caches.delete(name))))
                    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin)
    return;
  event.respondWith(fetch(request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      event.waitUntil(caches.open(kept).then((cache) => cache.put(request, copy)));
    }
    return response;
  }).catch(() => caches.match(request, {ignoreSearch: true})
                   .then((keptResponse) => keptResponse || Response.error())));
});
