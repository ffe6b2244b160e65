// Which of the twelve languages a first visit starts in: the first of the browser's preferred
// languages that one of them serves, English when none does.

export interface Language {
  index: number;
  file: string;      // under lang/, as the driver names it
  menuName: string;
  chinese: boolean;  // the interface's own texts in Simplified Chinese
}

// Browser language tags (lower case, by prefix) to the language files that serve them. Chinese
// written in traditional characters first, so that "zh-tw" does not fall to plain "zh".
const kTags: [string, string][] = [
  ['zh-tw', 'tw.xml'], ['zh-hk', 'tw.xml'], ['zh-mo', 'tw.xml'], ['zh-hant', 'tw.xml'], ['zh', 'sc.xml'],
  ['en', 'en.xml'], ['fr', 'fre.xml'], ['ko', 'kor.xml'], ['de', 'ger.xml'], ['it', 'ita.xml'], ['es', 'span.xml'],
  ['nl', 'dutch.xml'], ['pt', 'pt.xml'], ['ru', 'rus.xml'], ['uk', 'ukr.xml'],
];

function matches(tag: string, prefix: string): boolean {
  return tag === prefix || tag.startsWith(prefix + '-');
}

// The language file to start with: the one chosen before (saved), else the browser's.
export function chooseLanguageFile(saved: string | null, preferred: readonly string[]): string {
  const files = new Set(kTags.map(([, file]) => file));
  // Earlier pages kept "sc" or "en"; later ones the file's name.
  const kept = saved && (saved.endsWith('.xml') ? saved : `${saved}.xml`);
  if (kept && files.has(kept)) return kept;
  for (const raw of preferred) {
    const tag = raw.toLowerCase();
    const hit = kTags.find(([prefix]) => matches(tag, prefix));
    if (hit) return hit[1];
  }
  return 'en.xml';
}

// The document's lang attribute for a language file.
export function documentLang(file: string): string {
  if (file === 'sc.xml') return 'zh-CN';
  if (file === 'tw.xml') return 'zh-TW';
  return kTags.find(([, f]) => f === file)?.[0] ?? 'en';
}
