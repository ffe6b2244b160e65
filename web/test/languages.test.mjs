// The twelve languages of the driver's language files: none leaves a key of the language table
// empty, no control's text overflows its box, and a first visit starts in the browser's language.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launch, root, serve, simulatedPage } from './browser.mjs';

const { chooseLanguageFile, documentLang } = await import(join(root, 'build/web/test/language-choice.mjs'));

// A text of a language file as Node reads it: UTF-16 by its byte-order mark, otherwise the
// encoding the declaration names (UTF-8 when none).
function fileText(file, key) {
  const bytes = readFileSync(join(root, 'assets/Language', file));
  const declared = /encoding="([^"]+)"/.exec(bytes.subarray(0, 100).toString('latin1'))?.[1] ?? 'utf-8';
  const encoding = bytes[0] === 0xFF && bytes[1] === 0xFE ? 'utf-16le' : declared;
  const text = new TextDecoder(encoding).decode(bytes);
  return new RegExp(`<${key}>([^<]*)</${key}>`).exec(text)[1];
}

const kFiles = ['sc.xml', 'en.xml', 'fre.xml', 'kor.xml', 'ger.xml', 'ita.xml', 'span.xml', 'dutch.xml', 'pt.xml', 'rus.xml', 'ukr.xml', 'tw.xml'];

let server;

before(async () => { server = await serve(); });
after(() => server?.stop());

// Visible controls and texts that are wider or taller than their box, stick out of the box that
// holds them, or are empty.
function badBoxes(page) {
  return page.evaluate(() => {
    const bad = [];
    for (const e of document.querySelectorAll('button, label, h2, select, input, .status, .firmware, .level, .message, summary')) {
      if (!(e instanceof HTMLElement) || e.offsetParent === null) continue;
      const name = `${e.tagName.toLowerCase()}#${e.id || e.className} "${e.textContent}"`;
      if (e.scrollWidth > e.clientWidth + 1 || e.scrollHeight > e.clientHeight + 1) bad.push(`overflows: ${name}`);
      const r = e.getBoundingClientRect();
      const holder = e.parentElement?.closest('.card, header, footer, nav, .mouse, .row, .field, .editor')?.getBoundingClientRect();
      if (holder && (r.left < holder.left - 1 || r.right > holder.right + 1)) bad.push(`sticks out: ${name}`);
      if (e.matches('button, label, h2') && e.textContent.trim() === '') bad.push(`empty: ${name}`);
    }
    if (document.documentElement.scrollWidth > window.innerWidth) bad.push('the page scrolls sideways');
    return bad;
  });
}

describe('languages', () => {
  test('every language: no key of the language table without its text, and no text out of its box', async () => {
    const browser = await launch();
    try {
      const page = await simulatedPage(browser.context, server.url);
      await page.click('#connect');
      // The macro page with a macro and its editor open, so that its controls are measured too.
      await page.click('#tab-macros');
      await page.click('#new-macro');
      await page.click('#macro-record');
      await page.keyboard.press('a');
      await page.click('#macro-record');
      await page.click('#insert-event');
      assert.deepEqual(await page.locator('#language option').evaluateAll((os) => os.map((o) => o.value)), kFiles);
      for (const file of kFiles) {
        await page.locator('#language').selectOption(file);
        await page.waitForFunction((lang) => document.documentElement.lang === lang, documentLang(file));
        assert.deepEqual(await page.evaluate(() => window.n640MissingTexts()), [], file);
        // Each file in its own encoding, read right.
        assert.equal(await page.textContent('#tab-macros'), fileText(file, 'str_macro_manager'), file);
        for (const tab of ['#tab-main', '#tab-macros']) {
          await page.click(tab);
          assert.deepEqual(await badBoxes(page), [], `${file} ${tab}`);
        }
      }
    } finally {
      await browser.close();
    }
  });

  test('a first visit starts in the browser\'s language, and a choice holds on the next visit', async () => {
    for (const [locale, file, lang] of [['de-DE', 'ger.xml', 'de'], ['zh-TW', 'tw.xml', 'zh-TW']]) {
      const browser = await launch([], { locale });
      try {
        const page = await simulatedPage(browser.context, server.url);
        assert.equal(await page.locator('#language').inputValue(), file, locale);
        assert.equal(await page.getAttribute('html', 'lang'), lang, locale);
        await page.locator('#language').selectOption('sc.xml');
        await page.waitForFunction(() => document.documentElement.lang === 'zh-CN');
        await page.reload();
        await page.waitForSelector('body[data-ready="true"]');
        assert.equal(await page.locator('#language').inputValue(), 'sc.xml', locale);
        assert.equal(await page.title(), 'N640 配置');
      } finally {
        await browser.close();
      }
    }
  });

  test('the language for the browser\'s preferred languages', () => {
    const cases = [
      { saved: null, preferred: ['de-AT', 'en'], file: 'ger.xml' },
      { saved: null, preferred: ['zh-CN'], file: 'sc.xml' },
      { saved: null, preferred: ['zh'], file: 'sc.xml' },
      { saved: null, preferred: ['zh-Hant-HK'], file: 'tw.xml' },
      { saved: null, preferred: ['zh-HK'], file: 'tw.xml' },
      { saved: null, preferred: ['ja-JP', 'uk-UA'], file: 'ukr.xml' },
      { saved: null, preferred: ['pt-BR'], file: 'pt.xml' },
      { saved: null, preferred: ['ja'], file: 'en.xml' },
      { saved: null, preferred: [], file: 'en.xml' },
      { saved: null, preferred: ['english'], file: 'en.xml' },
      // A choice made on the page wins; the two-letter choices of earlier pages are still read.
      { saved: 'kor.xml', preferred: ['de'], file: 'kor.xml' },
      { saved: 'sc', preferred: ['de'], file: 'sc.xml' },
      { saved: 'klingon.xml', preferred: ['it'], file: 'ita.xml' },
    ];
    for (const c of cases) assert.equal(chooseLanguageFile(c.saved, c.preferred), c.file, JSON.stringify(c));
  });
});
