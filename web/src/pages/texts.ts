// Texts of the buttons and lighting pages. One lookup for all of them: keys that start with
// "str_" are the driver's own texts from the language files (through the core); the others are
// the page's own (web/src/texts.ts).

import type { Core } from '../core';
import { fillText, pageText, type PageText } from '../texts';

export type OwnText = PageText;

// The text of a key in the interface language; %s and %n are replaced by the arguments in order.
export function textOf(core: Core, chinese: boolean, key: OwnText | `str_${string}`, ...args: (string | number)[]): string {
  return key.startsWith('str_') ? fillText(core.text(key), args) : pageText(key as PageText, chinese, ...args);
}
