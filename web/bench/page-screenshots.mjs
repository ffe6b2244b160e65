// Pictures of the buttons page (with its chooser open on a macro) and the lighting page, in
// English and Simplified Chinese, connected to the simulated mouse: docs/web-buttons*.png and
// docs/web-lighting*.png.
import { join } from 'node:path';
import { launch, root, serve } from '../test/browser.mjs';
import { kMacroIds, macroLibrary } from '../test/fixtures.mjs';
import { seedStorage } from '../test/page-actions.mjs';

const server = await serve();
const browser = await launch();
try {
  for (const [language, suffix, buttonsTab, lightingTab] of [['en', '', 'Mouse buttons', 'Lighting'], ['sc', '-zh', '鼠标按键', '灯光设置']]) {
    const page = await browser.context.newPage();
    await page.setViewportSize({ width: 960, height: 1000 });
    await page.addInitScript((l) => { localStorage.setItem('n640-language', l); }, language);
    await page.addInitScript({ path: join(root, 'build/web/site/sim-inject.js') });
    await page.goto(server.url);
    await page.waitForSelector('body[data-ready="true"]');
    await seedStorage(page, [['Macro.cfg', macroLibrary(kMacroIds.length)]]);
    await page.click('#connect');
    await page.waitForSelector('#firmware:not(:empty)');

    await page.getByRole('tab', { name: buttonsTab }).click();
    await page.screenshot({ path: join(root, 'docs', `web-buttons${suffix}.png`) });
    await page.click('#input-3');
    await page.click('#chooser-tab-2');
    await page.selectOption('#macro-categories', { index: 20 });
    await page.selectOption('#macro-list', { index: 1 });
    await page.screenshot({ path: join(root, 'docs', `web-chooser${suffix}.png`) });
    await page.keyboard.press('Escape');

    await page.getByRole('tab', { name: lightingTab }).click();
    await page.click('#mode-5');
    await page.check('#own-colours');
    await page.emulateMedia({ reducedMotion: 'reduce' });
    await page.screenshot({ path: join(root, 'docs', `web-lighting${suffix}.png`) });
    await page.close();
  }
} finally {
  await browser.close();
  server.stop();
}
