// Keeps the site in the browser so that a page opened once also opens
// without a network: every file is fetched from the server when it answers
// (so that a new version arrives at once) and kept; when the server cannot
// be reached the kept copy is served.
'use strict';

const CACHE = 'endplate-site';
const FILES = ['./', 'index.html', 'page.js', 'exercise.js', 'endplate.js', 'endplate.wasm', 'icon.svg',
               'exercises/index.json'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    try {
      const response = await fetch(request);
      if (response.ok) {
        await cache.put(request, response.clone());
        return response;
      }
      const kept = await cache.match(request, {ignoreSearch: true});
      return kept || response;
    } catch (error) {
      const kept = await cache.match(request, {ignoreSearch: true});
      if (kept) return kept;
      throw error;
    }
  })());
});
