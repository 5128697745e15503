// Installable and playable offline from the site: its manifest, its icon
// for an iPhone's home screen, and its worker, which keeps the site. The
// page asks for them only where its own policy lets it, in the site's
// index.html, and only over http or https: from disk, or on its own from a
// server, it asks for nothing beyond itself. Without a worker the page
// plays all the same, online.
function offerSite() {
  const ownPolicy = document.querySelector('meta[http-equiv="Content-Security-Policy"]')?.content ?? '';
  if (!/^https?:$/.test(location.protocol) || !/(?:^|;)\s*worker-src 'self'/.test(ownPolicy)) {
    return;
  }
  for (const [rel, href] of [
    ['manifest', 'manifest.webmanifest'],
    ['apple-touch-icon', 'icons/maskable-512.png'],
  ]) {
    const link = document.createElement('link');
    link.rel = rel;
    link.href = href;
    document.head.append(link);
  }
  const workerAddress = pagePolicy.worker();
  // A frame of an opaque origin (sandboxed without the site's own) has no
  // worker, and Chromium throws at the very asking: the page plays online.
  try {
    navigator.serviceWorker?.register(workerAddress).catch(() => {});
  } catch {
    // No worker here.
  }
}
