// Serves the built site on http://127.0.0.1:PORT (a secure context, as WebHID needs), gzip when
// the browser takes it, with an ETag so that a file the browser has is not sent again, and prints
// the address. PORT 0 takes a free port.
import { createServer } from 'node:http';
import { appendFileSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { extname, join, normalize, sep } from 'node:path';
import { createHash } from 'node:crypto';
import { gzipSync } from 'node:zlib';

const [root, portText = '8640'] = process.argv.slice(2);
if (!root) {
  console.error('usage: node serve.mjs SITE_FOLDER [PORT]');
  process.exit(2);
}
const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
  '.xml': 'application/xml', '.cfg': 'application/octet-stream', '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};
// Compressed once at the start, as a static host keeps its .gz files beside the others.
const gzipped = new Map();
const etags = new Map();
for (const entry of readdirSync(root, { recursive: true })) {
  const file = normalize(join(root, String(entry)));
  if (!statSync(file).isFile()) continue;
  const bytes = readFileSync(file);
  gzipped.set(file, gzipSync(bytes, { level: 9 }));
  etags.set(file, `"${createHash('sha256').update(bytes).digest('hex').slice(0, 24)}"`);
}

// N640_SERVE_LOG=FILE: a line per answer, "status body-bytes path" (the benchmark counts them).
const log = process.env.N640_SERVE_LOG;
const answered = (status, bytes, path) => { if (log) appendFileSync(log, `${status} ${bytes} ${path}\n`); };

const server = createServer((req, res) => {
  const path = decodeURIComponent(new URL(req.url ?? '/', 'http://x').pathname);
  const file = normalize(join(root, path.endsWith('/') ? path + 'index.html' : path));
  if (!file.startsWith(normalize(root + sep)) || !statSync(file, { throwIfNoEntry: false })?.isFile()) {
    res.writeHead(404, { 'content-type': 'text/plain' }).end('not found\n');
    return;
  }
  const etag = etags.get(file);
  if (etag && req.headers['if-none-match'] === etag) {
    res.writeHead(304, { etag, 'cache-control': 'no-cache' }).end();
    answered(304, 0, path);
    return;
  }
  let body = readFileSync(file);
  const headers = { 'content-type': types[extname(file)] ?? 'application/octet-stream', 'cache-control': 'no-cache' };
  if (etag) headers.etag = etag;
  if (/\bgzip\b/.test(req.headers['accept-encoding'] ?? '')) {
    body = gzipped.get(file) ?? gzipSync(body, { level: 9 });
    headers['content-encoding'] = 'gzip';
  }
  headers['content-length'] = body.length;
  res.writeHead(200, headers).end(req.method === 'HEAD' ? undefined : body);
  answered(200, req.method === 'HEAD' ? 0 : body.length, path);
});
server.listen(Number(portText), '127.0.0.1', () => {
  console.log(`http://127.0.0.1:${server.address().port}/`);
});
