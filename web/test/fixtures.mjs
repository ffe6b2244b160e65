// Files the tests make with n640ctl, as a user of the command-line tool would, and the one kind it
// cannot make: a macro library with macros in it (packed as the driver writes its records).
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { root } from './browser.mjs';

export const ctlPath = process.env.N640_CTL ?? join(root, 'build/host/cli/n640ctl');

export function tempDir() {
  return mkdtempSync(join(tmpdir(), 'n640-web-test-'));
}

// Runs n640ctl in dir with a data directory (dir/data unless given); throws when it fails.
export function ctl(dir, args, data = join(dir, 'data')) {
  mkdirSync(data, { recursive: true });
  const r = spawnSync(ctlPath, ['--data-dir', data, ...args], {
    encoding: 'utf8', env: { ...process.env, HOME: dir, XDG_DATA_HOME: join(dir, 'xdg') },
  });
  if (r.status !== 0) throw new Error(`n640ctl ${args.join(' ')}: ${r.status}\n${r.stderr}`);
  return r.stdout;
}

// A macro library of 500 records with macros id 0x15000040 + i in records 3 + i: each presses and
// releases its own key (A, B, ...) with a 50 ms pause, repeated i + 1 times.
export const kMacroIds = Array.from({ length: 7 }, (_, i) => 0x15000040 + i);
export function macroLibrary(count) {
  const kRecord = 4104;
  const bytes = Buffer.alloc(kRecord * 500);
  for (let i = 0; i < count; ++i) {
    const at = kRecord * (3 + i);
    const words = [4100 + 3 * 4, 0xE8E80010, kMacroIds[i], 0, i + 1, 3,
      ((0xC0 << 24) | (0x41 + i)) >>> 0, ((0xA0 << 24) | 50) >>> 0, ((0xE0 << 24) | (0x41 + i)) >>> 0];
    words.forEach((w, k) => bytes.writeUInt32LE(w, at + 4 * k));
    bytes.write(`Macro ${i + 1}`, at + 4024, 'utf16le');
  }
  return bytes;
}

// A profile made with `n640ctl new` and the given `set` commands; returns its path.
export function makeProfile(dir, name, sets, macros) {
  const file = join(dir, name);
  ctl(dir, ['new', file]);
  for (const set of sets) ctl(dir, ['set', file, ...set, ...(macros ? ['--macros', macros] : [])]);
  return file;
}

export function readBytes(path) {
  return new Uint8Array(readFileSync(path));
}

export function writeBytes(path, bytes) {
  writeFileSync(path, bytes);
}
