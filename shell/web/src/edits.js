// The order of a screen's writes against its reads. Requests travel over
// several connections and may overtake each other, so a description read from
// the server may be older than a value the person has just entered. Every
// request takes a tick of one clock when it leaves; a value the person entered
// stays on screen until a read that left after its write was acknowledged,
// which the server (one thread per session, requests in the order they
// arrive) answers with that value or with what the screen made of it.

let clock = 0;

// The time of a request leaving, or of an answer arriving.
export function tick() {
  clock += 1;
  return clock;
}

export class Edits {
  constructor() {
    this.entries = new Map(); // key -> { value, settled }
  }

  // A write of `value` to `key` leaves; answers its entry for `settle`.
  begin(key, value) {
    const entry = { key, value, settled: Infinity };
    this.entries.set(key, entry);
    return entry;
  }

  // The server answered the write: taken (the next read shows it) or refused
  // (the server's value stands at once).
  settle(entry, taken = true) {
    if (this.entries.get(entry.key) !== entry) return;
    if (taken) entry.settled = tick();
    else this.entries.delete(entry.key);
  }

  // Sends `request()` as the write of `value` to `key`; the promise answers
  // what the request answered, and whether it was taken is `taken(reply)`.
  track(key, value, request, taken = () => true) {
    const entry = this.begin(key, value);
    return request().then(
      (reply) => {
        this.settle(entry, taken(reply));
        return reply;
      },
      (e) => {
        this.settle(entry, false);
        throw e;
      },
    );
  }

  // The values a read that left at `asked` may not have seen yet, as
  // [key, value]; entries the read has seen are forgotten.
  newerThan(asked) {
    const out = [];
    for (const [key, e] of this.entries) {
      if (e.settled < asked) this.entries.delete(key);
      else out.push([key, e.value]);
    }
    return out;
  }
}

// A screen's description with the person's newer values put over the values
// read: controls by `control:<name>`, attributes by `attribute:<grid>:<field>`,
// a list's filter fields by `filter:<grid>:<field>`.
export function overlay(description, edits, asked) {
  for (const [key, value] of edits.newerThan(asked)) {
    const [kind, a, b] = key.split('\u0001');
    if (kind === 'control') {
      const c = description.controls.find((x) => x.name === a);
      if (c) c.value = value;
    } else if (kind === 'filter') {
      const f = description.grids?.find((g) => g.name === a)?.filters?.find((x) => String(x.id) === b);
      if (f) f.text = value;
    } else if (kind === 'attribute') {
      const row = description.attributeGrids?.find((g) => g.name === a)?.rows.find((r) => r.field === b);
      if (row) {
        row.value = value;
        const option = row.options?.find((o) => o.key === value);
        row.text = option ? option.text : value === null || value === undefined ? '' : String(value);
      }
    }
  }
  return description;
}

export const controlKey = (name) => `control\u0001${name}`;
export const attributeKey = (grid, field) => `attribute\u0001${grid}\u0001${field}`;
export const filterKey = (grid, field) => `filter\u0001${grid}\u0001${field}`;
