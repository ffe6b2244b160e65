// The macro page in headless Chromium, driven by roles and labels: what it records, stores and
// sends is what the driver's files and n640ctl hold and send.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launch, serve, simulatedPage } from './browser.mjs';
import { ctl, macroLibrary, readBytes, tempDir, writeBytes } from './fixtures.mjs';
import { apply, connect, downloaded, storedFile, storedFiles } from './page-actions.mjs';

let server;
let dir;
const browsers = [];

before(async () => {
  server = await serve();
  dir = tempDir();
});

after(async () => {
  for (const b of browsers) await b.close();
  server?.stop();
  rmSync(dir, { recursive: true, force: true });
});

// The page on the macro tab, in a browser of its own (storage of its own).
async function macroPage() {
  const browser = await launch();
  browsers.push(browser);
  const page = await simulatedPage(browser.context, server.url);
  await page.getByRole('tab', { name: 'Macro manager' }).click();
  return page;
}

function events(page) {
  return page.locator('#event-list option').allTextContents();
}

async function newMacro(page, name) {
  await page.getByRole('button', { name: 'New macro' }).click();
  await page.getByLabel('Macro name').fill(name);
  await page.getByRole('button', { name: 'Rename' }).click();
}

// The page's message once it says something other than before.
async function message(page, before = '') {
  await page.waitForFunction((old) => (document.querySelector('#message')?.textContent ?? '') !== old, before, { timeout: 5000 })
    .catch(() => undefined);
  return page.locator('#message').textContent();
}

describe('the macro page', () => {
  test('a macro recorded from typed keys with their delays, assigned and applied, reaches the mouse as n640ctl sends it', async () => {
    const page = await macroPage();
    await connect(page);
    await newMacro(page, 'Burst');
    await page.getByRole('button', { name: 'Start Record' }).click();
    await page.keyboard.down('a');
    await page.waitForTimeout(80);
    await page.keyboard.up('a');
    await page.keyboard.down('Shift');
    await page.keyboard.down('b');
    await page.keyboard.down('b');  // a held key repeats: recorded once
    await page.keyboard.up('b');
    await page.keyboard.up('Shift');
    await page.getByRole('button', { name: 'Stop Record' }).click();

    const list = await events(page);
    assert.deepEqual(list.filter((e) => !/ms$/.test(e)),
      ['↓ press A', '↑ release A', '↓ press L_Shift', '↓ press B', '↑ release B', '↑ release L_Shift']);
    // A delay between every two keys, the one of the held A at least as long as it was held.
    assert.equal(list.length, 11);
    assert.ok(Number(/(\d+)\s+ms/.exec(list[1])[1]) >= 70, list[1]);

    await page.getByLabel('Button', { exact: true }).selectOption({ label: '4 Forward' });
    await page.getByRole('button', { name: 'Assign to button' }).click();
    assert.match(await message(page), /^Forward now plays the macro/);
    assert.equal(await apply(page), 'The mouse took the profile.');

    const profile = await downloaded(page, () => page.getByRole('button', { name: 'Export profile' }).click(), join(dir, 'burst.cfg'));
    const macros = await downloaded(page, () => page.getByRole('button', { name: 'Export macros' }).click(), join(dir, 'Macro.cfg'));
    assert.equal((await storedFiles(page)).get('Macro.cfg'), createHash('sha256').update(macros).digest('hex'));
    assert.equal(profile.length, 22252);
    assert.match(ctl(dir, ['macros', 'list', '--macros', join(dir, 'Macro.cfg')]), /Burst/);

    // n640ctl applies the same profile with the same Macro.cfg to its simulated mouse.
    ctl(dir, ['--device', `sim:${join(dir, 'mouse.bin')}`, 'apply', join(dir, 'burst.cfg'), '--macros', join(dir, 'Macro.cfg')]);
    const pageMouse = new Uint8Array(await page.evaluate(async () => Array.from((await window.n640Sim).device.mouse.stateFile())));
    assert.deepEqual(pageMouse, readBytes(join(dir, 'mouse.bin')));
    assert.match(ctl(dir, ['sim', 'show', join(dir, 'mouse.bin')]), /press A/);
    await page.close();
  });

  test('categories, the name rule, and no deleting a macro a profile uses', async () => {
    const page = await macroPage();
    const category = page.getByLabel('Game category');
    assert.equal(await category.locator('option').count(), 21);
    await category.selectOption({ index: 2 });
    await newMacro(page, 'Rush');
    await page.getByLabel('No delays').check();
    await page.getByRole('button', { name: 'Start Record' }).click();
    await page.keyboard.press('x');
    await page.getByRole('button', { name: 'Stop Record' }).click();
    assert.deepEqual(await events(page), ['↓ press X', '↑ release X']);

    // Names: 1 to 20 characters; a refused one leaves the old name.
    await page.getByLabel('Macro name').fill('A name of 21 letters!');
    await page.getByRole('button', { name: 'Rename' }).click();
    assert.equal(await message(page), 'A macro name has 1 to 20 characters.');
    assert.deepEqual(await page.getByRole('listbox', { name: 'Macro list' }).locator('option').allTextContents(), ['Rush']);

    // Used by a profile: the driver's refusal, and the macro stays.
    await page.getByLabel('Button', { exact: true }).selectOption({ label: '2 Middle' });
    await page.getByRole('button', { name: 'Assign to button' }).click();
    await page.getByRole('button', { name: 'Delete macro' }).click();
    assert.equal(await message(page), 'The macro is being applied and cannot be deleted!');
    assert.deepEqual(await page.getByRole('listbox', { name: 'Macro list' }).locator('option').allTextContents(), ['Rush']);

    // Another category lists its own macros; one nobody uses goes.
    await category.selectOption({ index: 20 });
    assert.deepEqual(await page.getByRole('listbox', { name: 'Macro list' }).locator('option').allTextContents(), []);
    await newMacro(page, 'Spare');
    await page.getByRole('button', { name: 'Start Record' }).click();
    await page.keyboard.press('y');
    await page.getByRole('button', { name: 'Stop Record' }).click();
    await page.getByRole('button', { name: 'Delete macro' }).click();
    assert.deepEqual(await page.getByRole('listbox', { name: 'Macro list' }).locator('option').allTextContents(), []);
    await page.close();
  });

  test('events edited one by one: a delay inserted, a key changed by pressing another, an event deleted, the repeat count', async () => {
    const page = await macroPage();
    await newMacro(page, 'Edit');
    await page.getByLabel('No delays').check();
    await page.getByRole('button', { name: 'Start Record' }).click();
    await page.keyboard.press('a');
    await page.keyboard.press('b');
    await page.getByRole('button', { name: 'Stop Record' }).click();
    const list = page.getByRole('listbox', { name: 'Events of Edit' });

    // Before "press B": 250 ms.
    await list.selectOption({ index: 2 });
    await page.getByRole('button', { name: 'Insert event' }).click();
    await page.getByLabel('Insert a delay').check();
    await page.getByLabel('Delay (ms)', { exact: true }).fill('250');
    await page.getByRole('button', { name: 'Delay (ms): OK' }).click();
    assert.deepEqual(await events(page), ['↓ press A', '↑ release A', '⋯ 250  ms', '↓ press B', '↑ release B']);

    // "release A" becomes a release of C, pressed in the key field.
    await list.selectOption({ index: 1 });
    await page.getByRole('button', { name: 'Edit event' }).click();
    await page.getByLabel('Key', { exact: true }).press('c');
    assert.equal(await page.getByLabel('Key', { exact: true }).inputValue(), 'C');
    await page.getByRole('button', { name: 'Key: OK' }).click();
    await list.selectOption({ index: 4 });
    await page.getByRole('button', { name: 'Delete event' }).click();
    assert.deepEqual(await events(page), ['↓ press A', '↑ release C', '⋯ 250  ms', '↓ press B']);

    // The repeat count: leading zeros go, and the count stays within 1..65533.
    for (const [typed, kept] of [['007', '7'], ['0', '1'], ['99999', '65533']]) {
      await page.getByLabel('Repeat count').fill(typed);
      await page.getByLabel('Repeat count').press('Tab');
      assert.equal(await page.getByLabel('Repeat count').inputValue(), kept, typed);
    }
    const stored = await storedFile(page, 'Macro.cfg');
    const records = Array.from({ length: 500 }, (_, i) => new DataView(stored.buffer, i * 4104, 4104));
    const edited = records.find((r) => Buffer.from(stored.buffer, r.byteOffset + 4024, 8).toString('utf16le') === 'Edit');
    assert.equal(edited.getUint32(16, true), 65533);
    assert.deepEqual(Array.from({ length: edited.getUint32(20, true) }, (_, i) => edited.getUint32(24 + 4 * i, true).toString(16)),
      ['c0000041', 'e0000043', 'a00000fa', 'c0000042']);
    await page.close();
  });

  test('mouse buttons are recorded from the pads, and a recording too long for a macro stops with the driver\'s text', async () => {
    const page = await macroPage();
    await newMacro(page, 'Long');
    await page.getByLabel('No delays').check();
    await page.getByRole('button', { name: 'Start Record' }).click();
    await page.getByRole('button', { name: 'Insert left click' }).click();
    assert.deepEqual(await events(page), ['↓ press Left Button', '↑ release Left Button']);
    await page.getByLabel('No delays').uncheck();
    // With a delay between every two events the 1000 words of a macro hold 500 events.
    for (let i = 0; i < 260; ++i) await page.keyboard.press(i % 2 ? 'q' : 'w');
    assert.equal(await message(page), 'The macro is full: a macro can hold at most 1000 events.');
    assert.equal(await page.getByRole('button', { name: 'Start Record' }).count(), 1);
    const stored = await storedFile(page, 'Macro.cfg');
    const records = Array.from({ length: 500 }, (_, i) => new DataView(stored.buffer, i * 4104, 4104));
    const long = records.find((r) => r.getUint32(4, true) !== 0 && r.getUint32(20, true) > 900);
    assert.ok(long && long.getUint32(20, true) <= 1000);
    await page.close();
  });

  test('Macro.cfg goes in and out unchanged, and a file of another kind or size is refused with nothing changed', async () => {
    const page = await macroPage();
    const library = join(dir, 'import-Macro.cfg');
    writeBytes(library, macroLibrary(7));
    await page.setInputFiles('#import-macros-file', library);
    assert.equal(await message(page), 'The macro library was imported.');
    assert.deepEqual(await page.getByRole('listbox', { name: 'Macro list' }).locator('option').allTextContents(),
      Array.from({ length: 7 }, (_, i) => `Macro ${i + 1}`));
    const exported = await downloaded(page, () => page.getByRole('button', { name: 'Export macros' }).click(), join(dir, 'export-Macro.cfg'));
    assert.deepEqual(exported, readBytes(library));

    const cases = [
      { name: 'a profile', bytes: readBytes(ctl(dir, ['new', join(dir, 'new.cfg')]) && join(dir, 'new.cfg')), text: 'This is a single profile file: use "Import profile" for it.' },
      { name: 'cut short', bytes: readBytes(library).subarray(0, 4104 * 3), text: 'The file is cut short or has bytes added (12312 / 2052000 bytes).' },
      { name: 'a record of another kind', bytes: (() => { const b = Buffer.from(readBytes(library)); b.writeUInt32LE(0x12345678, 4104 * 12 + 4); return b; })(),
        text: 'The file is damaged: record 13 of Macro.cfg is of another kind.' },
    ];
    for (const c of cases) {
      writeBytes(join(dir, 'refused.cfg'), c.bytes);
      const before = await page.locator('#message').textContent();
      await page.setInputFiles('#import-macros-file', join(dir, 'refused.cfg'));
      assert.equal(await message(page, before), `${c.text} Nothing was changed.`, c.name);
      assert.deepEqual(await storedFile(page, 'Macro.cfg'), readBytes(library), c.name);
    }
    await page.close();
  });
});
