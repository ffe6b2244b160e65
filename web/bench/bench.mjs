// Benchmark of the page (not a test): bytes of a first load, time from navigation to an
// interactive page, and the length of an apply against its designed waits with the tab visible
// and hidden. Headless Chromium on localhost; the simulated mouse ("Try without a mouse").
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { kFlags, serve } from '../test/browser.mjs';

const kRuns = Number(process.env.N640_BENCH_RUNS ?? 5);
// Playwright turns the throttling of background tabs off by default; a user's browser has it on.
const kRealBrowser = ['--disable-background-timer-throttling', '--disable-renderer-backgrounding',
  '--disable-backgrounding-occluded-windows'];

async function withBrowser(fn) {
  const profile = mkdtempSync(join(tmpdir(), 'n640-bench-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium', headless: true, args: kFlags, ignoreDefaultArgs: kRealBrowser,
    viewport: { width: 960, height: 760 },
  });
  try { return await fn(context); } finally { await context.close(); rmSync(profile, { recursive: true, force: true }); }
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function firstLoad(url) {
  return withBrowser(async (context) => {
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    const bytes = new Map();
    cdp.on('Network.responseReceived', (e) => bytes.set(e.requestId, { url: e.response.url, size: 0 }));
    cdp.on('Network.loadingFinished', (e) => { const r = bytes.get(e.requestId); if (r) r.size = e.encodedDataLength; });
    await page.goto(url);
    await page.waitForSelector('body[data-ready="true"]');
    await page.waitForLoadState('networkidle');
    const interactive = await page.evaluate(() => performance.getEntriesByName('n640-interactive')[0]?.startTime);
    const timeline = await page.evaluate(() => performance.getEntriesByType('resource')
      .map((r) => `${new URL(r.name).pathname} ${r.startTime.toFixed(0)}-${r.responseEnd.toFixed(0)}`)
      .concat([`domContentLoaded ${performance.getEntriesByType('navigation')[0].domContentLoadedEventEnd.toFixed(0)}`]));
    if (process.env.N640_BENCH_TIMELINE) console.log(timeline.join('\n'));
    const list = [...bytes.values()].sort((a, b) => b.size - a.size);
    return { total: list.reduce((n, r) => n + r.size, 0), list, interactive };
  });
}

async function interactiveTimes(url) {
  return withBrowser(async (context) => {
    const page = await context.newPage();
    const times = [];
    for (let i = 0; i < kRuns + 1; ++i) {
      await page.goto(url);
      await page.waitForSelector('body[data-ready="true"]');
      const t = await page.evaluate(() => performance.getEntriesByName('n640-interactive')[0]?.startTime);
      if (i > 0) times.push(t);  // the first load seeds the storage
    }
    return times;
  });
}

async function applyRatio(url, hidden) {
  return withBrowser(async (context) => {
    const page = await context.newPage();
    await page.goto(url);
    await page.waitForSelector('body[data-ready="true"]');
    await page.click('#try-sim');
    await page.waitForSelector('#firmware:not(:empty)');
    const ratios = [];
    for (let i = 0; i < kRuns; ++i) {
      let other;
      if (hidden) {
        other = await context.newPage();
        await other.bringToFront();
        try {
          await page.waitForFunction(() => document.visibilityState === 'hidden', null, { timeout: 3000 });
        } catch {
          await other.close();
          return null;  // this browser keeps the tab visible
        }
      }
      await page.evaluate(() => { delete document.body.dataset.lastApply; document.getElementById('ok').click(); });
      await page.waitForFunction(() => document.body.dataset.lastApply !== undefined, null, { timeout: 300000 });
      const last = JSON.parse(await page.evaluate(() => document.body.dataset.lastApply));
      const state = await page.evaluate(() => document.visibilityState);
      if (!last.ok || state !== (hidden ? 'hidden' : 'visible')) throw new Error(`apply ${JSON.stringify(last)} in a ${state} tab`);
      ratios.push(last.elapsedMs / last.waitedMs);
      await other?.close();
      await page.bringToFront();
    }
    return ratios;
  });
}

const server = await serve();
try {
  const load = await firstLoad(server.url);
  console.log(`first load: ${load.total} bytes transferred (gzip), goal <= 256000`);
  for (const r of load.list) console.log(`  ${String(r.size).padStart(8)}  ${new URL(r.url).pathname}`);
  const times = await interactiveTimes(server.url);
  console.log(`navigation -> interactive: first load ${load.interactive.toFixed(0)} ms; reloads median ${median(times).toFixed(0)} ms ` +
    `(${times.map((t) => t.toFixed(0)).join(', ')}), goal <= 300`);
  for (const [label, query] of [['as shipped', ''], ['worker timers only', '?pacer=worker'], ['page timers only', '?pacer=page']]) {
    for (const hidden of [false, true]) {
      const ratios = await applyRatio(server.url + query, hidden);
      if (!ratios) {
        console.log(`apply / designed waits, ${label}, tab hidden: not measured (the browser kept the tab visible)`);
        continue;
      }
      console.log(`apply / designed waits, ${label}, tab ${hidden ? 'hidden' : 'visible'}: median ${median(ratios).toFixed(3)} ` +
        `(${ratios.map((r) => r.toFixed(3)).join(', ')}), goal <= 1.02`);
    }
  }
} finally {
  server.stop();
}
