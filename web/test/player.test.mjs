// The player against a recording HID device: the reports, their ids and lengths, and the waits
// between them are exactly what the link hands to the HID port for the same apply.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { rmSync } from 'node:fs';
import { after, before, test } from 'node:test';
import { root } from './browser.mjs';
import { ctl, kMacroIds, macroLibrary, makeProfile, readBytes, tempDir, writeBytes } from './fixtures.mjs';
import { loadNodeCore } from './node-core.mjs';

const { parsePlan, play } = await import(join(root, 'build/web/test/player.mjs'));

const hex = (bytes) => Array.from(bytes, (b) => b.toString(16).toUpperCase().padStart(2, '0')).join(' ');

// Records what reaches the device as the link's log writes it; fails the report numbered failAt.
class RecordingDevice {
  constructor(failAt = -1) { this.lines = []; this.reports = 0; this.failAt = failAt; }
  record(kind, reportId, data) {
    if (this.reports++ === this.failAt) throw new DOMException('Failed to write the report.', 'NotAllowedError');
    this.lines.push(`${kind} ${hex([reportId, ...new Uint8Array(data.buffer, data.byteOffset, data.byteLength)])}`);
  }
  async sendFeatureReport(reportId, data) { this.record('feature', reportId, data); }
  async sendReport(reportId, data) { this.record('output', reportId, data); }
  async receiveFeatureReport(reportId) {
    this.lines.push('read');
    return new DataView(new Uint8Array([reportId, 0, 1, 7, 0, 0, 0, 0, 0]).buffer);
  }
}

// Reports as they are, the waits between two reports as their sum.
function betweenReports(lines) {
  const out = [];
  for (const line of lines) {
    const wait = /^wait (\d+)$/.exec(line);
    const last = /^wait (\d+)$/.exec(out.at(-1) ?? '');
    if (wait && last) out[out.length - 1] = `wait ${Number(last[1]) + Number(wait[1])}`;
    else out.push(line.startsWith('read') ? 'read' : line);
  }
  return out;
}

let core;
let dir;
const kDefaults = join(root, 'build/web/dist');

function workspace(profile) {
  const ws = new core.Workspace(false);
  for (const name of ['Profile/ConfigInfo.cfg', 'Profile/Profile1.cfg', 'Profile/Profile2.cfg', 'Profile/Profile3.cfg',
    'Profile/Profile4.cfg', 'Profile/Profile5.cfg']) ws.putFile(name, readBytes(join(kDefaults, name)));
  ws.putFile('Macro.cfg', readBytes(join(dir, 'Macro.cfg')));
  assert.ok(ws.load());
  if (profile) assert.ok(ws.importProfile(readBytes(profile)));
  return ws;
}

async function playRecorded(ws, device) {
  const waits = [];
  const result = await play(parsePlan(ws.plan()), device, { reportId: 2, reportCount: 8 }, {
    sleep: async (ms) => { waits.push(ms); device.lines.push(`wait ${ms}`); },
  });
  return { result, waits };
}

before(async () => {
  core = await loadNodeCore();
  dir = tempDir();
  writeBytes(join(dir, 'Macro.cfg'), macroLibrary(kMacroIds.length));
});

after(() => rmSync(dir, { recursive: true, force: true }));

test('the player sends the link\'s reports, ids, lengths and waits in the link\'s order', async (t) => {
  const cases = [
    ['the default profile', null],
    ['three macros', makeProfile(dir, 'macros.cfg', [['button', 'forward', 'macro:0x15000040'],
      ['button', 'back', 'macro:0x15000041'], ['button', 'wheel-up', 'macro:0x15000046']], join(dir, 'Macro.cfg'))],
  ];
  for (const [name, profile] of cases) {
    await t.test(name, async () => {
      const ws = workspace(profile);
      const device = new RecordingDevice();
      const { result } = await playRecorded(ws, device);
      assert.equal(result.ok, true);
      // Between two reports the device waits as long as the link does (the player times waits in
      // a row as one).
      assert.deepEqual(betweenReports(device.lines), betweenReports(ws.linkReports()));
      assert.ok(device.lines.some((l) => /^feature 02( [0-9A-F]{2}){8}$/.test(l)));
      assert.ok(device.lines.every((l) => !l.startsWith('output') || /^output 02( [0-9A-F]{2}){32}$/.test(l)));
      ws.delete();
    });
  }
});

test('a report that fails ends the play there, and the core names the apply\'s failure', async () => {
  const ws = workspace(null);
  const reports = ws.linkReports().filter((l) => /^(feature|output)/.test(l)).length;
  // The first report (the key matrix command), one in the middle, the last (the report rate).
  for (const failAt of [0, 5, reports - 1]) {
    const device = new RecordingDevice(failAt);
    const { result } = await playRecorded(ws, device);
    assert.equal(result.ok, false);
    assert.equal(result.sent, failAt);
    assert.equal(device.lines.filter((l) => /^(feature|output)/.test(l)).length, failAt);
    const line = ws.resultIfUnplugged(result.sent);
    assert.match(line, /^result (ok|fail \d)$/);
  }
  assert.equal(ws.resultIfUnplugged(0), 'result fail 0');
  assert.equal(core.applyFailureText(0), 'write mousekey metix fail.\n');
  ws.delete();
});

test('the firmware query is the link\'s, and its answer reads as the link reads it', () => {
  assert.deepEqual(core.firmwareQuery(), ['feature 80 00 00 00 00 00 00 00', 'wait 50', 'read']);
  assert.equal(core.firmwareOfAnswer(new Uint8Array([2, 0, 1, 7, 0, 0, 0, 0, 0])), 17);
  assert.equal(core.firmwareOfAnswer(new Uint8Array([2, 0, 1])), -1);
  // n640ctl reads the same version from its simulated mouse.
  assert.match(ctl(dir, ['--device', `sim:${join(dir, 'fw.bin')}`, 'info']), /17/);
});

test('the plan\'s lines parse, and an unknown line is refused', () => {
  assert.deepEqual(parsePlan('progress 7\nwait 50\nread\nresult fail 3\n'), [
    { kind: 'progress', value: 7 }, { kind: 'wait', ms: 50 }, { kind: 'read' }, { kind: 'result', ok: false, code: 3 }]);
  assert.throws(() => parsePlan('feature 1G'), /not a byte/);
  assert.throws(() => parsePlan('reboot'), /unknown step/);
});
