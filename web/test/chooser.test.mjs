// The chooser's key capture in the module, under Node: a browser key (named by its position,
// KeyboardEvent.code) becomes the HID usage of that position in the combination the profile keeps,
// named as the user's layout names it, and the modifier keys tick their boxes as the driver's
// capture does.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { before, describe, test } from 'node:test';
import { root } from './browser.mjs';
import { readBytes } from './fixtures.mjs';
import { loadNodeCore } from './node-core.mjs';

let core;
let profile;
const kForward = 3;

before(async () => {
  core = await loadNodeCore();
  profile = readBytes(join(root, 'build/web/dist/Profile/Profile1.cfg'));
});

// Presses and releases the keys in the capture field of the forward button's chooser, then OK:
// the outcome and the combination code the record keeps.
function capture(keys) {
  const chooser = new core.Chooser(kForward, 'Forward');
  const shelf = new core.MacroShelf(new Uint8Array(0));
  try {
    for (const [code, press] of keys) chooser.key(code, press);
    const answer = chooser.ok(profile, [0, 0, 0, 0, 0, 0, 0], shelf);
    const record = 4 + kForward * 3148;
    const comboCode = new DataView(answer.profile.buffer, answer.profile.byteOffset).getUint32(record + 16, true);
    return { outcome: answer.outcome, comboCode, state: chooser.state(), label: core.inputsOf(answer.profile)[kForward].label };
  } finally {
    chooser.delete();
    shelf.delete();
  }
}

const tap = (code) => [[code, true], [code, false]];

describe('the key capture of the chooser', () => {
  test('a key position gives its HID usage, whatever the layout calls the key', () => {
    const kPositions = [
      ['KeyA', 0x04], ['KeyY', 0x1C], ['KeyZ', 0x1D], ['Digit1', 0x1E], ['Digit0', 0x27], ['Enter', 0x28],
      ['NumpadEnter', 0x28], ['Escape', 0x29], ['Backspace', 0x2A], ['Tab', 0x2B], ['Space', 0x2C], ['Minus', 0x2D],
      ['Backquote', 0x35], ['CapsLock', 0x39], ['F1', 0x3A], ['F12', 0x45], ['Home', 0x4A], ['Delete', 0x4C],
      ['ArrowUp', 0x52], ['NumpadAdd', 0x57], ['Numpad0', 0x62],
    ];
    for (const [code, usage] of kPositions) {
      assert.deepEqual([code, capture(tap(code)).comboCode], [code, usage * 0x10000]);
    }
  });

  // The extra key of ISO keyboards (left of Z) has no place in the portable layout the module
  // names keys with, so it is not taken either.
  test('keys are named as the user\'s layout names them, and keep their position\'s usage', () => {
    // A German layout: Y and Z change places, and Ö sits where the US layout has the semicolon.
    core.setKeyboardLayout([['KeyY', 'z'], ['KeyZ', 'y'], ['Semicolon', 'ö'], ['Digit1', '1']]);
    try {
      const cases = [['KeyY', 0x1C, 'Z'], ['KeyZ', 0x1D, 'Y'], ['Semicolon', 0x33, 'Ö'], ['KeyA', 0x04, 'A']];
      for (const [code, usage, name] of cases) {
        const r = capture([...tap('ControlLeft'), ...tap(code)]);
        assert.deepEqual([code, r.comboCode, r.state.keyName, r.state.combination, r.label],
          [code, usage * 0x10000 + 0x100, name, `Ctrl + ${name}`, `Ctrl + ${name}`]);
      }
    } finally {
      core.setKeyboardLayout([]);
    }
  });

  test('keys the mouse cannot send are not taken', () => {
    for (const code of ['MediaPlayPause', 'F25', 'KeyAB', 'Numpad10', 'IntlBackslash', '']) {
      const chooser = new core.Chooser(kForward, 'Forward');
      assert.equal(chooser.key(code, true), false, code);
      chooser.delete();
    }
  });

  test('modifier presses toggle their boxes; releases change nothing', () => {
    const cases = [
      { keys: [...tap('ControlLeft'), ...tap('ShiftRight'), ...tap('KeyC')], outcome: 'written', code: 0x00060300 },
      { keys: [...tap('ShiftLeft')], outcome: 'written', code: 0x00E10000 },
      { keys: [...tap('ControlLeft'), ...tap('ControlRight'), ...tap('KeyC')], outcome: 'written', code: 0x00060000 },
      { keys: [...tap('ControlLeft'), ...tap('AltLeft')], outcome: 'nothing', code: null },
      { keys: [...tap('MetaLeft'), ...tap('KeyL')], outcome: 'written', code: 0x000F0800 },
    ];
    for (const c of cases) {
      const r = capture(c.keys);
      assert.equal(r.outcome, c.outcome, JSON.stringify(c.keys));
      if (c.code !== null) assert.equal(r.comboCode, c.code, JSON.stringify(c.keys));
    }
  });
});
