// The README's pictures of the page: English and Simplified Chinese, connected to the simulated
// mouse ("Try without a mouse"), written to docs/web-main.png and docs/web-main-zh.png; the macro
// page with a recorded macro to docs/web-macros.png and docs/web-macros-zh.png.
import { join } from 'node:path';
import { launch, root, serve } from '../test/browser.mjs';

const server = await serve();
try {
  for (const [language, file, macros] of [['en', 'web-main.png', 'web-macros.png'], ['sc', 'web-main-zh.png', 'web-macros-zh.png']]) {
    // A browser each, so that each picture shows only its own macro.
    const browser = await launch();
    const page = await browser.context.newPage();
    await page.addInitScript((l) => { localStorage.setItem('n640-language', l); }, language);
    await page.goto(server.url);
    await page.waitForSelector('body[data-ready="true"]');
    await page.click('#try-sim');
    await page.waitForSelector('#firmware:not(:empty)');
    await page.screenshot({ path: join(root, 'docs', file) });

    await page.click('#tab-macros');
    await page.locator('#macro-category').selectOption({ index: 2 });
    await page.click('#new-macro');
    await page.fill('#macro-name', language === 'sc' ? '连招' : 'Combo');
    await page.click('#rename-macro');
    await page.click('#macro-record');
    for (const key of ['q', 'w', 'e']) {
      await page.keyboard.down(key);
      await page.waitForTimeout(40);
      await page.keyboard.up(key);
      await page.waitForTimeout(60);
    }
    await page.click('#macro-record');
    await page.locator('#event-list').selectOption({ index: 2 });
    await page.click('#insert-event');
    await page.click('#delay-option');
    await page.fill('#delay-field', '20');
    await page.mouse.move(0, 0);
    await page.screenshot({ path: join(root, 'docs', macros), fullPage: true });
    await browser.close();
  }
} finally {
  server.stop();
}
