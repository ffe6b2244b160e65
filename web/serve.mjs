// Serves the built site on http://127.0.0.1:PORT (a secure context, as WebHID needs), gzip when
// the browser takes it, and prints the address. PORT 0 takes a free port.
import { createServer } from 'node:http';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { extname, join, normalize, sep } from 'node:path';
import { gzipSync } from 'node:zlib';

const [root, portText = '8640'] = process.argv.slice(2);
if (!root) {
  console.error('usage: node serve.mjs SITE_FOLDER [PORT]');
  process.exit(2);
}
const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
  '.xml': 'application/xml', '.cfg': 'application/octet-stream', '.png': 'image/png',
};
// Compressed once at the start, as a static host keeps its .gz files beside the others.
const gzipped = new Map();
for (const entry of readdirSync(root, { recursive: true })) {
  const file = normalize(join(root, String(entry)));
  if (statSync(file).isFile()) gzipped.set(file, gzipSync(readFileSync(file), { level: 9 }));
}

const server = createServer((req, res) => {
  const path = decodeURIComponent(new URL(req.url ?? '/', 'http://x').pathname);
  const file = normalize(join(root, path.endsWith('/') ? path + 'index.html' : path));
  if (!file.startsWith(normalize(root + sep)) || !statSync(file, { throwIfNoEntry: false })?.isFile()) {
    res.writeHead(404, { 'content-type': 'text/plain' }).end('not found\n');
    return;
  }
  let body = readFileSync(file);
  const headers = { 'content-type': types[extname(file)] ?? 'application/octet-stream', 'cache-control': 'no-cache' };
  if (/\bgzip\b/.test(req.headers['accept-encoding'] ?? '')) {
    body = gzipped.get(file) ?? gzipSync(body, { level: 9 });
    headers['content-encoding'] = 'gzip';
  }
  headers['content-length'] = body.length;
  res.writeHead(200, headers).end(req.method === 'HEAD' ? undefined : body);
});
server.listen(Number(portText), '127.0.0.1', () => {
  console.log(`http://127.0.0.1:${server.address().port}/`);
});
