// The buttons page driven as a user drives it, through roles and labels: what it writes into the
// profile and onto the mouse is what n640ctl's `set button` writes.
import assert from 'node:assert/strict';
import { copyFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { simulatedPage } from './browser.mjs';
import { ctl, kMacroIds, macroLibrary, readBytes, writeBytes } from './fixtures.mjs';
import { apply, connect, exportProfile, seedStorage, simulatedMemory, useBrowser } from './page-actions.mjs';

let library;
const env = useBrowser(({ dir }) => {
  library = join(dir, 'Macro.cfg');
  writeBytes(library, macroLibrary(kMacroIds.length));
});

async function buttonsPage() {
  const page = await simulatedPage(env.browser.context, env.server.url);
  await seedStorage(page, [['Macro.cfg', readBytes(library)]]);
  await connect(page);
  return page;
}

// Opens the chooser of input n (1..7) from its button in the list.
async function chooser(page, n) {
  await page.getByRole('button', { name: new RegExp(`^${n} `) }).click();
  return page.getByRole('dialog');
}

function inputButton(page, n) {
  return page.getByRole('button', { name: new RegExp(`^${n} `) });
}

describe('the buttons page', () => {
  test('a key combination, a macro and the sniper reach the mouse as n640ctl sets them', async () => {
    const page = await buttonsPage();
    const base = join(env.dir, 'base.cfg');
    await exportProfile(page, base);
    await page.getByRole('tab', { name: 'Mouse buttons' }).click();

    // Forward: Ctrl and Shift held, C pressed, in the capture field (modifier presses tick their boxes).
    let dialog = await chooser(page, 4);
    await dialog.getByRole('textbox', { name: 'Key' }).press('Control+Shift+KeyC');
    assert.equal(await dialog.getByRole('checkbox', { name: 'Ctrl' }).isChecked(), true);
    assert.equal(await dialog.getByRole('checkbox', { name: 'Shift' }).isChecked(), true);
    assert.equal(await dialog.getByRole('checkbox', { name: 'Alt' }).isChecked(), false);
    assert.match(await dialog.locator('#combination').textContent(), /Shift \+ Ctrl \+ C$/);
    await dialog.getByRole('button', { name: 'OK' }).click();
    assert.match(await inputButton(page, 4).textContent(), /Shift \+ Ctrl \+ C/);

    // Back: the third macro of the user's category, with its repeat count shown.
    dialog = await chooser(page, 5);
    await dialog.getByRole('tab', { name: 'Macro' }).click();
    await dialog.getByRole('listbox', { name: 'Categories' }).selectOption({ index: 20 });
    const macros = dialog.getByRole('listbox', { name: 'Choose a macro' });
    assert.deepEqual(await macros.locator('option').allTextContents(), kMacroIds.map((_, i) => `Macro ${i + 1} ×${i + 1}`));
    await macros.selectOption({ label: 'Macro 3 ×3' });
    await dialog.getByRole('button', { name: 'OK' }).click();

    // Right: the sniper from the basic list.
    dialog = await chooser(page, 3);
    await dialog.getByRole('tab', { name: 'Basic' }).click();
    await dialog.getByRole('listbox', { name: 'Functions' }).selectOption({ label: 'Sniper' });
    await dialog.getByRole('button', { name: 'OK' }).click();
    assert.deepEqual(await page.locator('.input .function').allTextContents(),
      ['Click', 'Middle', 'SNIPE', 'Shift + Ctrl + C', 'Macro 3', 'Scroll up', 'Scroll down']);

    assert.equal(await apply(page), 'The mouse took the profile.');
    const expected = join(env.dir, 'expected.cfg');
    copyFileSync(base, expected);
    for (const set of [['forward', 'Ctrl+Shift+C'], ['back', `macro:0x${kMacroIds[2].toString(16)}`], ['right', 'SNIPE']]) {
      ctl(env.dir, ['set', expected, 'button', ...set, '--macros', library]);
    }
    assert.deepEqual(await exportProfile(page, join(env.dir, 'page.cfg')), readBytes(expected));
    assert.equal(await page.evaluate(() => window.n640LastPlan), ctl(env.dir, ['reports', expected, '--macros', library]));
    const mouse = join(env.dir, 'mouse.bin');
    ctl(env.dir, ['--device', `sim:${mouse}`, 'apply', expected, '--macros', library]);
    assert.deepEqual(await simulatedMemory(page), readBytes(mouse));
    await page.close();
  });

  test('a refused choice gives the driver\'s text and changes nothing', async () => {
    const page = await buttonsPage();
    await page.getByRole('tab', { name: 'Mouse buttons' }).click();
    // The stored profile may be one an earlier test applied; either way input 1 is its only left click.
    const initial = await page.locator('.input .function').allTextContents();
    assert.deepEqual(initial.filter((f) => f === 'Click'), ['Click']);
    assert.equal(initial[0], 'Click');
    const cases = [
      { input: 7, tab: 'Basic', choice: 'Sniper', message: 'This key can not use the sniper function!' },
      { input: 1, tab: 'Basic', choice: 'Right button', message: 'At least one button must be configured as \'Left click\'!' },
    ];
    for (const c of cases) {
      const before = await page.locator('.input .function').allTextContents();
      const dialog = await chooser(page, c.input);
      await dialog.getByRole('tab', { name: c.tab }).click();
      await dialog.getByRole('listbox', { name: 'Functions' }).selectOption({ label: c.choice });
      await dialog.getByRole('button', { name: 'OK' }).click();
      assert.equal(await page.getByRole('status').textContent(), c.message);
      assert.deepEqual(await page.locator('.input .function').allTextContents(), before);
    }
    // The sniper on a side button and a second left click are taken; then the first may change.
    for (const [input, choice] of [[5, 'Sniper'], [3, 'Left button'], [1, 'Right button']]) {
      const dialog = await chooser(page, input);
      await dialog.getByRole('tab', { name: 'Basic' }).click();
      await dialog.getByRole('listbox', { name: 'Functions' }).selectOption({ label: choice });
      await dialog.getByRole('button', { name: 'OK' }).click();
    }
    assert.deepEqual(await page.locator('.input .function').allTextContents(),
      initial.map((f, i) => ({ 0: 'Menu', 2: 'Click', 4: 'SNIPE' })[i] ?? f));
    // Disabling, then the default setting of the wheel-down input.
    let dialog = await chooser(page, 7);
    await dialog.getByRole('checkbox', { name: 'Disable this button' }).check();
    assert.equal(await dialog.getByRole('tabpanel').count(), 0);
    await dialog.getByRole('button', { name: 'OK' }).click();
    assert.match(await inputButton(page, 7).textContent(), /Disable key \(changed\)$/);
    dialog = await chooser(page, 7);
    await dialog.getByRole('button', { name: 'Default' }).click();
    assert.match(await inputButton(page, 7).textContent(), /Scroll down$/);
    // Escape closes the chooser as Cancel.
    dialog = await chooser(page, 2);
    await dialog.getByRole('tab', { name: 'Basic' }).click();
    await dialog.getByRole('listbox', { name: 'Functions' }).selectOption({ label: 'Mute' });
    await page.keyboard.press('Escape');
    assert.equal(await page.getByRole('dialog').count(), 0);
    assert.match(await inputButton(page, 2).textContent(), /Middle$/);
    await page.close();
  });

  test('a software function is shown as the Windows driver\'s, and kept through import and export', async () => {
    const page = await buttonsPage();
    const file = join(env.dir, 'software.cfg');
    ctl(env.dir, ['new', file]);
    ctl(env.dir, ['set', file, 'button', 'back', 'program:/usr/bin/true']);
    await page.setInputFiles('#import-file', file);
    await page.waitForFunction(() => /import success/.test(document.querySelector('#message')?.textContent ?? ''));
    await page.getByRole('tab', { name: 'Mouse buttons' }).click();
    assert.match(await inputButton(page, 5).textContent(), /\/usr\/bin\/true.*Windows driver only/);
    const dialog = await chooser(page, 5);
    await dialog.getByRole('tab', { name: 'Advanced' }).click();
    assert.match(await dialog.getByRole('tabpanel').textContent(), /^Available only in the Windows driver.*Run a program\/usr\/bin\/true/);
    await page.keyboard.press('Escape');
    assert.deepEqual(await exportProfile(page, join(env.dir, 'software-out.cfg')), readBytes(file));
    await page.close();
  });
});
