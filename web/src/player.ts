// Plays the plan of an apply over a HID device: the exact reports and waits the core recorded
// for the same profile, in order. A feature report carries the report count of the device's
// command channel (the plan's parameter bytes, zero-filled), an output report 32 data bytes; the
// report id is the channel's. Nothing but the firmware query's answer is read.

export type Step =
  | { kind: 'progress'; value: number }
  | { kind: 'wait'; ms: number }
  | { kind: 'feature'; data: Uint8Array }
  | { kind: 'output'; data: Uint8Array }
  | { kind: 'read' }
  | { kind: 'result'; ok: boolean; code: number }
  | { kind: 'other'; text: string };

export const kOutputDataSize = 32;

function hexBytes(words: string[]): Uint8Array {
  return Uint8Array.from(words.map((w) => {
    if (!/^[0-9A-F]{2}$/.test(w)) throw new Error(`not a byte: ${w}`);
    return parseInt(w, 16);
  }));
}

// The plan's lines as steps; throws on a line it does not know.
export function parsePlan(text: string): Step[] {
  const steps: Step[] = [];
  for (const line of text.split('\n')) {
    if (line === '') continue;
    const [word, ...rest] = line.split(' ');
    switch (word) {
      case 'progress': steps.push({ kind: 'progress', value: Number(rest[0]) }); break;
      case 'wait': steps.push({ kind: 'wait', ms: Number(rest[0]) }); break;
      case 'feature': steps.push({ kind: 'feature', data: hexBytes(rest) }); break;
      case 'output': steps.push({ kind: 'output', data: hexBytes(rest) }); break;
      case 'read': steps.push({ kind: 'read' }); break;
      case 'result':
        steps.push(rest[0] === 'ok' ? { kind: 'result', ok: true, code: -1 }
          : { kind: 'result', ok: false, code: Number(rest[1]) });
        break;
      // The pointer settings are the system's, which a page cannot set.
      case 'pointer': steps.push({ kind: 'other', text: line }); break;
      default: throw new Error(`unknown step: ${line}`);
    }
  }
  return steps;
}

export interface ReportPort {
  sendFeatureReport(reportId: number, data: BufferSource): Promise<void>;
  sendReport(reportId: number, data: BufferSource): Promise<void>;
  receiveFeatureReport(reportId: number): Promise<DataView>;
}

export interface Channel {
  reportId: number;
  reportCount: number;
}

export interface PlayOptions {
  sleep: (ms: number) => Promise<void>;
  onProgress?: (percent: number) => void;
  onRead?: (answer: DataView) => void;
}

export type PlayResult =
  | { ok: true; waitedMs: number }
  // sent: the reports that went through before the one that failed.
  | { ok: false; sent: number; error: string };

// The bytes of a feature report as the link sends them after the id.
export function featureData(params: Uint8Array, reportCount: number): Uint8Array {
  const data = new Uint8Array(reportCount);
  data.set(params.subarray(0, reportCount));
  return data;
}

export async function play(steps: Step[], port: ReportPort, channel: Channel, options: PlayOptions): Promise<PlayResult> {
  let sent = 0;
  let waitedMs = 0;
  // Waits in a row are one wait of their sum: one timer instead of several.
  let pendingMs = 0;
  for (const [i, step] of steps.entries()) {
    if (step.kind === 'wait') {
      pendingMs += step.ms;
      waitedMs += step.ms;
      if (steps[i + 1]?.kind === 'wait') continue;
    }
    try {
      switch (step.kind) {
        case 'progress': options.onProgress?.(step.value); break;
        case 'wait': await options.sleep(pendingMs); pendingMs = 0; break;
        case 'feature':
          await port.sendFeatureReport(channel.reportId, featureData(step.data, channel.reportCount));
          ++sent;
          break;
        case 'output': {
          const data = new Uint8Array(kOutputDataSize);
          data.set(step.data.subarray(0, kOutputDataSize));
          await port.sendReport(channel.reportId, data);
          ++sent;
          break;
        }
        case 'read': options.onRead?.(await port.receiveFeatureReport(channel.reportId)); break;
        case 'result': case 'other': break;
      }
    } catch (e) {
      return { ok: false, sent, error: e instanceof Error ? e.message : String(e) };
    }
  }
  return { ok: true, waitedMs };
}
