// The macro page: the library by game category, a macro's events with the recorder and the
// single-event editor, its repeat count, and Macro.cfg in and out. Every rule is the driver's
// macro page model in the core; this file draws its state and forwards the user's actions.

import type { Core, MacroPage, MacroPageState, Workspace } from '../core';
import { download, el } from '../dom';
import { t } from '../i18n';
import { virtualKey } from '../keys';
import { problemText } from '../archive';

export interface PageContext {
  core: Core;
  ws: Workspace;
  say(message: string, kind?: 'info' | 'error'): void;
  // Stores the files the core wrote and shows the boxes it raised; then draws the page again.
  settle(): Promise<void>;
  busy(): boolean;
}

// The entry at index, if there is one.
function entry<T>(list: readonly T[], index: number): T | undefined {
  return index >= 0 && index < list.length ? list[index] : undefined;
}

// The element, with the name a screen reader gives it where its text alone would be ambiguous.
function named<E extends HTMLElement>(e: E, name: string): E {
  e.setAttribute('aria-label', name);
  return e;
}

const kPads: [number, 'str_click' | 'str_middle' | 'str_menu'][] = [[1, 'str_click'], [4, 'str_middle'], [2, 'str_menu']];

export class MacrosPage {
  private readonly mp: MacroPage;

  constructor(private readonly c: PageContext) {
    this.mp = c.ws.macroPage();
    const onKey = (e: KeyboardEvent) => this.onKey(e);
    window.addEventListener('keydown', onKey, true);
    window.addEventListener('keyup', onKey, true);
  }

  // The recorder and the key field take keys the way the driver's hook does: every key, once
  // per press and once per release.
  private onKey(e: KeyboardEvent): void {
    // Only while the page is shown (leaving it stops a recording; an open key field waits).
    if (!document.getElementById('event-list')) return;
    const s = this.mp.state();
    if (!s.recording && !s.editor.keyFieldShown) return;
    const code = virtualKey(e);
    if (code === 0) return;
    const target = e.target as HTMLElement | null;
    // Tab still moves the focus, and Enter or Space on the record button still stops a recording.
    if (e.key !== 'Tab' && target?.id !== 'macro-record' && target?.id !== 'key-ok') e.preventDefault();
    this.mp.key(code, e.type === 'keyup', Math.round(e.timeStamp) + 1);
    void this.c.settle();
  }

  // Leaving the page stops a recording and stores it, as the driver's page does.
  leave(): void {
    this.mp.stopRecording();
    void this.c.settle();
  }

  // Before an apply: the repeat field brought into range.
  checkRepeat(): void { this.mp.checkRepeat(); }

  private act(fn: () => void): void {
    fn();
    void this.c.settle();
  }

  private rename(index: number, name: string): void {
    const problem = this.mp.rename(index, name);
    if (problem) this.c.say(t(problem === 'length' ? 'nameLength' : 'nameControl'), 'error');
    void this.c.settle();
  }

  private assign(input: number): void {
    const button = this.c.ws.label(input);
    const refusal = this.mp.assign(input);
    if (refusal === '-') this.c.say(t('nothingToAssign'), 'error');
    else if (refusal) this.c.say(refusal, 'error');
    else this.c.say(t('assigned', button));
    void this.c.settle();
  }

  private async importMacros(file: File): Promise<void> {
    const problem = this.c.ws.importMacros(new Uint8Array(await file.arrayBuffer()));
    if (problem) this.c.say(`${problemText(problem)} ${t('nothingChanged')}`, 'error');
    else this.c.say(t('macrosImported'));
    await this.c.settle();
  }

  private exportMacros(): void {
    const bytes = this.c.ws.file('Macro.cfg');
    if (bytes) download(bytes, 'Macro.cfg');
  }

  render(): HTMLElement {
    const s = this.mp.state();
    return el('section', { className: 'macros' }, this.library(s), this.events(s));
  }

  private library(s: MacroPageState): HTMLElement {
    const category = el('select', { id: 'macro-category', onchange: () => this.act(() => this.mp.chooseCategory(Number(category.value))) },
      ...s.categories.map((text, i) => el('option', { value: String(i + 1), selected: i + 1 === s.category }, text.trim())));
    const list = el('select', { id: 'macro-list', size: 9, onchange: () => this.act(() => this.mp.selectMacro(list.selectedIndex)) },
      ...s.macros.map((m, i) => el('option', { value: String(i), selected: i === s.macroSelection }, m.name)));
    list.setAttribute('aria-label', t('str_marco_list'));
    const shown = entry(s.macros, s.macroSelection);
    const name = el('input', { id: 'macro-name', value: shown?.name ?? '', disabled: !shown, maxLength: 40 });
    name.setAttribute('aria-label', t('macroName'));
    name.onkeydown = (e) => { if (e.key === 'Enter' && shown) this.rename(s.macroSelection, name.value); };
    const input = el('select', { id: 'assign-input' },
      ...Array.from({ length: 7 }, (_, i) => el('option', { value: String(i) }, `${i + 1} ${this.c.ws.label(i)}`)));
    input.setAttribute('aria-label', t('assignTo'));
    const file = el('input', { type: 'file', accept: '.cfg', id: 'import-macros-file', hidden: true });
    file.onchange = () => { const f = file.files?.[0]; if (f) void this.importMacros(f); file.value = ''; };
    const editing = s.recording || this.c.busy();
    return el('div', { className: 'card macro-library' },
      el('label', { className: 'field' }, el('span', {}, t('category')), category),
      el('h2', {}, t('str_marco_list')), list,
      el('div', { className: 'row' },
        el('button', { id: 'new-macro', disabled: editing, onclick: () => this.act(() => this.mp.newMacro(Math.round(performance.now()) + 1)) }, t('str_new_macro')),
        el('button', { id: 'delete-macro', className: 'secondary', disabled: editing || !shown, onclick: () => this.act(() => this.mp.deleteMacro()) }, t('str_del_macro'))),
      el('div', { className: 'row' }, name,
        el('button', { id: 'rename-macro', className: 'secondary', disabled: !shown, onclick: () => this.rename(s.macroSelection, name.value) }, t('rename'))),
      el('div', { className: 'row' }, input,
        el('button', { id: 'assign-macro', disabled: editing || !shown, onclick: () => this.assign(Number(input.value)) }, t('assign'))),
      el('div', { className: 'row' },
        el('button', { id: 'import-macros', className: 'secondary', disabled: editing, onclick: () => file.click() }, t('importMacros')),
        el('button', { id: 'export-macros', className: 'secondary', onclick: () => this.exportMacros() }, t('exportMacros')), file));
  }

  private events(s: MacroPageState): HTMLElement {
    const mp = this.mp;
    const kinds = { press: `↓ ${t('pressed')}`, release: `↑ ${t('released')}`, delay: '⋯' };
    const list = el('select', { id: 'event-list', size: 12, onchange: () => this.act(() => mp.selectEvent(list.selectedIndex)) },
      ...s.events.map((e, i) => el('option', { className: e.kind, value: String(i), selected: i === s.eventSelection }, `${kinds[e.kind]} ${e.text}`)));
    const shown = entry(s.macros, s.shownMacro);
    list.setAttribute('aria-label', shown ? t('eventsOf', shown.name) : t('str_key_list'));
    const record = el('button', { id: 'macro-record', className: s.recording ? 'record on' : 'record', onclick: () => this.act(() => mp.record()) }, s.recordCaption);
    record.setAttribute('aria-pressed', String(s.recording));
    const noDelay = el('input', { type: 'checkbox', id: 'no-delay', checked: s.noDelay, onchange: () => this.act(() => mp.setNoDelay(noDelay.checked)) });
    const repeat = el('input', { id: 'repeat-count', inputMode: 'numeric', value: s.repeatText, maxLength: 6 });
    repeat.onchange = () => this.act(() => { mp.setRepeatText(repeat.value); mp.checkRepeat(); });
    const pads = el('div', { className: 'row pads', role: 'group' },
      ...kPads.map(([code, key]) => {
        const b = el('button', { className: 'pad secondary', id: `pad-${code}` }, t(key));
        // The page is drawn again after the release only, so that the release reaches this button.
        b.onpointerdown = (e) => {
          if (e.button !== 0) return;
          b.setPointerCapture(e.pointerId);
          mp.pad(code, true, Math.round(e.timeStamp) + 1);
        };
        b.onpointerup = (e) => { if (e.button === 0) this.act(() => mp.pad(code, false, Math.round(e.timeStamp) + 1)); };
        // From the keyboard the pad is one click: a press and a release.
        b.onclick = (e) => { if (e.detail === 0) this.act(() => { mp.pad(code, true, Math.round(e.timeStamp) + 1); mp.pad(code, false, Math.round(e.timeStamp) + 2); }); };
        return b;
      }));
    pads.setAttribute('aria-label', t('pads'));
    const idle = !s.recording;
    const ed = s.editor;
    const keyOption = el('input', { type: 'radio', name: 'edit-kind', id: 'key-option', checked: ed.keyOptionTicked, onchange: () => this.act(() => mp.keyOption()) });
    const delayOption = el('input', { type: 'radio', name: 'edit-kind', id: 'delay-option', checked: ed.delayOptionTicked, onchange: () => this.act(() => mp.delayOption()) });
    const keyField = el('input', { id: 'key-field', readOnly: true, value: ed.keyFieldText });
    keyField.setAttribute('aria-label', t('keyField'));
    const delayField = el('input', { id: 'delay-field', inputMode: 'numeric', value: ed.delayFieldText });
    delayField.setAttribute('aria-label', t('delayField'));
    delayField.oninput = () => mp.setDelayText(delayField.value);
    delayField.onkeydown = (e) => { if (e.key === 'Enter') this.act(() => mp.delayOk()); };
    const editor = el('div', { className: 'editor', hidden: !(ed.keyOptionShown || ed.delayOptionShown || ed.keyFieldShown || ed.delayFieldShown) },
      el('label', { className: 'check', hidden: !ed.keyOptionShown }, keyOption, t('str_macro_msg6')),
      el('label', { className: 'check', hidden: !ed.delayOptionShown }, delayOption, t('str_macro_msg7')),
      el('div', { className: 'row', hidden: !ed.keyFieldShown }, keyField,
        named(el('button', { id: 'key-ok', onclick: () => this.act(() => mp.keyOk()) }, t('str_ok')), `${t('keyField')}: ${t('str_ok')}`)),
      el('div', { className: 'row', hidden: !ed.delayFieldShown }, delayField,
        named(el('button', { id: 'delay-ok', onclick: () => this.act(() => mp.delayOk()) }, t('str_ok')), `${t('delayField')}: ${t('str_ok')}`)));
    const card = el('div', { className: 'card macro-events' },
      el('h2', {}, t('str_key_list')), list,
      el('div', { className: 'row' }, record,
        el('label', { className: 'check' }, noDelay, t('str_macro_delay')),
        el('label', { className: 'field inline' }, el('span', {}, t('str_macro_loop')), repeat)),
      pads,
      el('div', { className: 'row' },
        el('button', { id: 'insert-event', className: 'secondary', disabled: !idle, onclick: () => this.act(() => mp.insert()) }, t('str_macro_new')),
        el('button', { id: 'change-event', className: 'secondary', disabled: !idle, onclick: () => this.act(() => mp.change()) }, t('str_macro_modify')),
        el('button', { id: 'delete-event', className: 'secondary', disabled: !idle, onclick: () => this.act(() => mp.deleteEvent()) }, t('str_macro_del'))),
      editor,
      el('div', { className: 'message', role: 'status' }, s.recording ? t('recordingHint') : ''));
    // The focus the page model asks for after an operation.
    const focusOn = { keyField, delayField, keyOk: card.querySelector<HTMLElement>('#key-ok'), delayOk: card.querySelector<HTMLElement>('#delay-ok'), '': null }[s.focus];
    if (focusOn) queueMicrotask(() => focusOn.focus());
    return card;
  }
}
