// The page with the keyboard alone and for the eye: a whole change made with Tab, Enter and the
// arrow keys, every control announced with a role and a name, and text that stands out from its
// background by at least 4.5:1.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { simulatedPage } from './browser.mjs';
import { ctl, readBytes } from './fixtures.mjs';
import { applied, exportProfile, useBrowser } from './page-actions.mjs';

const env = useBrowser();


// The focused element's role and accessible name, as the accessibility tree gives them.
async function focused(page) {
  const snapshot = await page.accessibility.snapshot({ interestingOnly: true });
  const find = (node) => node.focused ? node : (node.children ?? []).map(find).find(Boolean);
  const node = snapshot ? find(snapshot) : undefined;
  return node ? { role: node.role, name: node.name } : { role: '', name: '' };
}

// Presses Tab until a control with this role and name has the focus (at most 80 times).
async function tabTo(page, role, name) {
  for (let i = 0; i < 80; ++i) {
    await page.keyboard.press('Tab');
    const f = await focused(page);
    if (f.role === role && (typeof name === 'string' ? f.name === name : name.test(f.name))) return;
  }
  assert.fail(`Tab never reached the ${role} "${name}"`);
}

// Visible texts whose colour stands out from the background behind them by less than 4.5:1 (the
// text of disabled controls is exempt); inside an open dialog only the dialog's texts count.
function lowContrastTexts() {
  const channels = (css) => (css.match(/[\d.]+/g) ?? []).map(Number);
  const luminance = ([r, g, b]) => [r, g, b].map((v) => {
    const c = v / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  }).reduce((sum, c, i) => sum + c * [0.2126, 0.7152, 0.0722][i], 0);
  const background = (element) => {
    for (let e = element; e; e = e.parentElement) {
      const c = channels(getComputedStyle(e).backgroundColor);
      if (c.length === 3 || (c.length === 4 && c[3] >= 0.5)) return c;
    }
    return channels(getComputedStyle(document.documentElement).getPropertyValue('--bg').replace(/#(..)(..)(..)/,
      (_, r, g, b) => `${parseInt(r, 16)},${parseInt(g, 16)},${parseInt(b, 16)}`));
  };
  const scope = document.querySelector('dialog[open]') ?? document.body;
  const walker = document.createTreeWalker(scope, NodeFilter.SHOW_TEXT);
  const found = [];
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const element = node.parentElement;
    if (!node.textContent.trim() || !element || element.closest('svg, .visually-hidden, option')) continue;
    if (element.getClientRects().length === 0 || getComputedStyle(element).visibility === 'hidden') continue;
    if (element.closest(':disabled, label:has(input:disabled), .slider:has(input:disabled)')) continue;
    const fg = luminance(channels(getComputedStyle(element).color));
    const bg = luminance(background(element));
    const ratio = (Math.max(fg, bg) + 0.05) / (Math.min(fg, bg) + 0.05);
    if (ratio < 4.5) found.push(`${node.textContent.trim()} (${ratio.toFixed(2)})`);
  }
  return found;
}

describe('keyboard and screen reader', () => {
  test('a DPI level, one button and the apply with Tab, Enter and the arrow keys alone', async () => {
    const page = await simulatedPage(env.browser.context, env.server.url);
    await tabTo(page, 'button', 'Connect the mouse');
    await page.keyboard.press('Enter');
    await page.waitForSelector('#firmware:not(:empty)');
    const base = join(env.dir, 'base.cfg');
    await exportProfile(page, base);

    // The default profile has seven levels, the most: 4000 leaves them.
    await tabTo(page, 'button', '4000');
    await page.keyboard.press('Enter');
    assert.equal(await page.getByRole('button', { name: '4000', exact: true }).getAttribute('aria-pressed'), 'false');
    assert.deepEqual(await focused(page), { role: 'button', name: '4000' });

    await tabTo(page, 'tab', 'Main settings');
    await page.keyboard.press('ArrowRight');
    assert.deepEqual(await focused(page), { role: 'tab', name: 'Mouse buttons' });
    await tabTo(page, 'button', /^3 Right button/);
    await page.keyboard.press('Enter');
    assert.deepEqual(await focused(page), { role: 'tab', name: 'Key combination' });
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    assert.deepEqual(await focused(page), { role: 'tab', name: 'Basic' });
    await page.keyboard.press('Tab');
    assert.equal((await focused(page)).role, 'listbox');
    for (let i = 0; i < 16; ++i) await page.keyboard.press('ArrowDown');  // the 16th function: Play/Pause
    await tabTo(page, 'button', 'OK');
    await page.keyboard.press('Enter');
    assert.equal(await page.getByRole('dialog').count(), 0);
    assert.deepEqual(await focused(page), { role: 'button', name: '3 Right button: Play/Pause (changed)' });

    await tabTo(page, 'button', 'OK');
    await page.keyboard.press('Enter');
    assert.equal(await applied(page), 'The mouse took the profile.');

    const expected = join(env.dir, 'expected.cfg');
    ctl(env.dir, ['set', base, 'button', 'right', 'Play/Pause']);
    const shown = ctl(env.dir, ['show', base]).match(/^dpi levels: (.*)$/m)[1].split(',');
    ctl(env.dir, ['set', base, 'dpi', shown.filter((v) => v !== '4000').join(',')]);
    assert.deepEqual(await exportProfile(page, expected), readBytes(base));
    await page.close();
  });

  test('every page names its controls and keeps its text readable', async () => {
    const page = await simulatedPage(env.browser.context, env.server.url);
    await page.click('#connect');
    await page.waitForSelector('#firmware:not(:empty)');
    for (const tab of ['Main settings', 'Mouse buttons', 'Lighting']) {
      await page.getByRole('tab', { name: tab }).click();
      assert.deepEqual(await page.evaluate(lowContrastTexts), [], tab);
      // Every control the keyboard reaches has a name a screen reader says.
      const unnamed = await page.evaluate(() => [...document.querySelectorAll('button, input, select, [role=tab]')]
        .filter((e) => !e.hidden && e.getClientRects().length > 0)
        .filter((e) => !(e.getAttribute('aria-label') || e.labels?.[0]?.textContent.trim() || e.textContent.trim()))
        .map((e) => e.outerHTML.slice(0, 80)));
      assert.deepEqual(unnamed, [], tab);
    }
    await page.getByRole('tab', { name: 'Mouse buttons' }).click();
    await page.getByRole('button', { name: /^1 / }).click();
    for (const tab of ['Key combination', 'Macro', 'Basic', 'Advanced']) {
      await page.getByRole('dialog').getByRole('tab', { name: tab }).click();
      assert.deepEqual(await page.evaluate(lowContrastTexts), [], tab);
    }
    await page.close();
  });
});
