// Registers the service worker that keeps the site for visits without a network.

export function keepForOffline(): void {
  if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
  // After the page shows, so the worker's downloads do not compete with the first load.
  navigator.serviceWorker.register('sw.js').catch(() => { /* the page still works online */ });
}
