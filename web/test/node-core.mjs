// The core's module under Node (its loader looks for the WebAssembly beside it through CommonJS
// names that an ES module lacks, so they are given here).
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { root } from './browser.mjs';

export async function loadNodeCore() {
  const dir = join(root, 'build/web/module');
  globalThis.__dirname = dir;
  globalThis.require = createRequire(join(dir, 'n640core.js'));
  const { default: createCore } = await import(join(dir, 'n640core.js'));
  return createCore({ wasmBinary: readFileSync(join(dir, 'n640core.wasm')) });
}
