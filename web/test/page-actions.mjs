// What the browser tests do with the page besides clicking: its storage, connecting the simulated
// mouse, applying, and files the page offers for download.
import { rmSync } from 'node:fs';
import { after, before } from 'node:test';
import { launch, serve } from './browser.mjs';
import { readBytes, tempDir } from './fixtures.mjs';

// The page's server, a browser and a temporary folder for the tests of one file: made before its
// first test (then `prepare(env)`, when given), gone after its last (env.server, env.browser, env.dir).
export function useBrowser(prepare) {
  const env = {};
  before(async () => {
    env.server = await serve();
    env.browser = await launch();
    env.dir = tempDir();
    prepare?.(env);
  });
  after(async () => {
    await env.browser?.close();
    env.server?.stop();
    if (env.dir) rmSync(env.dir, { recursive: true, force: true });
  });
  return env;
}

// Puts files into the page's storage (as a previous session would have left them) and reloads.
export async function seedStorage(page, files) {
  await page.evaluate(async (entries) => {
    const db = await new Promise((resolve, reject) => {
      const r = indexedDB.open('n640', 1);
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
    });
    await new Promise((resolve, reject) => {
      const tx = db.transaction('files', 'readwrite');
      for (const [name, bytes] of entries) tx.objectStore('files').put(new Uint8Array(bytes).buffer, name);
      tx.oncomplete = resolve;
      tx.onerror = () => reject(tx.error);
    });
    db.close();
  }, files.map(([name, bytes]) => [name, Array.from(bytes)]));
  await page.reload();
  await page.waitForSelector('body[data-ready="true"]');
}

export async function storedFile(page, name) {
  return new Uint8Array(await page.evaluate(async (key) => {
    const db = await new Promise((resolve) => { const r = indexedDB.open('n640', 1); r.onsuccess = () => resolve(r.result); });
    const value = await new Promise((resolve) => {
      const r = db.transaction('files').objectStore('files').get(key);
      r.onsuccess = () => resolve(r.result);
    });
    db.close();
    return Array.from(new Uint8Array(value));
  }, name));
}

export async function connect(page) {
  await page.click('#connect');
  await page.waitForSelector('#firmware:not(:empty)');
}

// Waits for the end of an apply started by the page's OK; returns the page's message.
export async function applied(page) {
  await page.waitForFunction(() => document.querySelector('#ok')?.disabled === false &&
    document.querySelector('#message')?.textContent !== '');
  return page.textContent('#message');
}

export async function apply(page) {
  await page.click('#ok');
  return applied(page);
}

// Clicks what starts a download and saves the file; returns its bytes.
export async function downloaded(page, click, file) {
  const [download] = await Promise.all([page.waitForEvent('download'), click()]);
  await download.saveAs(file);
  return readBytes(file);
}

export async function exportProfile(page, file) {
  return downloaded(page, () => page.click('#export'), file);
}

// Every file of the page's storage, by name, as the SHA-256 of its bytes.
export async function storedFiles(page) {
  const files = await page.evaluate(async () => {
    const db = await new Promise((resolve) => { const r = indexedDB.open('n640', 1); r.onsuccess = () => resolve(r.result); });
    const store = db.transaction('files').objectStore('files');
    const [keys, values] = await Promise.all([store.getAllKeys(), store.getAll()].map((r) => new Promise((resolve) => { r.onsuccess = () => resolve(r.result); })));
    db.close();
    const hex = (buffer) => Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
    return Promise.all(keys.map(async (k, i) => [k, hex(await crypto.subtle.digest('SHA-256', values[i]))]));
  });
  return new Map(files);
}

// The simulated mouse's memory as its state file holds it.
export async function simulatedMemory(page) {
  return new Uint8Array(await page.evaluate(async () => Array.from((await window.n640Sim).device.mouse.stateFile())));
}
