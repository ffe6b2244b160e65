// The page in headless Chromium with the simulated mouse as navigator.hid: what it writes to the
// mouse is what n640ctl writes, report for report; its files are the driver's files, byte for byte.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { launch, simulatedPage } from './browser.mjs';
import { ctl, kMacroIds, macroLibrary, makeProfile, readBytes, writeBytes } from './fixtures.mjs';
import { apply, connect, exportProfile, seedStorage, storedFile, useBrowser } from './page-actions.mjs';

let library;
const env = useBrowser(({ dir }) => {
  library = join(dir, 'Macro.cfg');
  writeBytes(library, macroLibrary(kMacroIds.length));
});

async function importProfile(page, file) {
  await page.setInputFiles('#import-file', file);
  await page.waitForFunction(() => /import success/.test(document.querySelector('#message')?.textContent ?? ''));
}

function deviceLog(page) {
  return page.evaluate(async () => (await window.n640Sim).device.log);
}

describe('the page and the simulated mouse', () => {
  test('DPI levels and report rate changed on the page reach the mouse as n640ctl writes them', async () => {
    const page = await simulatedPage(env.browser.context, env.server.url);
    await connect(page);
    assert.equal(await page.textContent('#firmware'), 'Firmware version: 17');
    // Seven levels are the most: 4000 leaves them before 500 can join; 250 reports per second.
    await page.click('#dpi [data-dpi="500"]');
    await page.click('#dpi [data-dpi="4000"]');
    await page.click('#dpi [data-dpi="500"]');
    await page.click('#rate [data-rate="250"]');
    assert.equal(await page.textContent('.levels'), ['500', '750', '1250', '1500', '2000', '2500', '3500']
      .map((v, i) => `${i + 1}${v}`).join(''));
    assert.equal(await apply(page), 'The mouse took the profile.');

    const exported = await exportProfile(page, join(env.dir, 'applied.cfg'));
    const shown = ctl(env.dir, ['show', join(env.dir, 'applied.cfg')]);
    assert.match(shown, /^dpi levels: 500,750,1250,1500,2000,2500,3500$/m);
    assert.match(shown, /^report rate: 250 per second/m);
    // The profile the page saved is the one it applied.
    assert.deepEqual(await storedFile(page, 'Profile/Profile1.cfg'), exported);

    const pageMouse = new Uint8Array(await page.evaluate(async () => Array.from((await window.n640Sim).device.mouse.stateFile())));
    ctl(env.dir, ['--device', `sim:${join(env.dir, 'mouse.bin')}`, 'apply', join(env.dir, 'applied.cfg')]);
    assert.deepEqual(pageMouse, readBytes(join(env.dir, 'mouse.bin')));
    // The page shows the memory as n640ctl shows it.
    assert.equal(await page.textContent('#sim-memory'), ctl(env.dir, ['sim', 'show', join(env.dir, 'mouse.bin')]));
    assert.equal(await page.evaluate(async () => (await window.n640Sim).device.mouse.protocolErrors()), '');
    await page.close();
  });

  const kCases = [
    { name: 'the default profile', sets: [] },
    { name: 'media functions', sets: [['button', 'middle', 'Play/Pause'], ['button', 'right', 'Stop'], ['button', 'forward', 'Previous'],
      ['button', 'back', 'Next'], ['button', 'wheel-up', 'Volume up'], ['button', 'wheel-down', 'Volume down']] },
    { name: 'system functions', sets: [['button', 'middle', 'Mute'], ['button', 'right', 'Music'], ['button', 'forward', 'Close window'],
      ['button', 'back', 'Lock PC'], ['button', 'wheel-up', 'Run'], ['button', 'wheel-down', 'Show desktop']] },
    { name: 'desktop functions', sets: [['button', 'middle', 'Enter classic desktop'], ['button', 'right', 'Switch applications'],
      ['button', 'forward', 'Search'], ['button', 'back', 'screen zoom in'], ['button', 'wheel-up', 'screen zoom out'],
      ['button', 'wheel-down', 'Menu']] },
    { name: 'sniper, fire, a combination and a disabled input', sets: [['button', 'middle', 'SNIPE'], ['button', 'right', 'FIRE'],
      ['button', 'forward', 'Ctrl+Shift+C'], ['button', 'back', 'disable'], ['button', 'wheel-up', 'Middle'], ['button', 'wheel-down', 'Forward'],
      ['button', 'right', 'Back']] },
    { name: 'software functions', sets: [['button', 'middle', 'sound:/usr/share/sounds/a.wav'], ['button', 'right', 'program:/usr/bin/true'],
      ['button', 'forward', 'file:/tmp/notes.txt'], ['button', 'back', 'folder:/tmp']] },
    { name: 'six macros and the left click', sets: kMacroIds.slice(1).map((id, i) =>
      ['button', ['middle', 'right', 'forward', 'back', 'wheel-up', 'wheel-down'][i], `macro:0x${id.toString(16)}`]) },
    { name: 'DPI and report rate', sets: [['dpi', '500,7000'], ['rate', '125']] },
    ...['steady', 'breathing', 'effect3', 'effect4', 'cycle', 'off'].map((mode) => ({
      name: `lighting ${mode}`,
      sets: [['light', mode], ['colour', '0', '#12AB34'], ['colour', '3', '#FF8000'], ['brightness', '7'], ['breath-speed', '2'], ['cycle-speed', '3']],
    })),
  ];

  test('the plan the page plays is n640ctl\'s reports, and a profile goes in and out unchanged', async (t) => {
    const page = await simulatedPage(env.browser.context, env.server.url);
    await seedStorage(page, [['Macro.cfg', readBytes(library)]]);
    await connect(page);
    for (const [i, c] of kCases.entries()) {
      await t.test(c.name, async () => {
        const file = makeProfile(env.dir, `case${i}.cfg`, c.sets, library);
        await importProfile(page, file);
        assert.deepEqual(await exportProfile(page, join(env.dir, `case${i}-out.cfg`)), readBytes(file));

        const before = (await deviceLog(page)).length;
        assert.equal(await apply(page), 'The mouse took the profile.');
        const expected = ctl(env.dir, ['reports', file, '--macros', library]);
        assert.equal(await page.evaluate(() => window.n640LastPlan), expected);
        const reports = (await deviceLog(page)).slice(before);
        assert.deepEqual(reports.map((r) => r.line),
          expected.split('\n').filter((line) => /^(feature|output|read)\b/.test(line)));
        for (const r of reports.filter((r) => r.line !== 'read')) {
          assert.equal(r.reportId, 2);
          assert.equal(r.length, r.line.startsWith('feature') ? 9 : 33);
        }
      });
    }
    await page.close();
  });

  test('an unplug during an apply ends it with the apply\'s failure and saves nothing', async () => {
    const page = await simulatedPage(env.browser.context, env.server.url);
    await connect(page);
    const stored = await storedFile(page, 'Profile/Profile1.cfg');
    await page.click('#rate [data-rate="500"]');
    await page.click('#ok');
    // Pulled after the key matrix's feature report and two of its output reports.
    await page.waitForFunction(async () => (await window.n640Sim).device.log.length >= 3);
    await page.evaluate(async () => { (await window.n640Sim).unplug(); });
    await page.waitForFunction(() => document.querySelector('#ok')?.disabled === false);
    assert.equal(await page.textContent('#message'), 'write mousekey metix fail. Nothing was saved.');
    assert.equal(await page.textContent('#status'), 'No mouse connected');
    assert.deepEqual(await storedFile(page, 'Profile/Profile1.cfg'), stored);
    await page.close();
  });

  test('storage the browser refuses is said, and no write lands half', async () => {
    // The fifth file of the first seeding meets a full storage: the four before it are undone too.
    const fresh = await launch();
    try {
      const page = await fresh.context.newPage();
      await page.addInitScript(() => {
        const put = IDBObjectStore.prototype.put;
        IDBObjectStore.prototype.put = function (value, key) {
          if (key === 'Profile/Profile3.cfg') throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
          return put.call(this, value, key);
        };
      });
      await page.goto(env.server.url);
      await page.waitForFunction(() => document.querySelector('#message')?.textContent !== '');
      assert.equal(await page.textContent('#message'), 'The browser refused to store the profiles (The quota has been exceeded.): ' +
        'changes last only until the page is closed.');
      assert.equal(await page.evaluate(async () => {
        const db = await new Promise((resolve) => { const r = indexedDB.open('n640', 1); r.onsuccess = () => resolve(r.result); });
        return new Promise((resolve) => { const r = db.transaction('files').objectStore('files').count(); r.onsuccess = () => resolve(r.result); });
      }), 0);
    } finally {
      await fresh.close();
    }

    // After an apply: the mouse has the profile, the browser says it could not keep it.
    const page = await simulatedPage(env.browser.context, env.server.url);
    await connect(page);
    const stored = await storedFile(page, 'Profile/Profile1.cfg');
    await page.evaluate(() => {
      const put = IDBObjectStore.prototype.put;
      window.n640RealPut = put;
      IDBObjectStore.prototype.put = function (value, key) {
        if (key === 'Profile/Profile1.cfg') throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
        return put.call(this, value, key);
      };
    });
    await page.click('#rate [data-rate="125"]');
    assert.equal(await apply(page),
      'The mouse took the profile, but the browser could not save it: The quota has been exceeded.');
    await page.evaluate(() => { IDBObjectStore.prototype.put = window.n640RealPut; });
    assert.deepEqual(await storedFile(page, 'Profile/Profile1.cfg'), stored);
    await page.close();
  });

  test('a granted mouse is found again on load, and followed when it is unplugged and plugged in', async () => {
    const page = await simulatedPage(env.browser.context, env.server.url);
    await connect(page);
    await page.reload();
    await page.waitForSelector('#firmware:not(:empty)');
    assert.equal(await page.textContent('#status'), 'Connected: N640 (simulated)');
    await page.evaluate(async () => { (await window.n640Sim).unplug(); });
    await page.waitForFunction(() => document.querySelector('#status')?.textContent === 'No mouse connected');
    assert.equal(await page.textContent('#message'), 'The mouse was unplugged.');
    await page.evaluate(async () => { (await window.n640Sim).plug(); });
    await page.waitForSelector('#firmware:not(:empty)');
    assert.equal(await page.textContent('#status'), 'Connected: N640 (simulated)');
    await page.close();
  });

  test('a mouse that cannot be opened gets the reason, and on Linux the udev hint', async () => {
    const page = await simulatedPage(env.browser.context, env.server.url);
    await page.evaluate(async () => {
      (await window.n640Sim).device.open = async () => { throw new DOMException('Failed to open the device.', 'NotAllowedError'); };
    });
    await page.click('#connect');
    await page.waitForFunction(() => document.querySelector('#message')?.textContent !== '');
    assert.equal(await page.textContent('#message'), 'The mouse could not be opened: Failed to open the device. ' +
      'On Linux the mouse needs the udev rule that the n640ctl package installs (70-n640.rules): install the package, ' +
      'or copy the rule to /etc/udev/rules.d/, then plug the mouse in again.');
    assert.equal(await page.textContent('#status'), 'No mouse connected');
    await page.close();
  });

  test('the chosen profile is the active slot after a reload, and the other profiles keep their files', async () => {
    const page = await simulatedPage(env.browser.context, env.server.url);
    await connect(page);
    const first = await storedFile(page, 'Profile/Profile1.cfg');
    await page.click('.profiles button:nth-child(3)');
    await page.waitForFunction(() => document.querySelector('.profile.active')?.textContent === 'Profile 3');
    await page.click('#dpi [data-dpi="4000"]');
    await page.waitForFunction(() => !/4000/.test(document.querySelector('.levels')?.textContent ?? ''));
    assert.equal(await apply(page), 'The mouse took the profile.');
    await page.reload();
    await page.waitForSelector('body[data-ready="true"]');
    assert.equal(await page.textContent('.profile.active'), 'Profile 3');
    assert.doesNotMatch(await page.textContent('.levels'), /4000/);
    assert.deepEqual(await storedFile(page, 'Profile/Profile1.cfg'), first);
    // n640ctl takes the page's slot table and profile as its own data directory's.
    const data = join(env.dir, 'page-data');
    ctl(env.dir, ['slots'], data);
    writeBytes(join(data, 'Profile/ConfigInfo.cfg'), await storedFile(page, 'Profile/ConfigInfo.cfg'));
    writeBytes(join(data, 'Profile/Profile3.cfg'), await storedFile(page, 'Profile/Profile3.cfg'));
    assert.match(ctl(env.dir, ['slots'], data), /^\* 3 /m);
    assert.match(ctl(env.dir, ['show', '3'], data), /^dpi levels: 750,1250,1500,2000,2500,3500$/m);

    // The texts of the other language come from its language file.
    await page.locator('#language').selectOption('sc.xml');
    await page.waitForFunction(() => document.documentElement.lang === 'zh-CN');
    assert.equal(await page.textContent('.profile.active'), '配置 3');
    assert.equal(await page.textContent('#ok'), '确定');
    await page.locator('#language').selectOption('en.xml');
    await page.waitForFunction(() => document.documentElement.lang === 'en');
    await page.close();
  });

  test('a page that is not a secure context says so in one line', async () => {
    // A name of the loopback address is no secure origin the way 127.0.0.1 is.
    const insecure = await launch(['--host-resolver-rules=MAP n640.test 127.0.0.1']);
    try {
      const page = await insecure.context.newPage();
      await page.goto(env.server.url.replace('127.0.0.1', 'n640.test'));
      await page.waitForSelector('body[data-ready="true"]');
      assert.equal(await page.evaluate(() => window.isSecureContext), false);
      assert.equal(await page.textContent('#message'),
        'The mouse can be reached only from a secure page: open this page over https or from http://127.0.0.1.');
      assert.equal(await page.isDisabled('#connect'), true);
    } finally {
      await insecure.close();
    }
  });

  test('a browser without WebHID says so in one line', async () => {
    const page = await env.browser.context.newPage();
    await page.addInitScript(() => { Object.defineProperty(Navigator.prototype, 'hid', { configurable: true, get: () => undefined }); });
    await page.goto(env.server.url);
    await page.waitForSelector('body[data-ready="true"]');
    assert.equal(await page.textContent('#message'),
      'This browser cannot reach the mouse (it has no WebHID): use Chrome, Edge or another Chromium-based browser, or n640ctl.');
    assert.equal(await page.isDisabled('#connect'), true);
    await page.close();
  });
});
