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
