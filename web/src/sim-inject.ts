// Installed before the page's scripts (browser tests): navigator.hid becomes the simulated mouse's.
// The module loads when the page first asks for a device; window.n640Sim gives the test the
// simulated HID, to read the mouse's memory or pull the plug.

import { loadCore } from './core';
import { SimulatedHid } from './sim-hid';
import type { HID, HIDDevice } from './hid';

declare global {
  interface Window { n640Sim?: Promise<SimulatedHid> }
}

const base = new URL('.', document.baseURI).href;
const simulated = loadCore(base).then((core) => new SimulatedHid(core));
window.n640Sim = simulated;

const hid: HID = Object.assign(new EventTarget(), {
  async getDevices(): Promise<HIDDevice[]> { return (await simulated).getDevices(); },
  async requestDevice(options: Parameters<SimulatedHid['requestDevice']>[0]): Promise<HIDDevice[]> {
    return (await simulated).requestDevice(options);
  },
});
// Events of the simulated HID reach the page's listeners on navigator.hid.
void simulated.then((sim) => {
  for (const type of ['connect', 'disconnect']) {
    sim.addEventListener(type, (e) => hid.dispatchEvent(Object.assign(new Event(type), { device: (e as Event & { device: HIDDevice }).device })));
  }
});
Object.defineProperty(Navigator.prototype, 'hid', { configurable: true, get: () => hid });
