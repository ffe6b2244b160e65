// Installed before the page's scripts (browser tests): navigator.hid becomes the simulated mouse's.
// The module loads when the page first asks for a device; window.n640Sim gives the test the
// simulated HID, to read the mouse's memory or pull the plug.

import { loadCore } from './core';
import { SimulatedHid } from './sim-hid';
import type { HID, HIDDevice } from './hid';

declare global {
  interface Window { n640Sim?: Promise<SimulatedHid> }
}

// The grant outlives a reload of the tab, as a browser keeps it for the site.
const kGranted = 'n640-sim-granted';
const base = new URL('.', document.baseURI).href;
const simulated = loadCore(base).then((core) => new SimulatedHid(core, sessionStorage.getItem(kGranted) === 'yes'));
window.n640Sim = simulated;

const hid: HID = Object.assign(new EventTarget(), {
  async getDevices(): Promise<HIDDevice[]> { return (await simulated).getDevices(); },
  async requestDevice(options: Parameters<SimulatedHid['requestDevice']>[0]): Promise<HIDDevice[]> {
    const devices = await (await simulated).requestDevice(options);
    if (devices.length > 0) sessionStorage.setItem(kGranted, 'yes');
    return devices;
  },
});
// Events of the simulated HID reach the page's listeners on navigator.hid.
void simulated.then((sim) => {
  for (const type of ['connect', 'disconnect']) {
    sim.addEventListener(type, (e) => hid.dispatchEvent(Object.assign(new Event(type), { device: (e as Event & { device: HIDDevice }).device })));
  }
});
Object.defineProperty(Navigator.prototype, 'hid', { configurable: true, get: () => hid });
