// The mouse over WebHID: choosing it, opening it, finding its command channel as the link does, and
// reading its firmware version with the link's own query.

import type { Core, ValueCap } from './core';
import type { HID, HIDCollectionInfo, HIDDevice } from './hid';
import { parsePlan, play, type Channel } from './player';

export interface Connection {
  device: HIDDevice;
  channel: Channel;
}

export function filters(core: Core): { vendorId: number; productId: number; usagePage: number }[] {
  const ids = core.mouseIds();
  return [{ vendorId: ids.vendorId, productId: ids.productId, usagePage: ids.usagePage }];
}

function* allCollections(collections: HIDCollectionInfo[]): Generator<HIDCollectionInfo> {
  for (const c of collections) {
    yield c;
    yield* allCollections(c.children ?? []);
  }
}

// The feature value capabilities of the device, in the order the browser lists them.
export function featureCaps(device: HIDDevice): ValueCap[] {
  const caps: ValueCap[] = [];
  for (const collection of allCollections(device.collections)) {
    for (const report of collection.featureReports ?? []) {
      for (const item of report.items ?? []) {
        const usage = item.isRange ? item.usageMinimum ?? 0 : item.usages?.[0] ?? 0;
        const usageMax = item.isRange ? item.usageMaximum ?? usage : usage;
        caps.push({
          usagePage: usage >>> 16, usage: usage & 0xffff, isRange: item.isRange ?? false,
          usageMax: usageMax & 0xffff, reportId: report.reportId ?? 0,
          reportCount: item.reportCount ?? 0, bitSize: item.reportSize ?? 0,
        });
      }
    }
  }
  return caps;
}

export type OpenResult = { ok: true; connection: Connection } | { ok: false; reason: 'no-channel' | 'open-failed'; error: string };

export async function openMouse(core: Core, device: HIDDevice): Promise<OpenResult> {
  const channel = core.commandChannel(featureCaps(device));
  if (!channel) return { ok: false, reason: 'no-channel', error: '' };
  try {
    if (!device.opened) await device.open();
  } catch (e) {
    return { ok: false, reason: 'open-failed', error: e instanceof Error ? e.message : String(e) };
  }
  return { ok: true, connection: { device, channel } };
}

// The first granted mouse that has the command channel (a reload finds it without a chooser).
export async function grantedMouse(core: Core, hid: HID): Promise<HIDDevice | undefined> {
  const ids = core.mouseIds();
  const devices = await hid.getDevices();
  return devices.find((d) => d.vendorId === ids.vendorId && d.productId === ids.productId &&
    core.commandChannel(featureCaps(d)) !== null);
}

export async function chooseMouse(core: Core, hid: HID): Promise<HIDDevice | undefined> {
  const devices = await hid.requestDevice({ filters: filters(core) });
  return devices.find((d) => core.commandChannel(featureCaps(d)) !== null);
}

// The firmware version, or null when the mouse did not answer.
export async function readFirmware(core: Core, connection: Connection, sleep: (ms: number) => Promise<void>): Promise<number | null> {
  let answer: DataView | undefined;
  const result = await play(parsePlan(core.firmwareQuery().join('\n')), connection.device, connection.channel, {
    sleep, onRead: (a) => { answer = a; },
  });
  if (!result.ok || !answer) return null;
  const version = core.firmwareOfAnswer(new Uint8Array(answer.buffer, answer.byteOffset, answer.byteLength));
  return version >= 0 ? version : null;
}
