// The README's pictures of the page: English and Simplified Chinese, connected to the simulated
// mouse ("Try without a mouse"), written to docs/web-main.png and docs/web-main-zh.png.
import { join } from 'node:path';
import { launch, root, serve } from '../test/browser.mjs';

const server = await serve();
const browser = await launch();
try {
  for (const [language, file] of [['en', 'web-main.png'], ['sc', 'web-main-zh.png']]) {
    const page = await browser.context.newPage();
    await page.addInitScript((l) => { localStorage.setItem('n640-language', l); }, language);
    await page.goto(server.url);
    await page.waitForSelector('body[data-ready="true"]');
    await page.click('#try-sim');
    await page.waitForSelector('#firmware:not(:empty)');
    await page.screenshot({ path: join(root, 'docs', file) });
    await page.close();
  }
} finally {
  await browser.close();
  server.stop();
}
