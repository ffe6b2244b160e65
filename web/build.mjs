// Builds the static site into build/web/site: the page's scripts bundled by esbuild, the core's
// module, the two language files and the default data files the page seeds its storage from.
import { build } from 'esbuild';
import { cpSync, mkdirSync, rmSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, '..');
const out = join(root, 'build/web/site');
const webBuild = join(root, 'build/web');

rmSync(out, { recursive: true, force: true });
mkdirSync(out, { recursive: true });
const common = { bundle: true, format: 'esm', target: 'chrome100', minify: true, legalComments: 'none', logLevel: 'warning' };
await build({ ...common, entryPoints: [join(here, 'src/main.ts')], outfile: join(out, 'app.js') });
await build({ ...common, entryPoints: [join(here, 'src/sim-inject.ts')], outfile: join(out, 'sim-inject.js'), format: 'iife' });
for (const f of ['index.html', 'style.css', 'pages.css']) cpSync(join(here, f), join(out, f));
for (const f of ['n640core.js', 'n640core.wasm']) cpSync(join(webBuild, 'module', f), join(out, f));
mkdirSync(join(out, 'lang'));
for (const f of ['en.xml', 'sc.xml']) cpSync(join(root, 'assets/Language', f), join(out, 'lang', f));
for (const f of ['Macro.cfg', 'Profile']) cpSync(join(webBuild, 'dist', f), join(out, 'defaults', f), { recursive: true });

// The player for its unit test under Node.
await build({ ...common, entryPoints: [join(here, 'src/player.ts')], outfile: join(webBuild, 'test/player.mjs'), platform: 'node', minify: false });
