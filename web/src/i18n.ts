// The page's texts: one lookup, t(key), for every text it shows. Keys of the language table
// ("str_ok") come from the language file of the chosen language, read by the core's XML reader;
// the page's own keys have a Simplified Chinese and an English text, chosen as the driver chooses
// its built-in texts (Chinese only for the Simplified Chinese language).

import type { Core } from './core';
import { chooseLanguageFile, documentLang, type Language } from './language-choice';
import { pageText, type PageText } from './texts';

export type { Language };
export type TableKey = `str_${string}`;

let core: Core | undefined;
let current: Language | undefined;

export function t(key: PageText | TableKey, arg = ''): string {
  if (key.startsWith('str_')) return (core?.text(key) ?? '').replace('%s', arg);
  return pageText(key as PageText, current?.chinese ?? false, arg);
}

// The keys of the language table that the current language file leaves empty.
export function missingTexts(): string[] {
  const c = core;
  return c ? c.languageKeys().filter((key) => c.text(key) === '') : [];
}

export function currentLanguage(): Language | undefined { return current; }

const kSavedKey = 'n640-language';

// The language file to start in: the one chosen before, or the browser's.
export function startLanguageFile(): string {
  let saved: string | null = null;
  try { saved = localStorage.getItem(kSavedKey); } catch { /* private mode */ }
  return chooseLanguageFile(saved, navigator.languages.length > 0 ? navigator.languages : [navigator.language]);
}

// Takes the language file's bytes into the core's table; remembered for the next visit.
export function takeLanguage(c: Core, language: Language, bytes: Uint8Array, remember: boolean): void {
  c.loadLanguage(bytes, language.chinese);
  core = c;
  current = language;
  document.documentElement.lang = documentLang(language.file);
  if (remember) {
    try { localStorage.setItem(kSavedKey, language.file); } catch { /* private mode: chosen for this visit only */ }
  }
}

// Reads a language's file and takes it.
export async function useLanguage(c: Core, language: Language, fetchBytes: (path: string) => Promise<Uint8Array>): Promise<void> {
  takeLanguage(c, language, await fetchBytes(`lang/${language.file}`), true);
}
