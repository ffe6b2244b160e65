// Shared set-up of the browser tests and the benchmark: the site served on a free port, and
// Debian's headless Chromium driven through playwright-core with a fresh profile.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = dirname(fileURLToPath(import.meta.url));
export const root = join(here, '../..');
export const site = join(root, 'build/web/site');

export const kFlags = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];

// Starts the page's server; resolves with its address and a stop function.
export function serve() {
  return new Promise((resolve, reject) => {
    const server = spawn(process.execPath, [join(root, 'web/serve.mjs'), site, '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
    server.on('error', reject);
    server.stdout.once('data', (chunk) => {
      resolve({ url: String(chunk).trim(), stop: () => server.kill() });
    });
  });
}

// A browser with a fresh profile; close() also removes the profile. options: more of the
// context's options (a locale, …).
export async function launch(extraFlags = [], options = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'n640-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium', headless: true, args: [...kFlags, ...extraFlags], acceptDownloads: true,
    viewport: { width: 960, height: 760 }, ...options,
  });
  return {
    context,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A page with the simulated mouse installed as navigator.hid before the page's scripts.
export async function simulatedPage(context, url) {
  const page = await context.newPage();
  await page.addInitScript({ path: join(site, 'sim-inject.js') });
  await page.goto(url);
  await page.waitForSelector('body[data-ready="true"]');
  return page;
}
