// Benchmark of the page (not a test): bytes of a first load, time from navigation to an
// interactive page, and the length of an apply against its designed waits with the tab visible
// and hidden. Headless Chromium on localhost; the simulated mouse ("Try without a mouse").
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { chromium } from 'playwright-core';
import { kFlags, serve } from '../test/browser.mjs';

// The WebSocket client that playwright-core carries (Node 18 has none of its own).
const { ws: WebSocket } = createRequire(import.meta.url)('playwright-core/lib/utilsBundle');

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

// A first visit: empty storage and cache, in a browser that is already running (a context of its
// own after another one warmed the browser up).
async function firstLoad(url) {
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: kFlags });
  try {
    const warm = await browser.newContext();
    await (await warm.newPage()).goto('about:blank');
    await warm.close();
    const context = await browser.newContext({ viewport: { width: 960, height: 760 } });
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    const bytes = new Map();
    cdp.on('Network.responseReceived', (e) => bytes.set(e.requestId, { url: e.response.url, size: 0 }));
    cdp.on('Network.loadingFinished', (e) => { const r = bytes.get(e.requestId); if (r) r.size = e.encodedDataLength; });
    await page.goto(url);
    await page.waitForSelector('body[data-ready="true"]');
    await page.waitForLoadState('networkidle');
    // The service worker keeps the whole site for offline visits; the server saw every answer of
    // the visit, the page's and the worker's.
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
    const served = readFileSync(serveLog, 'utf8').trim().split('\n').filter(Boolean)
      .map((line) => { const [status, size, path] = line.split(' '); return { status, size: Number(size), path }; });
    const interactive = await page.evaluate(() => performance.getEntriesByName('n640-interactive')[0]?.startTime);
    const timeline = await page.evaluate(() => performance.getEntriesByType('resource')
      .map((r) => `${new URL(r.name).pathname} ${r.startTime.toFixed(0)}-${r.responseEnd.toFixed(0)}`)
      .concat([`domContentLoaded ${performance.getEntriesByType('navigation')[0].domContentLoadedEventEnd.toFixed(0)}`]));
    if (process.env.N640_BENCH_TIMELINE) console.log(timeline.join('\n'));
    const list = [...bytes.values()].sort((a, b) => b.size - a.size);
    return { total: list.reduce((n, r) => n + r.size, 0), list, interactive, served };
  } finally {
    await browser.close();
  }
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

// Playwright keeps every page visible (it emulates focus), so a hidden tab is made with plain
// DevTools-protocol calls: the page in one tab, another tab brought to the front of the window.
async function rawBrowser() {
  const dir = mkdtempSync(join(tmpdir(), 'n640-bench-raw-'));
  const proc = spawn('/usr/bin/chromium', [...kFlags, `--user-data-dir=${dir}`, '--remote-debugging-port=0', 'about:blank'],
    { stdio: 'ignore' });
  const portFile = join(dir, 'DevToolsActivePort');
  for (let i = 0; !(existsSync(portFile) && readFileSync(portFile, 'utf8').includes('\n')); ++i) {
    if (i > 200) throw new Error('chromium did not start');
    await new Promise((r) => setTimeout(r, 50));
  }
  const [port, path] = readFileSync(portFile, 'utf8').split('\n');
  const socket = new WebSocket(`ws://127.0.0.1:${port}${path}`);
  await new Promise((resolve, reject) => { socket.on('open', resolve); socket.on('error', reject); });
  let next = 0;
  const waiting = new Map();
  socket.on('message', (m) => {
    const d = JSON.parse(String(m));
    if (d.id && waiting.has(d.id)) { waiting.get(d.id)(d); waiting.delete(d.id); }
  });
  const send = (method, params = {}, sessionId = undefined) => new Promise((resolve, reject) => {
    const id = ++next;
    waiting.set(id, (d) => (d.error ? reject(new Error(`${method}: ${d.error.message}`)) : resolve(d.result)));
    socket.send(JSON.stringify({ id, method, params, sessionId }));
  });
  return {
    send,
    async tab(url) {
      const { targetId } = await send('Target.createTarget', { url, newWindow: false, background: false });
      const { sessionId } = await send('Target.attachToTarget', { targetId, flatten: true });
      const evaluate = async (expression) => (await send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true }, sessionId)).result.value;
      const until = async (expression, timeoutMs = 300000) => {
        const end = Date.now() + timeoutMs;
        while (!(await evaluate(expression))) {
          if (Date.now() > end) throw new Error(`timed out: ${expression}`);
          await new Promise((r) => setTimeout(r, 20));
        }
      };
      return { targetId, evaluate, until };
    },
    close() { socket.close(); proc.kill(); setTimeout(() => rmSync(dir, { recursive: true, force: true }), 500); },
  };
}

async function applyRatio(url, hidden) {
  const browser = await rawBrowser();
  try {
    const tab = await browser.tab(url);
    await tab.until('document.body.dataset.ready === "true"', 10000);
    await tab.evaluate('document.getElementById("try-sim").click()');
    await tab.until('document.getElementById("firmware")?.textContent !== ""', 10000);
    const ratios = [];
    for (let i = 0; i < kRuns; ++i) {
      const other = hidden ? await browser.tab('about:blank') : null;
      const state = await tab.evaluate('document.visibilityState');
      if (state !== (hidden ? 'hidden' : 'visible')) throw new Error(`the tab is ${state}`);
      await tab.evaluate('delete document.body.dataset.lastApply; document.getElementById("ok").click()');
      await tab.until('document.body.dataset.lastApply !== undefined');
      const last = JSON.parse(await tab.evaluate('document.body.dataset.lastApply'));
      if (!last.ok) throw new Error(`apply failed: ${JSON.stringify(last)}`);
      ratios.push(last.elapsedMs / last.waitedMs);
      if (other) {
        await browser.send('Target.closeTarget', { targetId: other.targetId });
        await browser.send('Target.activateTarget', { targetId: tab.targetId });
      }
    }
    return ratios;
  } finally {
    browser.close();
  }
}

const serveLog = join(mkdtempSync(join(tmpdir(), 'n640-serve-')), 'log');
writeFileSync(serveLog, '');
process.env.N640_SERVE_LOG = serveLog;
const server = await serve();
try {
  const load = await firstLoad(server.url);
  console.log(`first load: ${load.total} bytes transferred (gzip), goal <= 300000`);
  for (const r of load.list) console.log(`  ${String(r.size).padStart(8)}  ${new URL(r.url).pathname}`);
  const bodies = load.served.reduce((n, r) => n + r.size, 0);
  const known = new Set(load.list.map((r) => new URL(r.url).pathname));
  console.log(`with the service worker's copy of the site for offline visits: ${load.served.length} answers, ` +
    `${bodies} bytes of bodies (gzip); ${load.served.filter((r) => r.status === '304').length} answered 304 (already loaded)`);
  for (const r of load.served.filter((f) => !known.has(f.path) && f.size > 0)) console.log(`  ${String(r.size).padStart(8)}  ${r.path} (worker)`);
  const times = await interactiveTimes(server.url);
  console.log(`navigation -> interactive: first visit ${load.interactive.toFixed(0)} ms; reloads median ${median(times).toFixed(0)} ms ` +
    `(${times.map((t) => t.toFixed(0)).join(', ')}), goal <= 300`);
  for (const [label, query] of [['as shipped', ''], ['worker timers only', '?pacer=worker'], ['page timers only', '?pacer=page']]) {
    for (const hidden of [false, true]) {
      const ratios = await applyRatio(server.url + query, hidden);
      console.log(`apply / designed waits, ${label}, tab ${hidden ? 'hidden' : 'visible'}: median ${median(ratios).toFixed(3)} ` +
        `(${ratios.map((r) => r.toFixed(3)).join(', ')}), goal <= 1.02`);
    }
  }
} finally {
  server.stop();
  rmSync(dirname(serveLog), { recursive: true, force: true });
}
