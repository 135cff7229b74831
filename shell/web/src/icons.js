// The page's pictures, drawn as SVG so that they look the same whatever
// fonts the computer has: the icons of a list's icon column and of dialogs.

const SVG = 'http://www.w3.org/2000/svg';

// Each picture: a 16x16 drawing as shapes [tag, attributes].
const DRAWINGS = {
  // A partner: a building.
  contragent: [
    ['rect', { x: 2.5, y: 3.5, width: 8, height: 11, fill: '#d8e4f3', stroke: '#35598f' }],
    ['rect', { x: 10.5, y: 7.5, width: 4, height: 7, fill: '#d8e4f3', stroke: '#35598f' }],
    ['path', { d: 'M4.5 6h1M7.5 6h1M4.5 9h1M7.5 9h1M4.5 12h1M7.5 12h1', stroke: '#35598f' }],
  ],
  // An employee: a person.
  employee: [
    ['circle', { cx: 8, cy: 5, r: 3, fill: '#f3e2c7', stroke: '#8a5a1f' }],
    ['path', { d: 'M2.5 15c0-3.5 2.5-5.5 5.5-5.5s5.5 2 5.5 5.5z', fill: '#e9c48f', stroke: '#8a5a1f' }],
  ],
  // An inactive record: a grey circle, struck through.
  inactive: [
    ['circle', { cx: 8, cy: 8, r: 6, fill: '#eceff3', stroke: '#8a94a3' }],
    ['path', { d: 'M4 12L12 4', stroke: '#8a94a3', 'stroke-width': 1.5 }],
  ],
  // A row added and not yet saved: a green plus.
  new: [
    ['circle', { cx: 8, cy: 8, r: 6.5, fill: '#e3f3e1', stroke: '#2e7d32' }],
    ['path', { d: 'M8 4.5v7M4.5 8h7', stroke: '#2e7d32', 'stroke-width': 1.8, 'stroke-linecap': 'round' }],
  ],
  // A row changed and not yet saved: a pencil.
  changed: [
    ['path', { d: 'M3 13l1-3.5 7-7 2.5 2.5-7 7z', fill: '#fbe9b7', stroke: '#a86b00', 'stroke-linejoin': 'round' }],
    ['path', { d: 'M9.5 4l2.5 2.5M3 13l3.5-1', stroke: '#a86b00' }],
  ],
  // A file that is no picture: a sheet with a folded corner.
  file: [
    ['path', { d: 'M3.5 1.5h6l3 3v10h-9z', fill: '#f4f6f9', stroke: '#6b7785', 'stroke-linejoin': 'round' }],
    ['path', { d: 'M9.5 1.5v3h3M5.5 8h5M5.5 10.5h5M5.5 13h3', stroke: '#6b7785' }],
  ],
  critical: [
    ['circle', { cx: 8, cy: 8, r: 7.5, fill: '#c62828' }],
    ['path', { d: 'M5 5l6 6M11 5l-6 6', stroke: '#fff', 'stroke-width': 2, 'stroke-linecap': 'round' }],
  ],
  question: [
    ['circle', { cx: 8, cy: 8, r: 7.5, fill: '#1e63b5' }],
    ['path', { d: 'M5.8 6.2a2.2 2.2 0 1 1 3 2c-.6.3-.8.7-.8 1.3v.5', stroke: '#fff', 'stroke-width': 1.6, fill: 'none', 'stroke-linecap': 'round' }],
    ['circle', { cx: 8, cy: 12.2, r: 1, fill: '#fff' }],
  ],
  exclamation: [
    ['path', { d: 'M8 1L15.5 14.5H.5z', fill: '#f2b600', 'stroke-linejoin': 'round', stroke: '#b58500' }],
    ['path', { d: 'M8 5.5v4.5', stroke: '#1d2430', 'stroke-width': 1.8, 'stroke-linecap': 'round' }],
    ['circle', { cx: 8, cy: 12.3, r: 1, fill: '#1d2430' }],
  ],
  information: [
    ['circle', { cx: 8, cy: 8, r: 7.5, fill: '#1e63b5' }],
    ['path', { d: 'M8 7v5', stroke: '#fff', 'stroke-width': 1.8, 'stroke-linecap': 'round' }],
    ['circle', { cx: 8, cy: 4.3, r: 1.1, fill: '#fff' }],
  ],
};

// What each picture means, for a tooltip and for those who do not see it.
const MEANINGS = {
  contragent: 'Контрагент',
  employee: 'Служител',
  inactive: 'Неактивен',
  new: 'Нов ред, още не е записан',
  changed: 'Променен ред, още не е записан',
  file: 'Файл',
  critical: 'Грешка',
  question: 'Въпрос',
  exclamation: 'Внимание',
  information: 'Информация',
};

export function hasIcon(name) {
  return Object.hasOwn(DRAWINGS, name);
}

// The picture `name` as an <svg> element of `size` pixels; null for a name
// with no picture.
export function icon(name, size = 16) {
  const drawing = DRAWINGS[name];
  if (!drawing) return null;
  const svg = document.createElementNS(SVG, 'svg');
  svg.setAttribute('viewBox', '0 0 16 16');
  svg.setAttribute('width', String(size));
  svg.setAttribute('height', String(size));
  svg.setAttribute('role', 'img');
  svg.setAttribute('aria-label', MEANINGS[name]);
  svg.classList.add('icon', `icon-${name}`);
  svg.dataset.icon = name;
  const title = document.createElementNS(SVG, 'title');
  title.textContent = MEANINGS[name];
  svg.append(title);
  for (const [tag, attributes] of drawing) {
    const shape = document.createElementNS(SVG, tag);
    for (const [k, v] of Object.entries(attributes)) shape.setAttribute(k, String(v));
    if (!('fill' in attributes)) shape.setAttribute('fill', 'none');
    svg.append(shape);
  }
  return svg;
}
