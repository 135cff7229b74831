// Numbers and dates the Bulgarian way, whatever the browser's language:
// "1 234,56" (a no-break space between thousands, a comma before the
// decimals) in the screen's declared formats, dates as dd.mm.yyyy.

const GROUP = '\u00a0';

// A declared number format: "#,##0.00######" groups thousands and shows two
// to eight decimals; "General Number" shows the number as it is held.
export function parseFormat(format) {
  if (!format) return null;
  if (/^general number$/i.test(format)) return { group: false, min: 0, max: 28 };
  if (!/^[#0,.]+$/.test(format)) return null;
  const [whole, decimals = ''] = format.split('.');
  return {
    group: whole.includes(','),
    min: (decimals.match(/0/g) ?? []).length,
    max: decimals.length,
  };
}

// The digits of a held number: a JSON number or an exact decimal text.
function digitsOf(value) {
  let text;
  if (typeof value === 'number') {
    if (!Number.isFinite(value) || Math.abs(value) >= 1e21) return null;
    text = String(value);
    if (/e/i.test(text)) text = value.toFixed(20);
  } else if (typeof value === 'string') {
    text = value.trim();
  } else return null;
  const m = text.match(/^([-+]?)(\d*)(?:\.(\d*))?$/);
  if (!m || (m[2] === '' && (m[3] ?? '') === '')) return null;
  return { negative: m[1] === '-', whole: m[2].replace(/^0+(?=\d)/, '') || '0', fraction: m[3] ?? '' };
}

// Rounds the decimal digits to `places`, half away from zero.
function roundDigits(d, places) {
  if (d.fraction.length <= places) return d;
  const up = d.fraction.charCodeAt(places) >= 53; // '5'
  let digits = (d.whole + d.fraction.slice(0, places)).split('');
  if (up) {
    let i = digits.length - 1;
    while (i >= 0 && digits[i] === '9') digits[i--] = '0';
    if (i >= 0) digits[i] = String(Number(digits[i]) + 1);
    else digits = ['1', ...digits];
  }
  const cut = digits.length - places;
  return { negative: d.negative, whole: digits.slice(0, cut).join('') || '0', fraction: digits.slice(cut).join('') };
}

function groupThousands(whole) {
  return whole.replace(/\B(?=(\d{3})+(?!\d))/g, GROUP);
}

// A number in a declared format; a value that is no number is shown as it is.
export function formatNumber(value, format) {
  const f = parseFormat(format) ?? { group: true, min: 0, max: 28 };
  const d0 = digitsOf(value);
  if (!d0) return value === null || value === undefined ? '' : String(value);
  const d = roundDigits(d0, f.max);
  let fraction = d.fraction.replace(/0+$/, '');
  if (fraction.length < f.min) fraction = fraction.padEnd(f.min, '0');
  const whole = f.group ? groupThousands(d.whole) : d.whole;
  const zero = /^0*$/.test(d.whole + fraction);
  return `${d.negative && !zero ? '-' : ''}${whole}${fraction ? ',' + fraction : ''}`;
}

// A number the framework wrote ("1,234.5": "," between thousands, "." before
// the decimals) written the Bulgarian way; any other text as it is.
export function bulgarianNumberText(text) {
  if (typeof text !== 'string' || !/^-?\d{1,3}(,\d{3})*(\.\d+)?$|^-?\d+(\.\d+)?$/.test(text)) return text;
  return text.replace(/,/g, GROUP).replace('.', ',');
}

// Whether a held value is a number (a JSON number or an exact decimal text).
export function isNumeric(value) {
  return digitsOf(value) !== null;
}

// A number as the person edits it: no grouping, a decimal comma.
export function editableNumber(value) {
  const d = digitsOf(value);
  if (!d) return value === null || value === undefined ? '' : String(value);
  const fraction = d.fraction.replace(/0+$/, '');
  return `${d.negative ? '-' : ''}${d.whole}${fraction ? ',' + fraction : ''}`;
}

// A number the person typed ("1 234,5", "1234.5") as the server reads it
// ("1234.5"); text that is no number goes as typed, for the screen to refuse.
export function typedNumber(text) {
  const t = String(text).replace(/[\s\u00a0\u202f]/g, '');
  if (t === '') return null;
  if (/^[-+]?\d+([.,]\d+)?$/.test(t)) return t.replace(',', '.');
  return text;
}

const ISO = /^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2}))?)?/;

// A held date ("2031-05-04", "2031-05-04T09:30:00") as dd.mm.yyyy, with the
// time when it has one.
export function formatDate(value) {
  if (typeof value !== 'string') return value === null || value === undefined ? '' : String(value);
  const m = value.match(ISO);
  if (!m) return value;
  const time = m[4] && !(m[4] === '00' && m[5] === '00' && (m[6] ?? '00') === '00') ? ` ${m[4]}:${m[5]}:${m[6] ?? '00'}` : '';
  return `${m[3]}.${m[2]}.${m[1]}${time}`;
}

export function isDate(value) {
  return typeof value === 'string' && ISO.test(value) && value.length <= 25;
}

// A date the person typed: "4.5.2031", "04.05.31", "2031-05-04". Answers
// "yyyy-mm-dd", null for an empty text, or undefined when it is no date.
export function typedDate(text) {
  const t = String(text ?? '').trim();
  if (t === '') return null;
  let y, m, d;
  let match = t.match(/^(\d{1,2})[./-](\d{1,2})[./-](\d{2}|\d{4})$/);
  if (match) {
    [d, m, y] = [Number(match[1]), Number(match[2]), Number(match[3])];
    if (match[3].length === 2) y += 2000;
  } else if ((match = t.match(/^(\d{4})-(\d{1,2})-(\d{1,2})$/))) {
    [y, m, d] = [Number(match[1]), Number(match[2]), Number(match[3])];
  } else return undefined;
  const date = new Date(Date.UTC(y, m - 1, d));
  if (date.getUTCFullYear() !== y || date.getUTCMonth() !== m - 1 || date.getUTCDate() !== d) return undefined;
  return `${String(y).padStart(4, '0')}-${String(m).padStart(2, '0')}-${String(d).padStart(2, '0')}`;
}

// The keys of a value that holds several choices are joined by U+0001.
export const CHOICE_SEPARATOR = '\u0001';

// A list's count under its grid; while the rest of a long list is read, its
// first rows are counted as such.
export function recordsText(total, more = false) {
  return `Записи: ${formatNumber(total, '#,##0')}${more ? ', зареждат се още…' : ''}`;
}
