// The browser's key events as the virtual-key codes the driver's recorder takes.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';
import { root } from './browser.mjs';

const { virtualKey } = await import(join(root, 'build/web/test/keys.mjs'));

test('key events to virtual keys: letters by the layout, every other key by its place', () => {
  const cases = [
    { code: 'KeyA', key: 'a', vk: 0x41 },
    { code: 'KeyQ', key: 'a', vk: 0x41 },   // the French layout's A sits where the US layout has Q
    { code: 'KeyY', key: 'z', vk: 0x5A },   // the German layout's Z
    { code: 'KeyA', key: 'A', vk: 0x41 },   // with Shift
    { code: 'KeyQ', key: 'й', vk: 0x51 },   // a Cyrillic layout: the key's place
    { code: 'Digit1', key: '&', vk: 0x31 },
    { code: 'Numpad7', key: '7', vk: 0x67 },
    { code: 'F1', key: 'F1', vk: 0x70 },
    { code: 'F24', key: 'F24', vk: 0x87 },
    { code: 'ShiftLeft', key: 'Shift', vk: 0xA0 },
    { code: 'ControlRight', key: 'Control', vk: 0xA3 },
    { code: 'AltRight', key: 'AltGraph', vk: 0xA5 },
    { code: 'MetaLeft', key: 'Meta', vk: 0x5B },
    { code: 'NumpadEnter', key: 'Enter', vk: 0x0D },
    { code: 'ArrowUp', key: 'ArrowUp', vk: 0x26 },
    { code: 'Semicolon', key: 'ö', vk: 0xBA },
    { code: 'IntlBackslash', key: '<', vk: 0xE2 },
    { code: 'F25', key: 'F25', vk: 0 },
    { code: 'Lang1', key: 'HangulMode', vk: 0 },
    { code: '', key: 'Unidentified', vk: 0 },
  ];
  for (const c of cases) assert.equal(virtualKey(c), c.vk, JSON.stringify(c));
});
