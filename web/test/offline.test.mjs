// Offline and installable: after one visit the page opens again, and works, with the network gone.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { launch, serve, simulatedPage } from './browser.mjs';

test('after one visit the page opens and works with the network gone', async () => {
  const server = await serve();
  const browser = await launch();
  try {
    const page = await simulatedPage(browser.context, server.url);
    // The service worker has kept the site once it controls the page.
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
    const manifest = await page.evaluate(async () => {
      const link = document.querySelector('link[rel="manifest"]');
      return (await fetch(link.href)).json();
    });

    server.stop();
    await browser.context.setOffline(true);
    await page.reload();
    await page.waitForSelector('body[data-ready="true"]');
    await page.click('#connect');
    await page.waitForSelector('#firmware:not(:empty)');
    // Files the first visit did not load come from the cache too: another language.
    await page.locator('#language').selectOption('rus.xml');
    await page.waitForFunction(() => document.documentElement.lang === 'ru');
    assert.deepEqual(await page.evaluate(() => window.n640MissingTexts()), []);

    // What a browser needs to install the page as an app.
    assert.equal(manifest.display, 'standalone');
    for (const icon of manifest.icons) {
      assert.ok(await page.evaluate(async (src) => (await fetch(src)).ok, icon.src), icon.src);
    }
  } finally {
    await browser.close();
    server.stop();
  }
});
