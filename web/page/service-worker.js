// The site's worker: it keeps every file of the site in a cache of this
// build's own and answers from it first, so that the game plays offline once
// it has been opened. A new build is a new worker (the build writes its
// digest below), which fills a new cache from the host, takes over at once
// and deletes the caches of other builds; the visit after that shows it.
'use strict';

// Written by the build: a digest of the site's other files, and their
// addresses relative to this worker.
const kSite = {version: '', files: []};

// The scope in the name keeps copies of the site in other folders of one
// host apart: each deletes only its own old caches.
const kCachePrefix = `peruko-quiz ${self.registration.scope} `;
const kCacheName = kCachePrefix + kSite.version;
const kIndex = new URL('index.html', self.registration.scope).href;

self.addEventListener('install', (event) => {
  event.waitUntil(
    (async () => {
      const cache = await caches.open(kCacheName);
      // From the host, never from the browser's HTTP cache, which may still
      // hold the files of the build before.
      await cache.addAll(kSite.files.map((file) => new Request(file, {cache: 'reload'})));
      await self.skipWaiting();
    })(),
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    (async () => {
      for (const name of await caches.keys()) {
        if (name.startsWith(kCachePrefix) && name !== kCacheName) {
          await caches.delete(name);
        }
      }
      await self.clients.claim();
    })(),
  );
});

self.addEventListener('fetch', (event) => {
  const {request} = event;
  if (request.method !== 'GET') {
    return;
  }
  // The site's folder is its index.html, with whatever query it is given.
  const url = new URL(request.url);
  const navigation = request.mode === 'navigate';
  const key = navigation && url.origin + url.pathname === self.registration.scope ? kIndex : request;
  event.respondWith(
    (async () => {
      const cached = await caches.match(key, {cacheName: kCacheName, ignoreSearch: navigation});
      return cached ?? fetch(request);
    })(),
  );
});
