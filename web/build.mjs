// Builds the static site into build/web/site: the page's scripts bundled by esbuild, the core's
// module, the twelve language files, the default data files the page seeds its storage from, the
// web app manifest with its icons, and the service worker that keeps all of it for offline visits.
import { build } from 'esbuild';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { cpSync, mkdirSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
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
for (const f of ['index.html', 'style.css', 'pages.css', 'manifest.webmanifest']) cpSync(join(here, f), join(out, f));
for (const size of [192, 512]) {
  execFileSync('rsvg-convert', ['-w', String(size), '-h', String(size), '-o', join(out, `icon-${size}.png`), join(root, 'assets/skins/Icon.svg')]);
}
for (const f of ['n640core.js', 'n640core.wasm']) cpSync(join(webBuild, 'module', f), join(out, f));
cpSync(join(root, 'assets/Language'), join(out, 'lang'), { recursive: true });
for (const f of ['Macro.cfg', 'Profile']) cpSync(join(webBuild, 'dist', f), join(out, 'defaults', f), { recursive: true });

// The service worker last: it lists every file of the site, and its cache is named after their contents.
const files = readdirSync(out, { recursive: true }).map(String).filter((f) => statSync(join(out, f)).isFile())
  .filter((f) => f !== 'sim-inject.js').map((f) => f.split('\\').join('/')).sort();
const hash = createHash('sha256');
for (const f of files) hash.update(f).update(readFileSync(join(out, f)));
await build({ ...common, entryPoints: [join(here, 'src/sw.ts')], outfile: join(out, 'sw.js'), format: 'iife',
  define: { N640_FILES: JSON.stringify(files), N640_VERSION: JSON.stringify(hash.digest('hex').slice(0, 16)) } });

// The player, the language choice and the key codes for their unit tests under Node.
await build({ ...common, entryPoints: [join(here, 'src/player.ts')], outfile: join(webBuild, 'test/player.mjs'), platform: 'node', minify: false });
for (const name of ['language-choice', 'keys']) {
  await build({ ...common, entryPoints: [join(here, `src/${name}.ts`)], outfile: join(webBuild, `test/${name}.mjs`), platform: 'node', minify: false });
}
