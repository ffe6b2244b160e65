// The part of the module the buttons and lighting pages use (web/module/WebButtons.cpp and
// WebLighting.cpp), and the host page's side of them.

import type { Core, Deletable, Workspace } from '../core';
import type { OwnText } from './texts';

export interface InputInfo {
  type: number;
  label: string;
  changed: boolean;
  software: boolean;
  softKind: number;
  softPath: string;
}

export interface ShelfMacro { id: number; name: string; repeat: number; singlePress: boolean; events: number }

export interface MacroShelf extends Deletable {
  macrosOfRow(row: number): ShelfMacro[];
}

export interface ChooserState {
  tab: number;            // 0 none (disabled), 1 key combination, 2 macro, 3 basic, 4 advanced
  disabled: boolean;
  ctrl: boolean;
  alt: boolean;
  shift: boolean;
  win: boolean;
  keyName: string;
  combination: string;
  categoryRow: number;
  macro: number;
  basicRow: number;
  label: string;
}

export interface WriteBack {
  outcome: 'written' | 'nothing' | 'refused';
  message: string;
  profile: Uint8Array;
  assignments: number[];
}

export interface Chooser extends Deletable {
  showTab(tab: number): void;
  toggleDisable(): void;
  key(code: string, press: boolean): boolean;
  setModifiers(ctrl: boolean, alt: boolean, shift: boolean, win: boolean): void;
  selectCategoryRow(row: number): void;
  selectMacro(id: number): void;
  selectBasicRow(row: number): void;
  state(): ChooserState;
  ok(profile: Uint8Array, assignments: number[], shelf: MacroShelf): WriteBack | null;
  defaultSetting(profile: Uint8Array, assignments: number[], shelf: MacroShelf): WriteBack | null;
  close(): void;
}

export interface LightingView {
  mode: number;
  modePressed: boolean[];
  brightnessEnabled: boolean;
  breathSpeedEnabled: boolean;
  cycleSpeedEnabled: boolean;
  cycleControlsEnabled: boolean;
  ownColoursTicked: boolean;
  swatchPressed: boolean[];
  swatchesEnabled: boolean;
  colourSlidersEnabled: boolean;
  red: number;
  green: number;
  blue: number;
  brightness: number;
  breathSpeed: number;
  cycleSpeed: number;
  buttonColours: number[];
  currentSlot: number;
}

export interface Lighting extends Deletable {
  load(profile: Uint8Array): boolean;
  profile(): Uint8Array;
  clickMode(mode: number): void;
  clickOwnColours(): void;
  clickCycleColour(index: number): void;
  clickSwatch(k: number): void;
  sliderMoved(id: number, position: number): void;
  view(): LightingView;
}

export interface PagesCore {
  MacroShelf: (new (bytes: Uint8Array) => MacroShelf) & { categories(): string[] };
  Chooser: new (input: number, label: string) => Chooser;
  Lighting: (new () => Lighting) & { swatches(): number[] };
  inputsOf(profile: Uint8Array): InputInfo[];
  basicFunctions(): { key: string; type: number }[];
  functionName(type: number): string;
  openInput(profile: Uint8Array, input: number): { profile: Uint8Array; label: string } | null;
  setKeyboardLayout(entries: [string, string][]): void;
}

export interface EditableWorkspace extends Workspace {
  assignments(): number[];
  putProfile(profile: Uint8Array, assignments: number[]): boolean;
}

// What a page needs from the page that hosts it.
export interface PageHost {
  core: Core & PagesCore;
  ws: EditableWorkspace;
  chinese: boolean;
  text(key: OwnText | `str_${string}`, ...args: (string | number)[]): string;
  say(message: string, kind?: 'info' | 'error'): void;
  render(): void;
  busy: boolean;
}

// A page's view: built anew by every render of the host; afterRender runs once it is in the
// document, with the id of the control that had the focus before.
export interface PageView {
  element(): HTMLElement;
  afterRender?(focusedId: string | undefined): void;
}

export function el<K extends keyof HTMLElementTagNameMap>(tag: K, props: Partial<HTMLElementTagNameMap[K]> = {},
  ...children: (Node | string)[]): HTMLElementTagNameMap[K] {
  const e = Object.assign(document.createElement(tag), props);
  e.append(...children);
  return e;
}

// 0x00BBGGRR -> #RRGGBB
export function cssColour(c: number): string {
  const r = c & 0xff, g = (c >> 8) & 0xff, b = (c >> 16) & 0xff;
  return '#' + [r, g, b].map((v) => v.toString(16).padStart(2, '0')).join('').toUpperCase();
}
