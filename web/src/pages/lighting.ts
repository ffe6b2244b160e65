// The lighting page: the six modes, brightness and speeds, the 26 preset colours and red/green/blue,
// with a live preview on the mouse picture. The driver's lighting model (in the module) keeps the
// rules and says what every control shows; this file draws it and forwards the user.

import { mousePicture } from './mouse-picture';
import { cssColour, el, type Lighting, type LightingView, type PageHost, type PageView } from './model';

type TextKey = Parameters<PageHost['text']>[0];

// Modes in the order the page lists them, with their caption keys.
const kModes: [number, `str_${string}`][] = [
  [1, 'str_led_brealways'], [2, 'str_led_norbre'], [3, 'str_led_apmbre'], [4, 'str_ledspe'], [5, 'str_led_symphony'], [6, 'str_led_off'],
];
// Slider ids the model takes (the driver's control ids).
const kRed = 769, kGreen = 770, kBlue = 771, kBrightness = 777, kBreathSpeed = 778, kCycleSpeed = 779;

function sameBytes(a: Uint8Array, b: Uint8Array): boolean {
  return a.length === b.length && a.every((v, i) => v === b[i]);
}

export class LightingPage implements PageView {
  private model: Lighting | null = null;

  constructor(private readonly host: PageHost) {}

  // The model follows the active profile: loaded (and refreshed) when it changed elsewhere.
  private sync(): Lighting {
    const profile = this.host.ws.profile();
    if (!this.model) this.model = new this.host.core.Lighting();
    if (!sameBytes(profile, this.model.profile())) this.model.load(profile);
    return this.model;
  }

  private act(change: (m: Lighting) => void, render = true): void {
    const { host } = this;
    if (host.busy) return;
    const m = this.sync();
    change(m);
    host.ws.putProfile(m.profile(), host.ws.assignments());
    if (render) host.render();
  }

  // ---- The preview

  private light(v: LightingView): { className: string; colour: string; style: Record<string, string> } {
    const single = cssColour(v.buttonColours[3] ?? 0);
    const [c1, c2, c3] = v.buttonColours.map(cssColour);
    switch (v.mode) {
      case 1: return { className: 'steady', colour: single, style: { '--level': String(0.2 + 0.08 * v.brightness) } };
      case 2: return { className: 'breathing', colour: single, style: { '--period': `${String(7 - v.breathSpeed)}s` } };
      case 3: return { className: 'breathing', colour: '#1EC8FF', style: { '--period': '1.2s' } };
      case 4: return { className: 'spectrum', colour: '#FF0000', style: { '--period': '6s' } };
      case 5: return v.ownColoursTicked
        ? { className: 'cycle', colour: c1, style: { '--c1': c1, '--c2': c2, '--c3': c3, '--period': '4.5s' } }
        : { className: 'spectrum', colour: '#FF0000', style: { '--period': `${String(8 - 2 * v.cycleSpeed)}s` } };
      default: return { className: 'off', colour: '#000000', style: {} };
    }
  }

  private preview(v: LightingView): HTMLElement {
    const box = el('div', { className: 'picture', id: 'lighting-preview', role: 'img' });
    box.setAttribute('aria-label', this.host.text('preview'));
    box.append(mousePicture({ light: this.light(v) }));
    return box;
  }

  // ---- The view

  element(): HTMLElement {
    const { host } = this;
    const m = this.sync();
    const v = m.view();

    const modes = el('fieldset', { className: 'modes' }, el('legend', {}, host.text('mode')));
    for (const [mode, key] of kModes) {
      const radio = el('input', { type: 'radio', name: 'light-mode', id: `mode-${String(mode)}`, checked: v.modePressed[mode - 1],
        disabled: host.busy, onchange: () => this.act((x) => x.clickMode(mode)) });
      modes.append(el('label', { className: 'check' }, radio, host.text(key)));
    }

    const slider = (id: number, key: TextKey, min: number, max: number, value: number, enabled: boolean, shown = String(value)) => {
      const input = el('input', { type: 'range', id: `slider-${String(id)}`, min: String(min), max: String(max), value: String(value), disabled: !enabled || host.busy });
      const output = el('output', {}, shown);
      output.setAttribute('for', input.id);
      input.addEventListener('input', () => {
        this.act((x) => x.sliderMoved(id, Number(input.value)), false);
        this.refreshLive();
      });
      input.addEventListener('change', () => host.render());
      return el('div', { className: 'slider' }, el('label', { htmlFor: input.id }, host.text(key)), input, output);
    };

    const own = el('input', { type: 'checkbox', id: 'own-colours', checked: v.ownColoursTicked, disabled: !v.cycleControlsEnabled || host.busy,
      onchange: () => this.act((x) => x.clickOwnColours()) });
    const cycleColours = el('div', { className: 'cycle-colours', role: 'group' });
    cycleColours.setAttribute('aria-label', host.text('str_led_symphony'));
    cycleColours.append(el('label', { className: 'check' }, own, host.text('ownColours')));
    for (let i = 0; i < 3; ++i) {
      const b = el('button', { id: `cycle-colour-${String(i + 1)}`, className: 'colour-button', disabled: !v.cycleControlsEnabled || host.busy,
        onclick: () => this.act((x) => x.clickCycleColour(i)) },
      el('span', { className: 'chip-colour' }), host.text(`str_multicolor${String(i + 1)}`));
      b.style.setProperty('--chip', cssColour(v.buttonColours[i] ?? 0));
      b.setAttribute('aria-pressed', String(v.currentSlot === i));
      cycleColours.append(b);
    }

    const swatches = el('div', { className: 'swatches', role: 'group' });
    swatches.setAttribute('aria-label', host.text('str_preset_color'));
    host.core.Lighting.swatches().forEach((colour, k) => {
      const b = el('button', { id: `swatch-${String(k + 1)}`, className: 'swatch', disabled: !v.swatchesEnabled || host.busy, title: cssColour(colour),
        onclick: () => this.act((x) => x.clickSwatch(k)) });
      b.style.setProperty('--chip', cssColour(colour));
      b.setAttribute('aria-label', host.text('swatch', k + 1));
      b.setAttribute('aria-pressed', String(v.swatchPressed[k]));
      swatches.append(b);
    });

    const editing = v.currentSlot <= 3
      ? host.text('editing', v.currentSlot === 3 ? host.text('str_cur_color') : host.text(`str_multicolor${String(v.currentSlot + 1)}`))
      : host.text('noColour');
    const current = el('div', { className: 'current-colour' }, el('span', { className: 'chip-colour big', id: 'current-colour' }),
      el('span', { id: 'editing' }, editing));
    current.style.setProperty('--chip', v.currentSlot <= 3 ? cssColour(v.buttonColours[v.currentSlot] ?? 0) : 'transparent');

    return el('section', { className: 'card lighting-page', id: 'lighting-page' },
      el('h2', {}, host.text('str_backlight')),
      el('div', { className: 'lighting-layout' },
        this.preview(v),
        el('div', { className: 'lighting-controls' },
          modes,
          slider(kBrightness, 'str_led_brightness', 1, 10, v.brightness, v.brightnessEnabled),
          slider(kBreathSpeed, 'str_breath_speed', 1, 5, v.breathSpeed, v.breathSpeedEnabled),
          slider(kCycleSpeed, 'str_led_symphonySpeed', 1, 3, v.cycleSpeed, v.cycleSpeedEnabled, host.text('cycleSpeedValue', v.cycleSpeed)),
          cycleColours)),
      el('div', { className: 'colour-layout' },
        el('div', {}, el('h3', {}, host.text('str_preset_color')), swatches),
        el('div', { className: 'rgb' }, el('h3', {}, host.text('str_custom_color')), current,
          slider(kRed, 'red', 0, 255, v.red, v.colourSlidersEnabled),
          slider(kGreen, 'green', 0, 255, v.green, v.colourSlidersEnabled),
          slider(kBlue, 'blue', 0, 255, v.blue, v.colourSlidersEnabled))));
  }

  // While a slider moves: the numbers, the colour shown and the preview follow without a new page.
  private refreshLive(): void {
    if (!this.model) return;
    const v = this.model.view();
    const values: [number, number][] = [[kRed, v.red], [kGreen, v.green], [kBlue, v.blue], [kBrightness, v.brightness], [kBreathSpeed, v.breathSpeed]];
    for (const [id, value] of values) {
      const out = document.querySelector(`#slider-${String(id)} + output`);
      if (out) out.textContent = String(value);
    }
    const cycleOut = document.querySelector(`#slider-${String(kCycleSpeed)} + output`);
    if (cycleOut) cycleOut.textContent = this.host.text('cycleSpeedValue', v.cycleSpeed);
    document.getElementById('lighting-preview')?.replaceWith(this.preview(v));
    if (v.currentSlot <= 3) {
      const colour = cssColour(v.buttonColours[v.currentSlot] ?? 0);
      document.querySelector<HTMLElement>('.current-colour')?.style.setProperty('--chip', colour);
      document.querySelector<HTMLElement>(`#cycle-colour-${String(v.currentSlot + 1)}`)?.style.setProperty('--chip', colour);
    }
    document.querySelectorAll('.swatch').forEach((s) => s.setAttribute('aria-pressed', 'false'));
  }
}
