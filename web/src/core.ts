// The portable core, compiled to WebAssembly: the module and the part of its interface the page
// uses. Every rule of the mouse and its files lives there; this file only names it.

export interface Deletable {
  delete(): void;
}

export interface ValueCap {
  usagePage: number;
  usage: number;
  isRange: boolean;
  usageMax: number;
  reportId: number;
  reportCount: number;
  bitSize: number;
}

export interface SimMouse extends Deletable {
  setFeature(report: Uint8Array): boolean;
  getFeature(reportId: number, length: number): Uint8Array | null;
  output(report: Uint8Array): boolean;
  setPlugged(plugged: boolean): void;
  plugged(): boolean;
  vendorCaps(): { feature: ValueCap[]; output: ValueCap[]; usagePage: number; usage: number };
  describe(): string;
  stateFile(): Uint8Array | null;
  loadStateFile(bytes: Uint8Array): boolean;
  setFirmwareVersion(high: number, low: number): void;
  protocolErrors(): string;
}

export interface Workspace extends Deletable {
  putFile(name: string, bytes: Uint8Array): void;
  file(name: string): Uint8Array | null;
  takeWritten(): string[];
  takeNotices(): string[];
  load(): boolean;
  activeSlot(): number;
  selectSlot(slot: number): boolean;
  profile(): Uint8Array;
  dpiLevels(): number[];
  clickDpi(index: number): boolean;
  isDpiSelected(index: number): boolean;
  setReportRate(rate: number): boolean;
  reportRate(): number;
  label(input: number): string;
  plan(): string;
  resultIfUnplugged(sent: number): string;
  linkReports(): string[];
  saveAfterApply(): boolean;
  importProfile(bytes: Uint8Array): boolean;
  exportProfile(): Uint8Array | null;
  // The macro page over this workspace; owned by it (never deleted by the page).
  macroPage(): MacroPage;
  // "" when the file was taken, otherwise "problem:detail" (see archive.ts).
  importMacros(bytes: Uint8Array): string;
  exportAll(): Uint8Array;
  importAll(bytes: Uint8Array): string;
}

export interface MacroEvent {
  kind: 'press' | 'release' | 'delay';
  text: string;
  value: number;
}

export interface MacroEditor {
  keyOptionShown: boolean;
  keyOptionTicked: boolean;
  keyFieldShown: boolean;
  keyFieldText: string;
  keyOkShown: boolean;
  delayOptionShown: boolean;
  delayOptionTicked: boolean;
  delayFieldShown: boolean;
  delayFieldText: string;
  delayOkShown: boolean;
}

export interface MacroPageState {
  category: number;
  categoryText: string;
  categories: string[];
  macros: { name: string; id: number }[];
  macroSelection: number;
  shownMacro: number;
  events: MacroEvent[];
  eventSelection: number;
  repeatText: string;
  noDelay: boolean;
  recording: boolean;
  recordedKeys: number;
  editMode: number;
  editor: MacroEditor;
  recordCaption: string;
  focus: '' | 'keyField' | 'delayField' | 'keyOk' | 'delayOk';
}

// The driver's macro page model; times are the browser's milliseconds.
export interface MacroPage {
  state(): MacroPageState;
  chooseCategory(category: number): void;
  selectMacro(index: number): void;
  selectEvent(index: number): void;
  newMacro(timeMs: number): void;
  deleteMacro(): void;
  // "" when renamed, "length" or "control" when the name was refused.
  rename(index: number, name: string): string;
  record(): void;
  stopRecording(): void;
  setNoDelay(on: boolean): void;
  key(code: number, up: boolean, timeMs: number): void;
  pad(pad: number, down: boolean, timeMs: number): void;
  insert(): void;
  keyOption(): void;
  delayOption(): void;
  change(): void;
  deleteEvent(): void;
  keyOk(): void;
  delayOk(): void;
  setDelayText(text: string): void;
  setRepeatText(text: string): void;
  checkRepeat(): boolean;
  // "" when assigned; "-" when there was nothing to assign; otherwise the refusal's text.
  assign(input: number): string;
}

export interface MouseIds {
  vendorId: number;
  productId: number;
  usagePage: number;
  featureUsage: number;
}

export interface Core {
  SimMouse: new () => SimMouse;
  Workspace: new (chinese: boolean) => Workspace;
  commandChannel(caps: ValueCap[]): { reportId: number; reportCount: number } | null;
  mouseIds(): MouseIds;
  firmwareOfAnswer(answer: Uint8Array): number;
  firmwareQuery(): string[];
  dpiValues(): number[];
  reportRates(): number[];
  applyFailureText(code: number): string;
  loadLanguage(bytes: Uint8Array, chinese: boolean): boolean;
  text(key: string): string;
  languages(): { index: number; file: string; menuName: string; chinese: boolean }[];
  languageKeys(): string[];
}

type CoreFactory = (options?: Record<string, unknown>) => Promise<Core>;

let loading: Promise<Core> | undefined;

// Loads the module once, from beside the page's scripts.
export function loadCore(base: string): Promise<Core> {
  loading ??= (async () => {
    const url = new URL('n640core.js', base).href;
    const factory = ((await import(/* @vite-ignore */ url)) as { default: CoreFactory }).default;
    return factory();
  })();
  return loading;
}
