// The browser's key events as the Windows virtual-key codes the driver's recorder takes from its
// keyboard hook. Letters follow the keyboard layout (the key that types "A" is VK 'A', wherever it
// sits), every other key its position.

const kByCode: Record<string, number> = {
  Backspace: 0x08, Tab: 0x09, Enter: 0x0D, NumpadEnter: 0x0D, Pause: 0x13, CapsLock: 0x14, Escape: 0x1B,
  Space: 0x20, PageUp: 0x21, PageDown: 0x22, End: 0x23, Home: 0x24,
  ArrowLeft: 0x25, ArrowUp: 0x26, ArrowRight: 0x27, ArrowDown: 0x28, PrintScreen: 0x2C, Insert: 0x2D, Delete: 0x2E,
  MetaLeft: 0x5B, MetaRight: 0x5C, ContextMenu: 0x5D,
  NumpadMultiply: 0x6A, NumpadAdd: 0x6B, NumpadSubtract: 0x6D, NumpadDecimal: 0x6E, NumpadDivide: 0x6F,
  NumLock: 0x90, ScrollLock: 0x91,
  ShiftLeft: 0xA0, ShiftRight: 0xA1, ControlLeft: 0xA2, ControlRight: 0xA3, AltLeft: 0xA4, AltRight: 0xA5,
  Semicolon: 0xBA, Equal: 0xBB, Comma: 0xBC, Minus: 0xBD, Period: 0xBE, Slash: 0xBF, Backquote: 0xC0,
  BracketLeft: 0xDB, Backslash: 0xDC, BracketRight: 0xDD, Quote: 0xDE, IntlBackslash: 0xE2,
};

// The virtual-key code of a key event; 0 for a key the driver has no code for.
export function virtualKey(e: Pick<KeyboardEvent, 'code' | 'key'>): number {
  if (/^[a-z]$/i.test(e.key) && /^Key[A-Z]$/.test(e.code)) return e.key.toUpperCase().charCodeAt(0);
  let m = /^Key([A-Z])$/.exec(e.code);
  if (m) return m[1].charCodeAt(0);
  m = /^Digit(\d)$/.exec(e.code);
  if (m) return 0x30 + Number(m[1]);
  m = /^Numpad(\d)$/.exec(e.code);
  if (m) return 0x60 + Number(m[1]);
  m = /^F(\d{1,2})$/.exec(e.code);
  if (m && Number(m[1]) >= 1 && Number(m[1]) <= 24) return 0x6F + Number(m[1]);
  return kByCode[e.code] ?? 0;
}
