// The lighting page driven through roles and labels: every mode, with its brightness, speeds and
// colours, reaches the mouse as n640ctl sends the same settings.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { simulatedPage } from './browser.mjs';
import { ctl, readBytes } from './fixtures.mjs';
import { apply, connect, exportProfile, simulatedMemory, useBrowser } from './page-actions.mjs';

const env = useBrowser();


// Page steps: ['mode', caption], ['slider', label, value], ['swatch', n], ['button', name], ['check', label, on].
// The n640ctl settings that give the mouse the same lighting follow each case.
const kCases = [
  { name: 'steady light with a preset colour', page: [['mode', 'Steady light'], ['slider', 'Brightness', 7], ['swatch', 6]],
    ctl: [['light', 'steady'], ['brightness', '7'], ['colour', '3', '#27F900']] },
  { name: 'breathing with a mixed colour', page: [['mode', 'Breathing'], ['slider', 'Breathing speed', 2],
    ['slider', 'Red', 255], ['slider', 'Green', 128], ['slider', 'Blue', 0]],
  ctl: [['light', 'breathing'], ['breath-speed', '2'], ['colour', '3', '#FF8000']] },
  { name: 'breathing at the click rate', page: [['mode', 'Breathing at your click rate']], ctl: [['light', 'effect3']] },
  { name: 'spectrum', page: [['mode', 'Spectrum']], ctl: [['light', 'effect4']] },
  { name: 'colour cycle with own colours', page: [['mode', 'Color cycle'], ['check', 'Own colors', true], ['swatch', 2],
    ['button', 'Color 2'], ['swatch', 10], ['button', 'Color 3'], ['swatch', 20]],
  ctl: [['light', 'cycle'], ['own-colours', 'on'], ['colour', '0', '#FA1200'], ['colour', '1', '#01C1FA'], ['colour', '2', '#C43B23']] },
  { name: 'colour cycle at its own speed', page: [['check', 'Own colors', false], ['slider', 'Color cycle speed', 3]],
    ctl: [['own-colours', 'off'], ['cycle-speed', '3']] },
  { name: 'lights off', page: [['mode', 'Lights off']], ctl: [['light', 'off']] },
];

async function step(page, [kind, name, value]) {
  const lighting = page.locator('#lighting-page');
  if (kind === 'mode') await lighting.getByRole('radio', { name, exact: true }).check();
  if (kind === 'slider') await lighting.getByRole('slider', { name, exact: true }).fill(String(value));
  if (kind === 'swatch') await lighting.getByRole('button', { name: `Preset color ${name}`, exact: true }).click();
  if (kind === 'button') await lighting.getByRole('button', { name, exact: true }).click();
  if (kind === 'check') await lighting.getByRole('checkbox', { name }).setChecked(value);
}

describe('the lighting page', () => {
  test('every mode reaches the mouse as n640ctl sends it', async (t) => {
    const page = await simulatedPage(env.browser.context, env.server.url);
    await connect(page);
    const expected = join(env.dir, 'expected.cfg');
    await exportProfile(page, expected);
    const mouse = join(env.dir, 'mouse.bin');
    await page.getByRole('tab', { name: 'Lighting' }).click();
    for (const c of kCases) {
      await t.test(c.name, async () => {
        for (const s of c.page) await step(page, s);
        for (const set of c.ctl) ctl(env.dir, ['set', expected, ...set]);
        assert.equal(await apply(page), 'The mouse took the profile.');
        assert.equal(await page.evaluate(() => window.n640LastPlan), ctl(env.dir, ['reports', expected]));
        ctl(env.dir, ['--device', `sim:${mouse}`, 'apply', expected]);
        assert.deepEqual(await simulatedMemory(page), readBytes(mouse));
      });
    }
    await page.close();
  });

  test('the controls follow the driver\'s rules for each mode', async () => {
    const page = await simulatedPage(env.browser.context, env.server.url);
    await page.getByRole('tab', { name: 'Lighting' }).click();
    const lighting = page.locator('#lighting-page');
    const enabled = async () => ({
      brightness: await lighting.getByRole('slider', { name: 'Brightness' }).isEnabled(),
      breath: await lighting.getByRole('slider', { name: 'Breathing speed' }).isEnabled(),
      cycle: await lighting.getByRole('slider', { name: 'Color cycle speed' }).isEnabled(),
      swatches: await lighting.getByRole('button', { name: 'Preset color 1', exact: true }).isEnabled(),
      red: await lighting.getByRole('slider', { name: 'Red' }).isEnabled(),
    });
    await step(page, ['mode', 'Steady light']);
    assert.deepEqual(await enabled(), { brightness: true, breath: false, cycle: false, swatches: true, red: true });
    await step(page, ['mode', 'Spectrum']);
    assert.deepEqual(await enabled(), { brightness: false, breath: false, cycle: false, swatches: false, red: false });
    await step(page, ['mode', 'Color cycle']);
    await step(page, ['check', 'Own colors', false]);
    assert.deepEqual(await enabled(), { brightness: false, breath: false, cycle: true, swatches: false, red: false });
    // Ticking own colours selects colour 1 for editing; the red slider then sets its red byte.
    await step(page, ['check', 'Own colors', true]);
    assert.deepEqual(await enabled(), { brightness: false, breath: false, cycle: false, swatches: true, red: true });
    assert.equal(await lighting.getByRole('button', { name: 'Color 1', exact: true }).getAttribute('aria-pressed'), 'true');
    await step(page, ['button', 'Color 2']);
    await step(page, ['swatch', 5]);
    assert.equal(await lighting.getByRole('button', { name: 'Preset color 5', exact: true }).getAttribute('aria-pressed'), 'true');
    await step(page, ['slider', 'Red', 200]);
    assert.equal(await lighting.locator('#slider-769 + output').textContent(), '200');
    // Set by the sliders: no swatch is shown pressed for it any more, also after the page is drawn anew.
    await page.getByRole('tab', { name: 'Main settings' }).click();
    await page.getByRole('tab', { name: 'Lighting' }).click();
    assert.equal(await lighting.locator('.swatch[aria-pressed="true"]').count(), 0);
    assert.equal(await lighting.getByRole('slider', { name: 'Red' }).inputValue(), '200');
    await page.close();
  });
});
