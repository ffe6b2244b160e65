// The buttons page: the seven inputs on the mouse picture and in a list, and the function chooser
// with the driver's four tabs. Every rule (the chooser's state, the key capture, the write-back and
// its refusals) is the driver's own, in the module; this file shows it and forwards the user.

import { mousePicture } from './mouse-picture';
import { el, type Chooser, type MacroShelf, type PageHost, type PageView } from './model';
import type { OwnText } from './texts';

const kTabKeys = ['str_key_com', 'str_macro_set', 'str_basic', 'str_advance'] as const;
const kSoftwareKeys = ['str_advanced_sound', 'str_advanced_exe', 'str_advanced_file', 'str_advanced_dir'] as const;
// The four modifier boxes, in the driver's order.
const kModifiers = [['ctrl', 'Ctrl'], ['alt', 'Alt'], ['shift', 'Shift'], ['win', 'Win']] as const;
// Keys the capture field leaves to the browser: Tab moves on, Escape closes the chooser.
const kNotCaptured = new Set(['Tab', 'Escape']);

// The keyboard's layout map (Chromium: navigator.keyboard), which names the keys of a combination
// as the user's keyboard shows them.
interface LayoutNavigator { keyboard?: { getLayoutMap(): Promise<Map<string, string>> } }

interface OpenChooser {
  input: number;
  model: Chooser;
  shelf: MacroShelf;
}

export class ButtonsPage implements PageView {
  private chooser: OpenChooser | null = null;
  private focusAfter: string | null = null;
  private layoutAsked = false;

  constructor(private readonly host: PageHost) {}

  // Asked once, when the chooser first opens; the names follow as soon as the browser answers.
  private askLayout(): void {
    if (this.layoutAsked) return;
    this.layoutAsked = true;
    const keyboard = (navigator as Navigator & LayoutNavigator).keyboard;
    void keyboard?.getLayoutMap().then((map) => {
      this.host.core.setKeyboardLayout([...map.entries()]);
      if (this.chooser) this.host.render();
    }, () => undefined);
  }

  private inputName(input: number): string { return this.host.text(`input${input}` as OwnText); }

  // ---- The user's actions

  open(input: number): void {
    const { host } = this;
    if (host.busy || this.chooser) return;
    const opened = host.core.openInput(host.ws.profile(), input);
    if (!opened) return;
    host.ws.putProfile(opened.profile, host.ws.assignments());
    const library = host.ws.file('Macro.cfg') ?? new Uint8Array(0);
    this.chooser = { input, model: new host.core.Chooser(input, opened.label), shelf: new host.core.MacroShelf(library) };
    this.focusAfter = 'chooser-tab-1';
    this.askLayout();
    host.render();
  }

  private close(): void {
    const c = this.chooser;
    if (!c) return;
    c.model.close();
    c.model.delete();
    c.shelf.delete();
    this.chooser = null;
    this.focusAfter = `input-${c.input}`;
  }

  private finish(how: 'ok' | 'default'): void {
    const c = this.chooser;
    if (!c) return;
    const { host } = this;
    const answer = how === 'ok'
      ? c.model.ok(host.ws.profile(), host.ws.assignments(), c.shelf)
      : c.model.defaultSetting(host.ws.profile(), host.ws.assignments(), c.shelf);
    this.close();
    if (answer?.outcome === 'written') host.ws.putProfile(answer.profile, answer.assignments);
    if (answer?.outcome === 'refused') host.say(answer.message, 'error');
    else host.render();
  }

  private cancel(): void {
    this.close();
    this.host.render();
  }

  private update(change: (model: Chooser) => void): void {
    if (!this.chooser) return;
    change(this.chooser.model);
    this.host.render();
  }

  // ---- The view

  element(): HTMLElement {
    const { host } = this;
    const inputs = host.core.inputsOf(host.ws.profile());
    const list = el('ol', { className: 'inputs' });
    inputs.forEach((info, i) => {
      const button = el('button', { id: `input-${i}`, className: info.changed ? 'input changed' : 'input', disabled: host.busy,
        onclick: () => this.open(i) },
      el('span', { className: 'num' }, String(i + 1)),
      el('span', { className: 'name' }, this.inputName(i)),
      el('span', { className: 'function' }, info.label));
      if (info.changed) button.append(el('span', { className: 'visually-hidden' }, ` (${host.text('changed')})`));
      if (info.software) button.append(el('span', { className: 'note' }, host.text('windowsOnlyShort')));
      button.setAttribute('aria-label', `${String(i + 1)} ${this.inputName(i)}: ${info.label}` +
        (info.changed ? ` (${host.text('changed')})` : '') + (info.software ? ` — ${host.text('windowsOnlyShort')}` : ''));
      list.append(el('li', {}, button));
    });
    const picture = mousePicture({
      highlighted: this.chooser?.input ?? -1, changed: inputs.map((i) => i.changed), onInput: (i) => this.open(i),
    });
    const section = el('section', { className: 'card buttons-page', id: 'buttons-page' },
      el('h2', {}, host.text('str_mouse_key')),
      el('div', { className: 'buttons-layout' }, el('div', { className: 'picture' }, picture),
        el('div', {}, list, el('p', { className: 'hint' }, host.text('inputsHint')))));
    if (this.chooser) section.append(this.dialog(this.chooser));
    return section;
  }

  // The chooser is a modal dialog; opening it moves the focus, which then goes where the last
  // action asked for or back to the control that had it.
  afterRender(focusedId: string | undefined): void {
    const dialog = document.getElementById('chooser') as HTMLDialogElement | null;
    if (dialog && !dialog.open) dialog.showModal();
    const target = this.focusAfter ?? focusedId;
    if (target) document.getElementById(target)?.focus();
    this.focusAfter = null;
  }

  private dialog(c: OpenChooser): HTMLDialogElement {
    const { host } = this;
    const state = c.model.state();
    const dialog = el('dialog', { id: 'chooser', className: 'chooser' });
    dialog.setAttribute('aria-labelledby', 'chooser-title');
    dialog.addEventListener('cancel', (e) => { e.preventDefault(); this.cancel(); });

    const tabs = el('div', { className: 'tabs', role: 'tablist' });
    kTabKeys.forEach((key, index) => {
      const tab = index + 1;
      const selected = state.tab === tab;
      const b = el('button', { id: `chooser-tab-${tab}`, role: 'tab', className: selected ? 'tab on' : 'tab', tabIndex: selected || (state.tab === 0 && tab === 1) ? 0 : -1,
        disabled: state.disabled, onclick: () => this.update((m) => m.showTab(tab)) }, host.text(key));
      b.setAttribute('aria-selected', String(selected));
      b.setAttribute('aria-controls', 'chooser-panel');
      b.addEventListener('keydown', (e) => {
        const step = e.key === 'ArrowRight' ? 1 : e.key === 'ArrowLeft' ? -1 : 0;
        if (step === 0) return;
        e.preventDefault();
        const next = ((tab - 1 + step + 4) % 4) + 1;
        this.focusAfter = `chooser-tab-${next}`;
        this.update((m) => m.showTab(next));
      });
      tabs.append(b);
    });

    const panel = el('div', { id: 'chooser-panel', className: 'panel', role: 'tabpanel', hidden: state.tab === 0 });
    if (state.tab > 0) panel.setAttribute('aria-labelledby', `chooser-tab-${state.tab}`);
    if (state.tab === 1) panel.append(this.combinationTab(c, state.ctrl, state.alt, state.shift, state.win, state.keyName, state.combination));
    if (state.tab === 2) panel.append(this.macroTab(c, state.categoryRow, state.macro));
    if (state.tab === 3) panel.append(this.basicTab(state.basicRow));
    if (state.tab === 4) panel.append(this.softwareTab(c.input));

    const disable = el('input', { type: 'checkbox', id: 'chooser-disable', checked: state.disabled,
      onchange: () => this.update((m) => m.toggleDisable()) });
    dialog.append(
      el('h2', { id: 'chooser-title' }, `${host.text('str_panel')} — ${String(c.input + 1)} ${this.inputName(c.input)}`),
      el('p', { className: 'current' }, `${host.text('str_cur_function')} `, el('strong', {}, state.label)),
      tabs, panel,
      el('div', { className: 'chooser-foot' },
        el('label', { className: 'check' }, disable, host.text('str_disable')),
        el('div', { className: 'grow' }),
        el('button', { id: 'chooser-default', className: 'secondary', onclick: () => this.finish('default') }, host.text('str_default_setting')),
        el('button', { id: 'chooser-cancel', className: 'secondary', onclick: () => this.cancel() }, host.text('cancel')),
        el('button', { id: 'chooser-ok', className: 'ok', onclick: () => this.finish('ok') }, host.text('str_ok'))));
    return dialog;
  }

  private combinationTab(c: OpenChooser, ctrl: boolean, alt: boolean, shift: boolean, win: boolean, keyName: string, combination: string): HTMLElement {
    const { host } = this;
    const boxes = { ctrl, alt, shift, win };
    const row = el('div', { className: 'modifiers' });
    for (const [name, caption] of kModifiers) {
      const box = el('input', { type: 'checkbox', id: `mod-${name}`, checked: boxes[name], onchange: () => {
        const next = { ...boxes, [name]: !boxes[name] };
        this.update((m) => m.setModifiers(next.ctrl, next.alt, next.shift, next.win));
      } });
      row.append(el('label', { className: 'check' }, box, caption));
    }
    const capture = el('input', { id: 'capture', className: 'capture', readOnly: true, value: keyName,
      placeholder: host.text('capturePrompt') });
    capture.setAttribute('aria-describedby', 'combination');
    const onKey = (press: boolean) => (e: KeyboardEvent) => {
      if (kNotCaptured.has(e.key) || e.repeat) return;
      e.preventDefault();
      if (c.model.key(e.code, press)) { this.focusAfter = 'capture'; this.host.render(); }
    };
    capture.addEventListener('keydown', onKey(true));
    capture.addEventListener('keyup', onKey(false));
    return el('div', { className: 'combination-tab' }, row,
      el('label', { className: 'field' }, el('span', {}, host.text('captureKey')), capture),
      el('p', { id: 'combination', className: 'combination', ariaLive: 'polite' },
        `${host.text('combination')}: `, el('strong', {}, combination || '—')));
  }

  private macroTab(c: OpenChooser, categoryRow: number, macro: number): HTMLElement {
    const { host } = this;
    const categories = el('select', { id: 'macro-categories', size: 8,
      onchange: () => this.update((m) => m.selectCategoryRow(categories.selectedIndex)) });
    host.core.MacroShelf.categories().forEach((name, row) => categories.append(el('option', { value: String(row), selected: row === categoryRow }, name.trim())));
    const macros = el('select', { id: 'macro-list', size: 8 });
    const entries = categoryRow >= 0 ? c.shelf.macrosOfRow(categoryRow) : [];
    for (const m of entries) {
      const text = m.singlePress ? host.text('macroSingle', m.name) : host.text('macroRepeat', m.name, m.repeat);
      macros.append(el('option', { value: String(m.id), selected: m.id === macro }, text));
    }
    macros.onchange = () => {
      const row = macros.selectedIndex;
      if (row >= 0 && row < entries.length) this.update((m) => m.selectMacro(entries[row].id));
    };
    const right = el('label', { className: 'field' }, el('span', {}, host.text('str_macro_choose')), macros);
    if (categoryRow >= 0 && entries.length === 0) right.append(el('span', { className: 'hint' }, host.text('noMacros')));
    return el('div', { className: 'two-lists' },
      el('label', { className: 'field' }, el('span', {}, host.text('categories')), categories), right);
  }

  private basicTab(basicRow: number): HTMLElement {
    const { host } = this;
    const list = el('select', { id: 'basic-list', size: 12,
      onchange: () => this.update((m) => m.selectBasicRow(list.selectedIndex)) });
    host.core.basicFunctions().forEach((f, row) => list.append(el('option', { value: String(f.type), selected: row === basicRow }, host.text(f.key as `str_${string}`))));
    return el('label', { className: 'field' }, el('span', {}, host.text('functions')), list);
  }

  private softwareTab(input: number): HTMLElement {
    const { host } = this;
    const info = host.core.inputsOf(host.ws.profile())[input];
    const rows = el('ul', { className: 'software' });
    kSoftwareKeys.forEach((key, row) => {
      const current = info.software && info.softKind === 0xc0 + 0x10 * row;
      rows.append(el('li', { className: current ? 'current' : '' }, host.text(key), current ? el('code', {}, info.softPath) : ''));
    });
    return el('div', {}, el('p', { className: 'note', id: 'windows-only' }, host.text('windowsOnly')), rows);
  }
}
