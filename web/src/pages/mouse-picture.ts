// The mouse seen from above: the seven inputs numbered 1..7 as on the driver's page (left, middle,
// right, forward, back, wheel up, wheel down) and the light of its logo and side strip, which the
// lighting page colours and animates.

const kSvg = 'http://www.w3.org/2000/svg';

function svg<K extends keyof SVGElementTagNameMap>(tag: K, attrs: Record<string, string | number>): SVGElementTagNameMap[K] {
  const e = document.createElementNS(kSvg, tag);
  for (const [k, v] of Object.entries(attrs)) e.setAttribute(k, String(v));
  return e;
}

// Where each input's number sits, in picture units.
const kSpots: [number, number][] = [[62, 70], [100, 100], [138, 70], [26, 148], [28, 196], [100, 40], [100, 150]];

export interface MousePictureOptions {
  highlighted?: number;            // the input being edited, -1 for none
  changed?: boolean[];             // inputs whose function differs from the default
  onInput?: (input: number) => void;
  light?: { className: string; colour: string; style?: Record<string, string> };
}

export function mousePicture(options: MousePictureOptions): SVGSVGElement {
  const root = svg('svg', { viewBox: '0 0 200 300', class: 'mouse-picture', 'aria-hidden': 'true', focusable: 'false' });
  root.append(
    svg('path', { class: 'body', d: 'M100 10 C150 10 176 50 178 120 C180 200 160 290 100 290 C40 290 20 200 22 120 C24 50 50 10 100 10 Z' }),
    svg('path', { class: 'split', d: 'M100 12 L100 64 M100 134 L100 150 M24 118 C60 130 140 130 176 118' }),
    svg('rect', { class: 'wheel', x: 91, y: 62, width: 18, height: 72, rx: 9 }),
    svg('path', { class: 'side', d: 'M16 128 L24 126 L24 168 L16 170 Z M17 176 L25 174 L26 214 L18 216 Z' }));
  if (options.light) {
    const light = svg('g', { class: `light ${options.light.className}` });
    light.style.setProperty('--led', options.light.colour);
    for (const [k, v] of Object.entries(options.light.style ?? {})) light.style.setProperty(k, v);
    light.append(
      svg('path', { class: 'logo', d: 'M100 200 L116 226 L100 252 L84 226 Z' }),
      svg('path', { class: 'strip', d: 'M34 236 C56 272 144 272 166 236', fill: 'none' }));
    root.append(light);
  }
  // The numbers belong to the picture of the inputs, not to the preview of the light.
  if (!options.onInput) return root;
  const onInput = options.onInput;
  kSpots.forEach(([x, y], input) => {
    const spot = svg('g', { class: 'spot', 'data-input': input });
    if (options.highlighted === input) spot.classList.add('on');
    if (options.changed?.[input]) spot.classList.add('changed');
    spot.append(svg('circle', { cx: x, cy: y, r: 11 }));
    const number = svg('text', { x, y: y + 4.5, 'text-anchor': 'middle' });
    number.textContent = String(input + 1);
    spot.append(number);
    spot.addEventListener('click', () => onInput(input));
    root.append(spot);
  });
  return root;
}
