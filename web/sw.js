// The service worker: keeps every file of one build in a cache named after the build, so that
// the game starts and plays offline after the first visit. A new build is a new sw.js (its id
// changes with any file's contents): it caches the new files, takes over, and drops the old
// build's cache; the next visit starts the new build. Anything else (driver scripts a test
// fetches) goes to the network.
const BUILD = '@WS_BUILD_ID@';
const CACHE = 'wildscope-' + BUILD;
const FILES = [@WS_FILES@];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: 'reload' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('wildscope-') && n !== CACHE).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  // The page answers every address with its query (?scene=, ?script=) from the one cached page.
  const navigation = request.mode === 'navigate';
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(navigation ? './' : request, { ignoreSearch: navigation }))
    .then((hit) => hit || fetch(request)));
});
