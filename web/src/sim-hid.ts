// The simulated mouse (the core's byte-exact model, in WebAssembly) behind the WebHID interface:
// a HID device that a page cannot tell from the real mouse, and a navigator.hid that offers it.
// The page uses it for "Try without a mouse"; browser tests install it as navigator.hid before the
// page's scripts run.

import type { Core, SimMouse, ValueCap } from './core';
import type { HID, HIDCollectionInfo, HIDDevice, HIDReportInfo } from './hid';

function reportsOf(caps: ValueCap[]): HIDReportInfo[] {
  return caps.map((cap) => ({
    reportId: cap.reportId,
    items: [{
      usages: cap.isRange ? [] : [(cap.usagePage << 16) | cap.usage],
      isRange: cap.isRange,
      usageMinimum: cap.isRange ? (cap.usagePage << 16) | cap.usage : undefined,
      usageMaximum: cap.isRange ? (cap.usagePage << 16) | cap.usageMax : undefined,
      reportSize: cap.bitSize,
      reportCount: cap.reportCount,
    }],
  }));
}

function bytes(data: BufferSource): Uint8Array {
  return data instanceof ArrayBuffer ? new Uint8Array(data)
    : new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
}

// A report as the command-line tool's trace shows it: "feature" and the parameter bytes,
// "output" and the data bytes, "read".
function traceLine(kind: string, data: Uint8Array): string {
  return [kind, ...Array.from(data, (b) => b.toString(16).toUpperCase().padStart(2, '0'))].join(' ');
}

export class SimulatedHidDevice extends EventTarget implements HIDDevice {
  readonly productName = 'N640 (simulated)';
  readonly collections: HIDCollectionInfo[];
  // Every report that reached the mouse, in order, with its report id.
  readonly log: { line: string; reportId: number; length: number }[] = [];
  private isOpen = false;

  constructor(readonly mouse: SimMouse, readonly vendorId: number, readonly productId: number) {
    super();
    const caps = mouse.vendorCaps();
    this.collections = [{
      usagePage: caps.usagePage,
      usage: caps.usage,
      featureReports: reportsOf(caps.feature),
      outputReports: reportsOf(caps.output),
      children: [],
    }];
  }

  get opened(): boolean { return this.isOpen; }

  private check(what: string): void {
    if (!this.isOpen) throw new DOMException('The device must be opened first.', 'InvalidStateError');
    if (!this.mouse.plugged()) throw new DOMException(`Failed to ${what}.`, 'NotAllowedError');
  }

  async open(): Promise<void> {
    if (!this.mouse.plugged()) throw new DOMException('Failed to open the device.', 'NotAllowedError');
    this.isOpen = true;
  }
  async close(): Promise<void> { this.isOpen = false; }

  async sendFeatureReport(reportId: number, data: BufferSource): Promise<void> {
    this.check('write the feature report');
    const report = new Uint8Array([reportId, ...bytes(data)]);
    this.log.push({ line: traceLine('feature', report.subarray(1)), reportId, length: report.length });
    if (!this.mouse.setFeature(report)) throw new DOMException('Failed to write the feature report.', 'NotAllowedError');
  }

  async sendReport(reportId: number, data: BufferSource): Promise<void> {
    this.check('write the report');
    const report = new Uint8Array([reportId, ...bytes(data)]);
    this.log.push({ line: traceLine('output', report.subarray(1)), reportId, length: report.length });
    if (!this.mouse.output(report)) throw new DOMException('Failed to write the report.', 'NotAllowedError');
  }

  async receiveFeatureReport(reportId: number): Promise<DataView> {
    this.check('receive the feature report');
    this.log.push({ line: 'read', reportId, length: 0 });
    const info = this.collections[0].featureReports?.find((r) => r.reportId === reportId);
    const count = info?.items?.reduce((n, item) => n + (item.reportCount ?? 0), 0) ?? 0;
    const answer = this.mouse.getFeature(reportId, count + 1);
    if (!answer) throw new DOMException('Failed to receive the feature report.', 'NotAllowedError');
    return new DataView(answer.buffer, answer.byteOffset, answer.byteLength);
  }
}

class ConnectionEvent extends Event {
  constructor(type: string, readonly device: HIDDevice) { super(type); }
}

// A navigator.hid with the simulated mouse as its one device, granted once it was chosen.
export class SimulatedHid extends EventTarget implements HID {
  readonly device: SimulatedHidDevice;
  private granted: boolean;

  constructor(core: Core, granted = false) {
    super();
    const ids = core.mouseIds();
    this.device = new SimulatedHidDevice(new core.SimMouse(), ids.vendorId, ids.productId);
    this.granted = granted;
  }

  async getDevices(): Promise<HIDDevice[]> {
    return this.granted && this.device.mouse.plugged() ? [this.device] : [];
  }

  async requestDevice(options: { filters: { vendorId?: number; productId?: number; usagePage?: number }[] }): Promise<HIDDevice[]> {
    const d = this.device;
    const matches = options.filters.some((f) =>
      (f.vendorId === undefined || f.vendorId === d.vendorId) &&
      (f.productId === undefined || f.productId === d.productId) &&
      (f.usagePage === undefined || d.collections.some((c) => c.usagePage === f.usagePage)));
    if (!matches || !d.mouse.plugged()) return [];
    this.granted = true;
    return [d];
  }

  // Plugging and unplugging, with the events a browser sends.
  unplug(): void {
    this.device.mouse.setPlugged(false);
    void this.device.close();
    const event = new ConnectionEvent('disconnect', this.device);
    this.dispatchEvent(event);
  }
  plug(): void {
    this.device.mouse.setPlugged(true);
    this.dispatchEvent(new ConnectionEvent('connect', this.device));
  }
}

// The simulated mouse behind a device, when it is one (also one that a test installed, from its
// own copy of this file).
export function simulatedMouseOf(device: HIDDevice): SimMouse | undefined {
  const mouse = (device as Partial<SimulatedHidDevice>).mouse;
  return mouse && typeof mouse.describe === 'function' ? mouse : undefined;
}
