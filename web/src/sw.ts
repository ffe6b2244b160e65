// The page's service worker: every file of the site is kept in a cache named after the build, so
// that after one visit the page opens without a network. Files come from that cache first; a new
// build (a new sw.js) fills a new cache and drops the old one.

declare const N640_FILES: string[];
declare const N640_VERSION: string;

// The part of the worker's global scope used here (the page's type library is the window's).
interface ExtendableEvent extends Event { waitUntil(work: Promise<unknown>): void }
interface FetchEvent extends ExtendableEvent { readonly request: Request; respondWith(response: Promise<Response>): void }
interface WorkerScope {
  registration: { scope: string };
  clients: { claim(): Promise<void> };
  skipWaiting(): Promise<void>;
  addEventListener(type: 'install' | 'activate', listener: (e: ExtendableEvent) => void): void;
  addEventListener(type: 'fetch', listener: (e: FetchEvent) => void): void;
}
const sw = self as unknown as WorkerScope;
const kCache = `n640-${N640_VERSION}`;

sw.addEventListener('install', (e) => {
  e.waitUntil((async () => {
    const cache = await caches.open(kCache);
    await cache.addAll(N640_FILES.map((f) => new URL(f, sw.registration.scope).href));
    await sw.skipWaiting();
  })());
});

sw.addEventListener('activate', (e) => {
  e.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('n640-') && name !== kCache) await caches.delete(name);
    }
    await sw.clients.claim();
  })());
});

sw.addEventListener('fetch', (e) => {
  const url = new URL(e.request.url);
  if (e.request.method !== 'GET' || url.origin !== location.origin) return;
  e.respondWith((async () => {
    const cache = await caches.open(kCache);
    // The address of the page itself is its index.html; a query does not make another file.
    const key = url.pathname.endsWith('/') ? new URL('index.html', url).href : url.origin + url.pathname;
    return (await cache.match(key)) ?? fetch(e.request);
  })());
});
