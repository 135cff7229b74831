// Captions for people. A screen may leave a part uncaptioned or captioned
// with its key (an identifier such as "PriceList"); the page never shows
// such a word: it shows the Bulgarian caption the part is known by, or none.

const KNOWN = {
  PriceList: 'Ценови листи',
};

// Whether a text is a program's identifier rather than words for people.
export function isIdentifier(text) {
  return /^[A-Za-z_][A-Za-z0-9_]*$/.test(text ?? '') && /[a-z][A-Z]|_|^[A-Z][a-z]+[A-Z]/.test(text);
}

// The caption of a part whose declared caption is `caption` and key `key`.
export function forPeople(caption, key = '') {
  if (caption && !isIdentifier(caption)) return caption;
  return KNOWN[caption] ?? KNOWN[key] ?? '';
}
