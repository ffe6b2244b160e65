// "Export all" and "Import all": the five profiles, the slot table and the macro library as one
// file, back in unchanged; a file of the wrong kind, size or magic is refused and changes nothing.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { simulatedPage } from './browser.mjs';
import { ctl, macroLibrary, readBytes, writeBytes } from './fixtures.mjs';
import { downloaded, storedFiles, useBrowser } from './page-actions.mjs';

const kFiles = [['Profile/ConfigInfo.cfg', 8000], ...[1, 2, 3, 4, 5].map((n) => [`Profile/Profile${n}.cfg`, 22252]), ['Macro.cfg', 4104 * 500]];
const kSize = 16 + kFiles.reduce((sum, [, size]) => sum + size, 0);

const env = useBrowser();


// SHA-256 of each file, by name.
function digests(files) {
  return new Map([...files].map(([name, bytes]) => [name, createHash('sha256').update(bytes).digest('hex')]));
}

// The files of an archive, by name.
function pieces(archive) {
  const files = new Map();
  let at = 16;
  for (const [name, size] of kFiles) {
    files.set(name, archive.subarray(at, at + size));
    at += size;
  }
  return files;
}

async function importAll(page, file) {
  const before = await page.locator('#message').textContent();
  await page.setInputFiles('#import-all-file', file);
  await page.waitForFunction((old) => document.querySelector('#message')?.textContent !== old, before);
  return page.locator('#message').textContent();
}

describe('all of the page\'s data in one file', () => {
  let archive;

  test('exported, changed, and imported back: every file as it was exported', async () => {
    const page = await simulatedPage(env.browser.context, env.server.url);
    await page.getByRole('button', { name: 'Profile 2' }).click();
    await page.getByRole('tab', { name: 'Macro manager' }).click();
    await page.getByRole('button', { name: 'New macro' }).click();
    await page.getByRole('button', { name: 'Start Record' }).click();
    await page.keyboard.press('k');
    await page.getByRole('button', { name: 'Stop Record' }).click();

    archive = await downloaded(page, () => page.getByRole('button', { name: 'Export all' }).click(), join(env.dir, 'all.n640'));
    assert.equal(archive.length, kSize);
    assert.equal(Buffer.from(archive.subarray(0, 8)).toString(), 'N640DATA');
    const exported = digests(pieces(archive));
    assert.deepEqual(await storedFiles(page), exported);

    // Changes after the export: another profile, the macro deleted, a DPI level.
    await page.getByRole('button', { name: 'Delete macro' }).click();
    await page.getByRole('button', { name: 'Profile 4' }).click();
    await page.getByRole('tab', { name: 'Main settings' }).click();
    await page.click('#dpi [data-dpi="500"]');
    assert.notDeepEqual(await storedFiles(page), exported);

    assert.equal(await importAll(page, join(env.dir, 'all.n640')), 'The five profiles and the macro library were imported.');
    assert.deepEqual(await storedFiles(page), exported);
    // The page shows what the files hold: the slot table's active profile (a profile chosen
    // becomes the active one of the file at the next apply), without the DPI change.
    assert.match(await page.getByRole('button', { name: 'Profile 1' }).getAttribute('class'), /active/);
    await page.getByRole('tab', { name: 'Main settings' }).click();
    assert.equal(await page.locator('#dpi [data-dpi="500"]').getAttribute('aria-pressed'), 'false');
    await page.getByRole('tab', { name: 'Macro manager' }).click();
    assert.deepEqual(await page.getByRole('listbox', { name: 'Macro list' }).locator('option').allTextContents(), ['New Macro']);
    await page.close();
  });

  test('an import during a recording ends the recording, and the imported library is what stays', async () => {
    const page = await simulatedPage(env.browser.context, env.server.url);
    await page.getByRole('tab', { name: 'Macro manager' }).click();
    await page.getByRole('button', { name: 'New macro' }).click();
    await page.getByRole('button', { name: 'Start Record' }).click();
    await page.keyboard.press('z');
    assert.equal(await importAll(page, join(env.dir, 'all.n640')), 'The five profiles and the macro library were imported.');
    await page.keyboard.press('x');
    assert.equal(await page.getByRole('button', { name: 'Start Record' }).count(), 1);
    assert.deepEqual(await storedFiles(page), digests(pieces(archive)));
    await page.close();
  });

  test('a file of another kind, size or magic is refused with its reason, and nothing changes', async () => {
    const page = await simulatedPage(env.browser.context, env.server.url);
    const before = await storedFiles(page);
    ctl(env.dir, ['new', join(env.dir, 'profile.cfg')]);
    writeBytes(join(env.dir, 'Macro.cfg'), macroLibrary(2));
    const edited = (at, word) => { const b = Buffer.from(archive); b.writeUInt32LE(word, at); return b; };
    const cases = [
      { name: 'a profile file', bytes: readBytes(join(env.dir, 'profile.cfg')), text: 'This is a single profile file: use "Import profile" for it.' },
      { name: 'a macro library', bytes: readBytes(join(env.dir, 'Macro.cfg')), text: 'This is a macro library (Macro.cfg): import it on the macro page.' },
      { name: 'another file', bytes: Buffer.from('<html>not ours</html>'), text: 'This is no file of the N640 configuration (it does not begin with N640DATA).' },
      { name: 'an empty file', bytes: Buffer.alloc(0), text: 'The file is empty.' },
      { name: 'cut short', bytes: archive.subarray(0, kSize - 1), text: `The file is cut short or has bytes added (${kSize - 1} / ${kSize} bytes).` },
      { name: 'a later version', bytes: edited(8, 2), text: 'This file was made by a newer version of this page.' },
      { name: 'a profile without its magic', bytes: edited(16 + 8000 + 22252, 0x11111111), text: 'The file is damaged: Profile/Profile2.cfg is of another kind.' },
    ];
    for (const c of cases) {
      writeBytes(join(env.dir, 'refused'), c.bytes);
      assert.equal(await importAll(page, join(env.dir, 'refused')), `${c.text} Nothing was changed.`, c.name);
      assert.deepEqual(await storedFiles(page), before, c.name);
    }
    await page.close();
  });
});
