// A detail form drawn from its declared controls: text, number, date, check
// box, combo and note fields grouped as declared, and its grids below them.
// A changed field is sent to the server at once; the framework holds the values.
import { DRAG_TYPE } from './rows.js';
import { mediaFetch } from './media.js';
import { forPeople } from './captions.js';
import { richField } from './richtext.js';
import { CHOICE_SEPARATOR, bulgarianNumberText, editableNumber, formatDate, formatNumber, typedDate, typedNumber } from './format.js';

// A combo with a hint for searching ("(префикс '/' за описание)") is a typed
// field offering its rows: the text typed picks the row whose text it is,
// else the one row whose name begins with it, or with "/" whose description
// holds it.
export function searchable(control) {
  return control.kind === 'combo' && Boolean(control.hint);
}

// A combo that takes several of its choices holds their keys joined.
function several(control) {
  return control.kind === 'combo' && control.format === 'several';
}

function optionText(control, key) {
  const o = control.options.find((x) => x.key === key);
  return o ? o.text : '';
}

// The row of a searchable combo that `text` names; undefined when none or several.
export function pickOption(control, text) {
  const t = text.trim().toLocaleLowerCase('bg');
  if (t === '') return null;
  const exact = control.options.find((o) => o.text.toLocaleLowerCase('bg') === t);
  if (exact) return exact.key;
  const found = t.startsWith('/')
    ? control.options.filter((o) => o.text.toLocaleLowerCase('bg').includes(t.slice(1).trim()))
    : control.options.filter((o) => o.text.toLocaleLowerCase('bg').startsWith(t));
  return found.length === 1 ? found[0].key : undefined;
}

// Puts the held value into a field as it is shown: dates as dd.mm.yyyy,
// numbers in their format (edited as held), a searchable combo as its row's text.
export function showValue(el, control) {
  const v = control.value;
  if (control.kind === 'check') el.checked = v === true;
  else if (control.kind === 'label') el.textContent = v ?? '';
  else if (control.kind === 'picture') setPicture(el, v);
  else if (control.kind === 'date') el.value = typeof v === 'string' ? formatDate(v.slice(0, 10)) : '';
  else if (control.kind === 'number') {
    el.dataset.raw = editableNumber(v);
    el.value = el === document.activeElement ? el.dataset.raw : formatNumber(v, control.format || '#,##0.########');
  } else if (several(control)) {
    const keys = String(v ?? '').split(CHOICE_SEPARATOR);
    for (const o of el.options) o.selected = keys.includes(o.value);
  } else if (searchable(control)) el.value = optionText(control, v ?? '');
  else el.value = v === null || v === undefined ? '' : String(v);
  if ('setCustomValidity' in el) el.setCustomValidity('');
  if ('value' in el && control.kind !== 'check') el.dataset.shown = el.value;
}

function inputFor(control) {
  let el;
  switch (control.kind) {
    case 'check':
      el = document.createElement('input');
      el.type = 'checkbox';
      break;
    case 'date':
      // Typed as dd.mm.yyyy, whatever the browser's language.
      el = document.createElement('input');
      el.type = 'text';
      el.inputMode = 'numeric';
      el.placeholder = 'дд.мм.гггг';
      el.classList.add('date');
      break;
    case 'combo': {
      if (several(control)) {
        // Each choice ticked or not with the mouse (Ctrl+click) or the
        // keyboard (Shift/Ctrl with the arrows and Space).
        el = document.createElement('select');
        el.multiple = true;
        el.size = Math.min(Math.max(control.options.length, 2), 5);
        for (const o of control.options) el.append(new Option(o.text, o.key));
        if (control.prompt) el.title = `${control.prompt}, когато нищо не е избрано`;
        break;
      }
      if (searchable(control)) {
        el = document.createElement('input');
        el.type = 'text';
        el.autocomplete = 'off';
        const list = document.createElement('datalist');
        list.id = `options-${control.name}-${Math.random().toString(36).slice(2)}`;
        for (const o of control.options) list.append(new Option(o.text, o.text));
        el.setAttribute('list', list.id);
        el.dataset.searchable = 'true';
        el.options$ = list;
        break;
      }
      el = document.createElement('select');
      const empty = document.createElement('option');
      empty.value = '';
      empty.textContent = control.prompt || '';
      el.append(empty);
      for (const o of control.options) {
        const opt = document.createElement('option');
        opt.value = o.key;
        opt.textContent = o.text;
        el.append(opt);
      }
      break;
    }
    case 'note':
      el = document.createElement('textarea');
      el.rows = 4;
      break;
    case 'rich':
      el = richField(forPeople(control.caption));
      break;
    case 'label':
      el = document.createElement('span');
      break;
    case 'picture':
      el = document.createElement('img');
      el.alt = control.caption || '';
      break;
    default:
      el = document.createElement('input');
      el.type = 'text';
      if (control.kind === 'number') {
        el.inputMode = 'decimal';
        el.classList.add('number');
        // A number shows in its format and is edited as held.
        el.addEventListener('focus', () => {
          if (el.dataset.raw !== undefined && el.value !== el.dataset.raw) {
            el.value = el.dataset.raw;
            el.select();
          }
        });
      }
  }
  showValue(el, control);
  if (control.kind === 'label' || control.kind === 'picture') return el;
  const placeholder = control.prompt || control.hint;
  if (placeholder && 'placeholder' in el && !el.placeholder) el.placeholder = placeholder;
  el.disabled = control.readOnly;
  return el;
}

// How a file of the media store is fetched: with the page's own session.
export { setMediaFetch } from './media.js';

// The name a download was given ("attachment; filename*=UTF-8''…").
function offeredName(response) {
  const header = response.headers.get('Content-Disposition') ?? '';
  const encoded = /filename\*=UTF-8''([^;]+)/i.exec(header);
  if (encoded) {
    try {
      return decodeURIComponent(encoded[1]);
    } catch {
      /* the plain name below */
    }
  }
  return /filename="([^"]*)"/i.exec(header)?.[1] ?? 'файл';
}

// A file of the media store ("media:" and its key): a picture is shown; any
// other file is offered as a link that downloads it.
async function showMedia(img, value) {
  img.dataset.svg = value;
  const link = img.nextElementSibling?.classList.contains('media-download') ? img.nextElementSibling : null;
  const forget = () => {
    if (img.dataset.url) URL.revokeObjectURL(img.dataset.url);
    delete img.dataset.url;
  };
  try {
    const response = await mediaFetch(value.slice(6), false);
    if (img.dataset.svg !== value) return; // another value came meanwhile
    if (!response.ok) throw new Error(String(response.status));
    const type = response.headers.get('Content-Type') ?? '';
    const name = offeredName(response);
    if (type.startsWith('image/')) {
      const url = URL.createObjectURL(await response.blob());
      if (img.dataset.svg !== value) return URL.revokeObjectURL(url);
      forget();
      img.dataset.url = url;
      img.src = url;
      img.alt = 'Преглед на прикачения файл';
      img.hidden = false;
      link?.remove();
      return;
    }
    forget();
    img.removeAttribute('src');
    img.hidden = true;
    const a = link ?? document.createElement('a');
    a.className = 'media-download';
    a.href = '#';
    a.textContent = `Изтегляне на ${name}`;
    a.onclick = async (e) => {
      e.preventDefault();
      const file = await mediaFetch(value.slice(6), true);
      if (!file.ok) return;
      const url = URL.createObjectURL(await file.blob());
      const save = document.createElement('a');
      save.href = url;
      save.download = name;
      save.click();
      setTimeout(() => URL.revokeObjectURL(url), 60000);
    };
    if (!link) img.after(a);
  } catch {
    if (img.dataset.svg !== value) return;
    forget();
    img.removeAttribute('src');
    img.hidden = true;
    const a = link ?? document.createElement('a');
    a.className = 'media-download';
    a.removeAttribute('href');
    a.onclick = null;
    a.textContent = 'Невъзможно преглеждане на прикачения файл';
    if (!link && img.parentElement) img.after(a);
  }
}

// A picture's value is an SVG document, shown as an image from a data: URL,
// where it can run nothing and load nothing, or a file of the media store;
// anything else shows no image.
export function setPicture(img, value) {
  if (typeof value === 'string' && value.startsWith('media:')) {
    if (img.dataset.svg !== value) showMedia(img, value);
    return;
  }
  const svg = typeof value === 'string' && value.startsWith('<svg') ? value : '';
  if (img.dataset.svg === svg) return;
  img.dataset.svg = svg;
  if (img.dataset.url) URL.revokeObjectURL(img.dataset.url);
  delete img.dataset.url;
  if (img.nextElementSibling?.classList.contains('media-download')) img.nextElementSibling.remove();
  if (svg) img.src = `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`;
  else img.removeAttribute('src');
  img.hidden = !svg;
}

// The value a field sends; undefined when what is typed is no value of its
// kind (the field then says so and sends nothing).
export function valueOf(el, control) {
  if (control.kind === 'check') return el.checked;
  if (control.kind === 'date') {
    const date = typedDate(el.value);
    if (date === undefined) el.setCustomValidity('Невалидна дата: въведете я като дд.мм.гггг');
    return date;
  }
  if (control.kind === 'number') return typedNumber(el.value);
  if (several(control)) return [...el.selectedOptions].map((o) => o.value).join(CHOICE_SEPARATOR);
  if (searchable(control)) {
    const key = pickOption(control, el.value);
    if (key === undefined) el.setCustomValidity('Няма такъв избор');
    return key;
  }
  return el.value;
}

// A form's tree owns the controls whose group is the key of one of its
// nodes: they are shown while that node is the selected one. Answers whether
// a control of `group` is hidden now.
export function hiddenByTree(screen) {
  const nodes = nodeKeys(screen);
  const shown = shownNodes(screen);
  return (group) => Boolean(group) && nodes.has(group) && !shown.has(group);
}

// The nodes whose controls show: each tree's selected node, or, when that node
// has no controls of its own (a bill under the bills' node, its rows' grid
// declared once for all of them), its nearest ancestor that has.
export function shownNodes(screen) {
  const owns = (key) => (screen.controls ?? []).some((c) => c.group === key && c.kind !== 'tree');
  const shown = new Set();
  for (const t of screen.trees ?? []) {
    if (!t.selected) continue;
    const parents = new Map(t.nodes.map((n) => [n.key, n.parent]));
    let key = t.selected;
    for (const seen = new Set(); key && !owns(key) && !seen.has(key); key = parents.get(key)) seen.add(key);
    shown.add(key && owns(key) ? key : t.selected);
  }
  return shown;
}

function nodeTexts(screen) {
  const texts = new Map();
  for (const t of screen.trees ?? []) for (const n of t.nodes) texts.set(n.key, forPeople(n.text, n.key));
  return texts;
}

// The keys of the nodes of the form's trees.
export function nodeKeys(screen) {
  const keys = new Set();
  for (const t of screen.trees ?? []) for (const n of t.nodes) keys.add(n.key);
  return keys;
}

// The file kinds a file field offers, from its hint "Name|*.png;*.jpg|...":
// ".png,.jpg", none for "*.*".
export function acceptOf(hint) {
  const parts = String(hint ?? '').split('|');
  const kinds = [];
  for (let i = 1; i < parts.length; i += 2)
    for (const p of parts[i].split(';')) if (p.startsWith('*.') && p !== '*.*') kinds.push(p.slice(1));
  return kinds.join(',');
}

// A field whose file the person uploads from the computer (format "upload"):
// the server keeps the file; the field shows the name of the file chosen.
function uploadField(c, upload) {
  const row = document.createElement('label');
  row.className = 'field field-upload';
  const caption = document.createElement('span');
  caption.className = 'caption';
  caption.textContent = forPeople(c.caption);
  const file = document.createElement('input');
  file.type = 'file';
  file.name = c.name;
  file.dataset.upload = c.name;
  file.accept = acceptOf(c.hint);
  file.title = c.prompt || forPeople(c.caption);
  file.disabled = c.readOnly || !upload;
  // The browser's own button speaks its own language: the field's button is ours.
  file.hidden = true;
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'field-button';
  button.textContent = c.prompt || 'Избор на файл…';
  button.disabled = file.disabled;
  button.addEventListener('click', (e) => {
    e.preventDefault();
    file.click();
  });
  const chosen = document.createElement('span');
  chosen.className = 'field-file';
  chosen.textContent = String(c.value ?? '').split('/').pop();
  file.addEventListener('change', () => {
    const f = file.files?.[0];
    if (f && upload) upload(c, f).then(() => (chosen.textContent = f.name));
  });
  row.append(caption, button, file, chosen);
  return row;
}

// Fills `element` with the form's controls that `include` takes (all by
// default); `send(control, value)` posts a change, `press(control)` a
// selector field's button (a typed field whose button picks its value),
// `upload(control, file)` the file of a file field.
export function renderForm(element, screen, send, include = () => true, press = null, upload = null) {
  element.replaceChildren();
  const hidden = hiddenByTree(screen);
  const legends = nodeTexts(screen);
  const groups = new Map();
  for (const c of screen.controls) {
    if (['grid', 'tree', 'tabstrip', 'splitter', 'button'].includes(c.kind)) continue;
    if (hidden(c.group) || c.visible === false || !include(c)) continue;
    const group = c.group || '';
    if (!groups.has(group)) groups.set(group, []);
    groups.get(group).push(c);
  }
  for (const [name, controls] of groups) {
    const fieldset = document.createElement('fieldset');
    if (name) {
      const legend = document.createElement('legend');
      legend.textContent = legends.get(name) ?? forPeople(name);
      fieldset.append(legend);
    }
    for (const c of controls) {
      if (c.format === 'upload') {
        fieldset.append(uploadField(c, upload));
        continue;
      }
      const shownOnly = c.kind === 'picture' || c.kind === 'label';
      // A rich note holds buttons of its own, which a label would press.
      const row = document.createElement(shownOnly || c.kind === 'rich' ? 'div' : 'label');
      row.className = `field field-${c.kind}`;
      const input = inputFor(c);
      input.dataset.control = c.name;
      if (!shownOnly) {
        input.name = c.name;
        input.addEventListener('change', () => {
          const value = valueOf(input, c);
          if (value === undefined) {
            input.reportValidity();
            return;
          }
          input.setCustomValidity?.('');
          // The field shows what it took: a date or a row as written, a number in its format.
          if (c.kind === 'date' || searchable(c) || c.kind === 'number') {
            const shown = { ...c, value };
            if (input !== document.activeElement || c.kind !== 'number') showValue(input, shown);
            else input.dataset.raw = editableNumber(value);
          }
          send(c, value);
        });
        if (c.kind === 'number')
          input.addEventListener('blur', () => {
            if (!input.validationMessage) showValue(input, { ...c, value: typedNumber(input.value) });
          });
      }
      // A picture or a text shown without a caption takes the whole row.
      if (c.caption || !shownOnly) {
        const caption = document.createElement('span');
        caption.className = 'caption';
        caption.textContent = forPeople(c.caption);
        row.append(caption);
      } else {
        row.classList.add('uncaptioned');
      }
      row.append(input);
      if (input.options$) row.append(input.options$);
      if (c.kind === 'selector' && press) {
        const button = document.createElement('button');
        button.type = 'button';
        button.className = 'field-button';
        button.textContent = '…';
        button.title = `${forPeople(c.caption)}: избор`;
        button.setAttribute('aria-label', button.title);
        button.dataset.press = c.name;
        button.disabled = c.readOnly;
        // A click on the field's caption puts the focus in the field, not here.
        button.addEventListener('click', (e) => {
          e.preventDefault();
          press(c);
        });
        row.append(button);
      }
      if (c.hint && (c.prompt || searchable(c))) {
        const hint = document.createElement('small');
        hint.className = 'hint';
        hint.textContent = c.hint;
        row.append(hint);
      }
      fieldset.append(row);
    }
    element.append(fieldset);
  }
}

// The form's fields take the values the server holds now (an event of the
// screen may have changed them); the field the person is in keeps what is typed.
export function updateForm(element, screen) {
  for (const c of screen.controls) {
    const input = element.querySelector(`[data-control="${CSS.escape(c.name)}"]`);
    if (!input || input === document.activeElement) continue;
    showValue(input, c);
  }
}

// ---- help texts ------------------------------------------------------------------

// A help text as nodes: "[b]...[/b]" in bold, everything else as plain text.
export function helpNodes(text) {
  const out = [];
  const bold = /\[b\]([\s\S]*?)\[\/b\]/g;
  let at = 0;
  for (let m = bold.exec(text); m; m = bold.exec(text)) {
    if (m.index > at) out.push(document.createTextNode(text.slice(at, m.index)));
    const strong = document.createElement('strong');
    strong.textContent = m[1];
    out.push(strong);
    at = m.index + m[0].length;
  }
  if (at < text.length) out.push(document.createTextNode(text.slice(at)));
  return out;
}

// ---- attribute grids ---------------------------------------------------------------

function plain(value) {
  return value === null || value === undefined ? '' : String(value);
}

// The options of a tree list, parents before their children, indented by depth.
function treeOrder(options) {
  const children = new Map();
  const keys = new Set(options.map((o) => o.key));
  for (const o of options) {
    const parent = o.parent && keys.has(o.parent) ? o.parent : '';
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(o);
  }
  const out = [];
  const seen = new Set();
  const walk = (parent, depth) => {
    for (const o of children.get(parent) ?? []) {
      if (seen.has(o.key)) continue; // a cycle in the data
      seen.add(o.key);
      out.push({ ...o, depth });
      walk(o.key, depth + 1);
    }
  };
  walk('', 0);
  return out;
}

// An attribute grid: a table "Име" / "Стойност" with a heading row per
// group, an editor per row by its kind, and the chosen row's help text under
// it. `actions` posts: set(field, value) -> Promise<bool>, button(field),
// select(field).
export class AttributeGrid {
  constructor(info, actions) {
    this.actions = actions;
    this.element = document.createElement('section');
    this.element.className = 'attributes';
    this.element.dataset.attributes = info.name;
    this.render(info);
  }

  get name() {
    return this.info.name;
  }

  // The shape of the grid: rows and what the lists offer. Values may change
  // in place; a new shape draws the grid anew.
  static shape(info) {
    return JSON.stringify(info.rows.map((r) => [r.field, r.editor, r.options]));
  }

  render(info) {
    this.info = info;
    this.selected = info.selected;
    const table = document.createElement('table');
    table.className = 'attrib-grid';
    const head = table.createTHead().insertRow();
    for (const caption of ['Име', 'Стойност']) {
      const th = document.createElement('th');
      th.textContent = caption;
      head.append(th);
    }
    const body = table.createTBody();
    const groups = [...info.groups];
    for (const r of info.rows)
      if (!groups.some((g) => g.number === r.group)) groups.push({ number: r.group, caption: '' });
    for (const g of groups) {
      const rows = info.rows.filter((r) => r.group === g.number);
      if (!rows.length) continue;
      const heading = body.insertRow();
      heading.className = 'attrib-group';
      const th = document.createElement('th');
      th.colSpan = 2;
      th.textContent = g.caption;
      heading.append(th);
      for (const r of rows) body.append(this.row(r));
    }
    this.help = document.createElement('div');
    this.help.className = 'attrib-help';
    this.help.setAttribute('aria-live', 'polite');
    this.element.replaceChildren(table, this.help);
    this.showSelected();
  }

  row(r) {
    const tr = document.createElement('tr');
    tr.dataset.field = r.field;
    if (r.style) tr.dataset.style = r.style;
    const caption = document.createElement('td');
    caption.className = 'attrib-caption';
    caption.textContent = r.caption;
    const cell = document.createElement('td');
    cell.className = 'attrib-value';
    cell.append(this.editor(r));
    tr.append(caption, cell);
    tr.addEventListener('focusin', () => this.choose(r.field));
    tr.addEventListener('click', () => this.choose(r.field));
    return tr;
  }

  editor(r) {
    let el;
    switch (r.editor) {
      case 'check':
        el = document.createElement('input');
        el.type = 'checkbox';
        el.checked = r.value === true;
        el.addEventListener('change', () => this.commit(r.field, el.checked));
        break;
      case 'list':
      case 'treelist':
      case 'fixedlist': {
        el = document.createElement('select');
        if (r.editor !== 'fixedlist') el.append(new Option('', ''));
        const options = r.editor === 'treelist' ? treeOrder(r.options) : r.options;
        for (const o of options) {
          const opt = new Option(o.text, o.key);
          if (o.depth) opt.textContent = '\u00a0\u00a0\u00a0'.repeat(o.depth) + o.text;
          el.append(opt);
        }
        this.setSelect(el, r);
        el.addEventListener('change', () => this.commit(r.field, el.value === '' ? null : el.value));
        break;
      }
      case 'selector': {
        el = document.createElement('span');
        el.className = 'attrib-selector';
        const shown = document.createElement('span');
        shown.className = 'attrib-shown';
        shown.textContent = r.text;
        const button = document.createElement('button');
        button.type = 'button';
        button.textContent = '…';
        button.title = r.caption;
        button.addEventListener('click', () => this.actions.button(r.field));
        el.append(shown, button);
        el.dataset.editor = 'selector';
        return this.named(el, r, button);
      }
      default:
        el = document.createElement('input');
        el.type = 'text';
        if (r.editor === 'number') el.inputMode = 'decimal';
        if (r.editor === 'date') el.placeholder = 'дд.мм.гггг';
        el.dataset.editor = r.editor;
        this.setEntry(el, r);
        // A number shows in its format and is edited as it is held.
        el.addEventListener('focus', () => {
          if (r.editor === 'number' && el.value !== el.dataset.raw) {
            el.value = el.dataset.raw;
            el.select(); // as a grid's cell: what is typed replaces the value
          }
          el.dataset.start = el.value;
        });
        el.addEventListener('keydown', (e) => {
          if (e.key !== 'Enter') return;
          e.preventDefault();
          this.commitEntry(el, r.field);
        });
        el.addEventListener('blur', () => {
          if (!this.commitEntry(el, r.field) && r.editor === 'number') el.value = el.dataset.shown ?? el.value;
        });
    }
    return this.named(el, r, el);
  }

  named(el, r, focusable) {
    el.dataset.attribute = r.field;
    focusable.name = r.field;
    focusable.setAttribute('aria-label', r.caption);
    return el;
  }

  setSelect(select, r) {
    const value = plain(r.value);
    if (value !== '' && ![...select.options].some((o) => o.value === value))
      select.append(new Option(r.text || value, value)); // held but not offered
    select.value = value;
    // A row without a value may say why ("(Различни)" for records that differ).
    const empty = [...select.options].find((o) => o.value === '');
    if (empty) empty.textContent = value === '' ? (r.text ?? '') : '';
  }

  setEntry(input, r) {
    const raw =
      r.editor === 'date' ? formatDate(plain(r.value).slice(0, 10)) : r.editor === 'number' ? editableNumber(r.value) : plain(r.value);
    // A row without a value may say why ("(Различни)" for records that
    // differ): greyed in the empty field, a number's row as any other's.
    const why = raw === '' && r.text && (r.editor !== 'number' || !/\d/.test(r.text)) ? r.text : '';
    input.dataset.raw = raw;
    input.dataset.shown = r.editor === 'number' && !why ? bulgarianNumberText(r.text) : raw;
    input.value = input.dataset.shown;
    if (why) input.placeholder = why;
    else if (r.editor !== 'date') input.removeAttribute('placeholder');
  }

  // Sends an entry's text when it changed since the person came in; true when sent.
  commitEntry(input, field) {
    if (input.value === input.dataset.start) return false;
    let value = input.value === '' ? null : input.value;
    if (input.dataset.editor === 'date') {
      value = typedDate(input.value);
      if (value === undefined) {
        input.setCustomValidity('Невалидна дата: въведете я като дд.мм.гггг');
        input.reportValidity();
        return false;
      }
      input.setCustomValidity('');
    }
    input.dataset.start = input.value;
    this.commit(field, value);
    return true;
  }

  commit(field, value) {
    this.actions.set(field, value);
  }

  choose(field) {
    if (this.selected === field) return;
    this.selected = field;
    this.showSelected();
    this.actions.select(field);
  }

  showSelected() {
    const row = this.info.rows.find((r) => r.field === this.selected);
    for (const tr of this.element.querySelectorAll('tr[data-field]'))
      tr.classList.toggle('selected', tr.dataset.field === this.selected);
    this.help.replaceChildren(...helpNodes(row ? row.help : ''));
  }

  // The values the server holds now. `force`: a field whose editor takes the
  // server's value even while the person is in it (a refused entry).
  update(info, force = '') {
    if (AttributeGrid.shape(info) !== AttributeGrid.shape(this.info)) {
      const focused = document.activeElement?.closest?.('[data-attribute]')?.dataset.attribute;
      this.render(info);
      if (focused) this.element.querySelector(`[name="${CSS.escape(focused)}"]`)?.focus();
      return;
    }
    this.info = info;
    for (const r of info.rows) {
      const tr = this.element.querySelector(`tr[data-field="${CSS.escape(r.field)}"]`);
      if (!tr) continue;
      if (r.style) tr.dataset.style = r.style;
      else delete tr.dataset.style;
      const el = tr.querySelector('[data-attribute]');
      const typing = el === document.activeElement && r.field !== force;
      if (el.dataset.editor === 'selector') el.querySelector('.attrib-shown').textContent = r.text;
      else if (typing) {
        // What the person types stays; the texts to show when they leave follow the server.
        if (el.tagName === 'INPUT' && el.type !== 'checkbox') {
          const kept = el.value;
          this.setEntry(el, r);
          el.value = kept;
        }
      } else if (r.editor === 'check') el.checked = r.value === true;
      else if (el.tagName === 'SELECT') this.setSelect(el, r);
      else {
        this.setEntry(el, r);
        if (el === document.activeElement) {
          el.value = el.dataset.raw;
          el.dataset.start = el.value;
        }
      }
    }
    this.showSelected();
  }
}

// ---- trees -----------------------------------------------------------------------

// A form's tree as a clickable nested list; `activate(key)` posts a click.
// A tree that takes dropped rows (`drop(key, data)`) offers each node as a
// place to drop them.
export function renderTree(tree, activate, drop) {
  const nav = document.createElement('nav');
  nav.className = 'form-tree';
  nav.dataset.tree = tree.name;
  const children = new Map();
  const keys = new Set(tree.nodes.map((n) => n.key));
  for (const n of tree.nodes) {
    const parent = n.parent && keys.has(n.parent) ? n.parent : '';
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(n);
  }
  const list = (parent, depth) => {
    const ul = document.createElement('ul');
    ul.setAttribute('role', depth ? 'group' : 'tree');
    for (const n of children.get(parent) ?? []) {
      const li = document.createElement('li');
      li.setAttribute('role', 'treeitem');
      li.setAttribute('aria-selected', String(n.key === tree.selected));
      const button = document.createElement('button');
      button.type = 'button';
      button.dataset.node = n.key;
      button.textContent = forPeople(n.text, n.key) || '\u00a0';
      if (n.key === tree.selected) button.classList.add('selected');
      button.addEventListener('click', () => activate(n.key));
      if (tree.dropTarget && drop) {
        const carries = (e) => e.dataTransfer?.types.includes(DRAG_TYPE);
        button.addEventListener('dragover', (e) => {
          if (!carries(e)) return;
          e.preventDefault();
          e.dataTransfer.dropEffect = 'move';
          button.classList.add('drop-over');
        });
        button.addEventListener('dragleave', () => button.classList.remove('drop-over'));
        button.addEventListener('drop', (e) => {
          button.classList.remove('drop-over');
          if (!carries(e)) return;
          e.preventDefault();
          drop(n.key, JSON.parse(e.dataTransfer.getData(DRAG_TYPE)));
        });
      }
      li.append(button);
      if (depth < 32 && children.has(n.key)) li.append(list(n.key, depth + 1));
      ul.append(li);
    }
    return ul;
  };
  nav.append(list('', 0));
  return nav;
}
