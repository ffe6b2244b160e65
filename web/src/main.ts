// The main page: the mouse (connected or simulated), the five profiles, DPI levels and report rate
// of the active one, OK to write it to the mouse. The rules and the texts of the driver come from
// the core; this file shows them and forwards the user's clicks.

import { loadCore, type Core, type Workspace } from './core';
import { browserHid, type HID, type HIDDevice } from './hid';
import { chooseMouse, grantedMouse, openMouse, readFirmware, type Connection } from './mouse';
import { Pacer } from './pacer';
import { parsePlan, play } from './player';
import { SimulatedHid, simulatedMouseOf } from './sim-hid';
import { defaultFiles, FileStore, kDataFiles } from './storage';
import { pageText, type PageText } from './texts';
import { ButtonsPage } from './pages/buttons';
import { LightingPage } from './pages/lighting';
import type { EditableWorkspace, PageHost, PagesCore, PageView } from './pages/model';
import { textOf } from './pages/texts';

// The pages under the profiles, as tabs.
const kTabs = [['main', 'str_main'], ['buttons', 'str_mouse_key'], ['lighting', 'str_led_title']] as const;
type Tab = (typeof kTabs)[number][0];

declare global {
  // The plan of the last apply, for a look from the browser's console.
  interface Window { n640LastPlan?: string }
}

const base = new URL('.', document.baseURI).href;
const pacerMode = new URLSearchParams(location.search).get('pacer');
const pacer = new Pacer(pacerMode === 'page' || pacerMode === 'worker' ? pacerMode : 'auto');

interface State {
  core: Core;
  ws: Workspace;
  chinese: boolean;
  store: FileStore | null;
  hid: HID | null;
  connection: Connection | null;
  simulated: boolean;
  firmware: number | null;
  busy: boolean;
  message: string;
  messageKind: 'info' | 'error';
  progress: number | null;
  tab: Tab;
}

function el<K extends keyof HTMLElementTagNameMap>(tag: K, props: Partial<HTMLElementTagNameMap[K]> = {},
  ...children: (Node | string)[]): HTMLElementTagNameMap[K] {
  const e = Object.assign(document.createElement(tag), props);
  e.append(...children);
  return e;
}


async function fetchBytes(path: string): Promise<Uint8Array> {
  const response = await fetch(new URL(path, base));
  if (!response.ok) throw new Error(`${path}: ${response.status}`);
  return new Uint8Array(await response.arrayBuffer());
}

class Page {
  private readonly pages: Record<Exclude<Tab, 'main'>, PageView>;

  constructor(private readonly s: State) {
    const host: PageHost = {
      core: s.core as Core & PagesCore,
      ws: s.ws as EditableWorkspace,
      get chinese() { return s.chinese; },
      get busy() { return s.busy; },
      text: (key, ...args) => textOf(s.core, s.chinese, key, ...args),
      say: (message, kind) => this.say(message, kind),
      render: () => this.render(),
    };
    this.pages = { buttons: new ButtonsPage(host), lighting: new LightingPage(host) };
  }

  t(key: PageText, arg = ''): string { return pageText(key, this.s.chinese, arg); }
  lang(key: string): string { return this.s.core.text(key); }

  say(message: string, kind: 'info' | 'error' = 'info'): void {
    this.s.message = message;
    this.s.messageKind = kind;
    this.render();
  }

  // ---- Storage

  async persistWritten(): Promise<boolean> {
    const names = this.s.ws.takeWritten();
    if (names.length === 0 || !this.s.store) return true;
    const files = new Map<string, Uint8Array>();
    for (const name of names) {
      const bytes = this.s.ws.file(name);
      if (bytes) files.set(name, bytes);
    }
    try {
      await this.s.store.write(files);
      return true;
    } catch (e) {
      this.say(this.t('saveFailed', e instanceof Error ? e.message : String(e)), 'error');
      return false;
    }
  }

  async storeSeed(seed: Map<string, Uint8Array>): Promise<void> {
    try {
      await this.s.store?.write(seed);
    } catch (e) {
      this.s.store = null;
      this.say(this.t('storageFailed', e instanceof Error ? e.message : String(e)), 'error');
    }
  }

  // ---- The mouse

  async connect(device: HIDDevice | undefined, simulated: boolean): Promise<void> {
    if (!device) return;
    const opened = await openMouse(this.s.core, device);
    if (!opened.ok) {
      if (opened.reason === 'no-channel') this.say(this.t('noChannel'), 'error');
      else {
        const linux = /Linux/.test(navigator.userAgent) && !/Android|CrOS/.test(navigator.userAgent);
        this.say(this.t('openFailed', opened.error) + (linux ? ' ' + this.t('udevHint') : ''), 'error');
      }
      return;
    }
    this.s.connection = opened.connection;
    this.s.simulated = simulated;
    this.s.message = '';
    this.render();
    this.s.firmware = await readFirmware(this.s.core, opened.connection, pacer.sleep);
    this.render();
  }

  followConnections(hid: HID): void {
    hid.addEventListener('disconnect', (e) => {
      const device = (e as Event & { device: HIDDevice }).device;
      if (this.s.connection?.device !== device) return;
      this.s.connection = null;
      this.s.firmware = null;
      // During an apply the apply itself says what happened.
      if (!this.s.busy) this.say(this.t('unplugged'), 'error');
      else this.render();
    });
    hid.addEventListener('connect', (e) => {
      if (this.s.connection) return;
      void this.connect((e as Event & { device: HIDDevice }).device, this.s.simulated);
    });
  }

  async onConnect(): Promise<void> {
    if (!this.s.hid) return;
    try {
      await this.connect(await chooseMouse(this.s.core, this.s.hid), false);
    } catch (e) {
      this.say(String(e), 'error');
    }
  }

  async onTrySimulated(): Promise<void> {
    const sim = new SimulatedHid(this.s.core, true);
    this.followConnections(sim);
    await this.connect(sim.device, true);
  }

  // ---- Editing and applying

  async onSlot(slot: number): Promise<void> {
    if (this.s.busy) return;
    this.s.ws.selectSlot(slot);
    this.showNotices();
    await this.persistWritten();
    this.render();
  }

  onDpi(index: number): void {
    if (this.s.busy) return;
    this.s.ws.clickDpi(index);
    this.render();
  }

  onRate(rate: number): void {
    if (this.s.busy) return;
    this.s.ws.setReportRate(rate);
    this.render();
  }

  async onOk(): Promise<void> {
    const connection = this.s.connection;
    if (this.s.busy) return;
    if (!connection) {
      this.say(this.t('connectFirst'), 'error');
      return;
    }
    this.s.busy = true;
    this.s.progress = 0;
    this.s.message = this.lang('str_session_apply');
    this.s.messageKind = 'info';
    this.render();
    const plan = this.s.ws.plan();
    window.n640LastPlan = plan;
    const started = performance.now();
    const result = await play(parsePlan(plan), connection.device, connection.channel, {
      sleep: pacer.sleep,
      onProgress: (p) => { this.s.progress = p; this.renderProgress(); },
    });
    const elapsed = performance.now() - started;
    document.body.dataset.lastApply = JSON.stringify({ ok: result.ok, elapsedMs: elapsed, waitedMs: result.ok ? result.waitedMs : 0 });
    this.s.busy = false;
    this.s.progress = null;
    if (result.ok) {
      this.s.ws.saveAfterApply();
      this.showNotices();
      if (await this.persistWritten()) this.say(this.t('applied'));
      return;
    }
    // What the driver says for the same failure: the core's run with the mouse gone at that report.
    const line = this.s.ws.resultIfUnplugged(result.sent);
    const code = /^result fail (\d+)$/.exec(line);
    const failure = code ? this.s.core.applyFailureText(Number(code[1])).trim() : result.error;
    this.say(`${failure} ${this.t('applyFailed')}`, 'error');
  }

  onImport(file: File): void {
    void file.arrayBuffer().then((buffer) => {
      this.s.ws.importProfile(new Uint8Array(buffer));
      this.showNotices();
      this.render();
    });
  }

  onExport(): void {
    const bytes = this.s.ws.exportProfile();
    this.showNotices();
    if (!bytes) return;
    const a = el('a', { href: URL.createObjectURL(new Blob([bytes])), download: `Profile${this.s.ws.activeSlot() + 1}.cfg` });
    a.click();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  }

  showNotices(): void {
    const notices = this.s.ws.takeNotices();
    if (notices.length > 0) {
      this.s.message = notices.join(' ');
      this.s.messageKind = 'info';
    }
  }

  private switching = false;

  async switchLanguage(): Promise<void> {
    // A click while the other language loads would switch to the same language again.
    if (this.switching) return;
    this.switching = true;
    try {
      const chinese = !this.s.chinese;
      await loadLanguage(this.s.core, chinese);
      localStorage.setItem('n640-language', chinese ? 'sc' : 'en');
      this.s.chinese = chinese;
      this.render();
    } finally {
      this.switching = false;
    }
  }

  // ---- The view

  // The page tabs: arrow keys move between them, as between the tabs of any tab list.
  tabs(): HTMLElement {
    const nav = el('nav', { className: 'tabs pages', role: 'tablist' });
    kTabs.forEach(([tab, key], index) => {
      const selected = this.s.tab === tab;
      const b = el('button', { id: `tab-${tab}`, role: 'tab', className: selected ? 'tab on' : 'tab', tabIndex: selected ? 0 : -1,
        onclick: () => this.onTab(tab) }, this.lang(key));
      b.setAttribute('aria-selected', String(selected));
      b.setAttribute('aria-controls', 'page');
      b.addEventListener('keydown', (e) => {
        const step = e.key === 'ArrowRight' ? 1 : e.key === 'ArrowLeft' ? -1 : 0;
        if (step === 0) return;
        e.preventDefault();
        const next = kTabs[(index + step + kTabs.length) % kTabs.length]?.[0] ?? 'main';
        this.onTab(next);
        document.getElementById(`tab-${next}`)?.focus();
      });
      nav.append(b);
    });
    return nav;
  }

  onTab(tab: Tab): void {
    this.s.tab = tab;
    this.render();
  }

  renderProgress(): void {
    const bar = document.getElementById('progress');
    if (bar) {
      bar.style.setProperty('--done', `${this.s.progress ?? 0}%`);
      bar.setAttribute('aria-valuenow', String(this.s.progress ?? 0));
    }
  }

  render(): void {
    const { s } = this;
    const { core, ws } = s;
    document.documentElement.lang = s.chinese ? 'zh-CN' : 'en';
    document.title = this.t('title');
    const root = document.getElementById('app') as HTMLDivElement;

    const status = s.connection
      ? this.t('connected', s.simulated ? this.t('simulated') : s.connection.device.productName)
      : this.t('notConnected');
    const header = el('header', {},
      el('div', { className: 'brand' }, el('span', { className: 'logo' }, 'N640'), el('span', {}, this.t('title'))),
      el('button', { className: 'link', id: 'language', lang: s.chinese ? 'en' : 'zh-CN', onclick: () => void this.switchLanguage() }, this.t('language')));

    const mouse = el('section', { className: 'mouse' },
      el('div', { className: `dot ${s.connection ? 'on' : ''}` }),
      el('div', { className: 'status', id: 'status' }, status),
      el('div', { className: 'firmware', id: 'firmware' },
        s.firmware !== null ? `${this.lang('str_firmware_version')}: ${s.firmware}` : ''),
      el('div', { className: 'grow' }));
    if (!s.connection) {
      mouse.append(
        el('button', { id: 'connect', disabled: !s.hid, onclick: () => void this.onConnect() }, this.t('connect')),
        el('button', { id: 'try-sim', className: 'secondary', onclick: () => void this.onTrySimulated() }, this.t('trySim')));
    }

    const profiles = el('nav', { className: 'profiles' });
    for (let slot = 0; slot < 5; ++slot) {
      const b = el('button', {
        id: `profile-${slot + 1}`,
        className: slot === ws.activeSlot() ? 'profile active' : 'profile',
        onclick: () => void this.onSlot(slot),
      }, this.lang(`str_profile${slot + 1}`));
      if (slot === ws.activeSlot()) b.setAttribute('aria-current', 'true');
      profiles.append(b);
    }

    const dpi = el('div', { className: 'chips', id: 'dpi' });
    core.dpiValues().forEach((value, index) => {
      const b = el('button', { id: `dpi-${value}`, className: ws.isDpiSelected(index) ? 'chip on' : 'chip', onclick: () => this.onDpi(index) }, String(value));
      b.dataset.dpi = String(value);
      b.setAttribute('aria-pressed', String(ws.isDpiSelected(index)));
      dpi.append(b);
    });
    const levels = el('div', { className: 'levels' });
    ws.dpiLevels().forEach((value, i) => levels.append(el('div', { className: 'level' }, el('span', {}, String(i + 1)), String(value))));

    const rates = el('div', { className: 'chips', id: 'rate' });
    for (const rate of core.reportRates()) {
      const b = el('button', { id: `rate-${rate}`, className: ws.reportRate() === rate ? 'chip on' : 'chip', onclick: () => this.onRate(rate) },
        this.t('reportsPerSecond', String(rate)));
      b.dataset.rate = String(rate);
      b.setAttribute('aria-pressed', String(ws.reportRate() === rate));
      rates.append(b);
    }

    const fileInput = el('input', { type: 'file', accept: '.cfg', id: 'import-file', hidden: true });
    fileInput.onchange = () => { const f = fileInput.files?.[0]; if (f) this.onImport(f); fileInput.value = ''; };

    const progress = el('div', { className: 'progress', id: 'progress', hidden: s.progress === null, role: 'progressbar' });
    progress.setAttribute('aria-label', this.lang('str_session_apply'));
    progress.style.setProperty('--done', `${s.progress ?? 0}%`);

    dpi.setAttribute('role', 'group');
    dpi.setAttribute('aria-labelledby', 'dpi-title');
    rates.setAttribute('role', 'group');
    rates.setAttribute('aria-labelledby', 'rate-title');
    const tabs = this.tabs();
    const view = s.tab === 'main' ? null : this.pages[s.tab];
    const main = el('main', { id: 'page', role: 'tabpanel' });
    main.setAttribute('aria-labelledby', `tab-${s.tab}`);
    if (view) main.append(view.element());
    else {
      main.append(
        el('section', { className: 'card' }, el('h2', { id: 'dpi-title' }, this.lang('str_dpi_setting')), levels, dpi),
        el('section', { className: 'card' }, el('h2', { id: 'rate-title' }, this.lang('str_usbrate')), rates));
    }
    // The simulated mouse's memory, as n640ctl's "sim show" prints it.
    const simMouse = s.connection ? simulatedMouseOf(s.connection.device) : undefined;
    if (simMouse && !view) {
      main.append(el('details', { className: 'card memory' }, el('summary', {}, this.t('simMemory')),
        el('pre', { id: 'sim-memory' }, simMouse.describe())));
    }

    const footer = el('footer', {},
      el('button', { className: 'secondary', id: 'import', onclick: () => fileInput.click() }, this.lang('str_importFile')),
      el('button', { className: 'secondary', id: 'export', onclick: () => this.onExport() }, this.lang('str_exportFile')),
      fileInput,
      el('div', { className: 'grow' }, progress,
        el('div', { className: `message ${s.messageKind}`, id: 'message', role: 'status' }, s.message)),
      el('button', { className: 'ok', id: 'ok', disabled: s.busy, onclick: () => void this.onOk() }, this.lang('str_ok')));

    // The focused control keeps the focus across the new view (controls are found by id).
    const focused = document.activeElement?.id;
    root.replaceChildren(header, mouse, profiles, tabs, main, footer);
    if (focused) document.getElementById(focused)?.focus();
    view?.afterRender?.(focused);
    document.body.dataset.ready = 'true';
  }
}

async function loadLanguage(core: Core, chinese: boolean): Promise<void> {
  core.loadLanguage(await fetchBytes(chinese ? 'lang/sc.xml' : 'lang/en.xml'), chinese);
}

// The data files: from the browser's storage, seeded from the default files on first use.
// The seed is stored after the page shows (see start).
async function readDataFiles(): Promise<{ files: Map<string, Uint8Array>; seed: Map<string, Uint8Array>; store: FileStore | null; problem: string }> {
  let store: FileStore | null = null;
  let files = new Map<string, Uint8Array>();
  let problem = '';
  // A new database holds nothing: the default files are fetched while it is being made.
  let defaults: Promise<Map<string, Uint8Array>> | undefined;
  const fetchDefaults = () => (defaults ??= defaultFiles(base));
  try {
    store = await FileStore.open(() => { void fetchDefaults().catch(() => undefined); });
    files = await store.readAll();
  } catch (e) {
    store = null;
    problem = e instanceof Error ? e.message : String(e);
  }
  const missing = kDataFiles.filter((name) => !files.has(name));
  const seed = new Map<string, Uint8Array>();
  if (missing.length > 0) {
    const seeds = await fetchDefaults();
    for (const name of missing) seed.set(name, seeds.get(name) as Uint8Array);
    for (const [name, bytes] of seed) files.set(name, bytes);
  }
  return { files, seed, store, problem };
}

async function start(): Promise<void> {
  const saved = localStorage.getItem('n640-language');
  const chinese = saved ? saved === 'sc' : navigator.language.toLowerCase().startsWith('zh');
  // The module, the texts and the files load side by side.
  const [core, language, data] = await Promise.all([
    loadCore(base), fetchBytes(chinese ? 'lang/sc.xml' : 'lang/en.xml'), readDataFiles()]);
  core.loadLanguage(language, chinese);
  const ws = new core.Workspace(chinese);
  for (const [name, bytes] of data.files) ws.putFile(name, bytes);
  ws.load();
  const { store, problem } = data;
  const hid = window.isSecureContext ? browserHid() ?? null : null;
  const page = new Page({
    core, ws, chinese, store, hid, connection: null, simulated: false, firmware: null, busy: false,
    message: '', messageKind: 'info', progress: null, tab: 'main',
  });
  if (problem) page.say(page.t('storageFailed', problem), 'error');
  else if (!window.isSecureContext) page.say(page.t('insecure'), 'error');
  else if (!hid) page.say(page.t('noHid'), 'error');
  else page.render();
  performance.mark('n640-interactive');
  // The default files go into the storage once the page shows (all of them or none).
  if (store && data.seed.size > 0) await page.storeSeed(data.seed);
  await page.persistWritten();
  if (hid) {
    page.followConnections(hid);
    const granted = await grantedMouse(core, hid);
    if (granted) await page.connect(granted, false);
  }
}

void start();
