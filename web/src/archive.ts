// Everything the page keeps (the five profiles, the slot table and the macro library) as one file
// out and back in. The core checks a file before it replaces anything: a refused one changes nothing.

import type { Workspace } from './core';
import { download } from './dom';
import { t } from './i18n';
import type { PageText } from './texts';

export const kArchiveName = 'N640-all.n640';

// The text for a refusal the core gave as "problem:detail".
export function problemText(problem: string): string {
  const at = problem.indexOf(':');
  const kind = at < 0 ? problem : problem.slice(0, at);
  const detail = at < 0 ? '' : problem.slice(at + 1);
  const key = `problem_${kind}`;
  const known: PageText[] = ['problem_empty', 'problem_profile', 'problem_macros', 'problem_archive', 'problem_other',
    'problem_version', 'problem_size', 'problem_record', 'problem_unread'];
  return t(known.includes(key as PageText) ? key as PageText : 'problem_other', detail);
}

export function exportAll(ws: Workspace): void {
  download(ws.exportAll(), kArchiveName);
}

// "" when the file replaced the page's data, otherwise the refusal's text.
export async function importAll(ws: Workspace, file: File): Promise<string> {
  const problem = ws.importAll(new Uint8Array(await file.arrayBuffer()));
  return problem ? `${problemText(problem)} ${t('nothingChanged')}` : '';
}
