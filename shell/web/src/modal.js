// A form shown modally by the server (a check that waits for an answer, a
// choice before an action, a wizard): its controls shown (texts to read,
// fields, check boxes, lists, a file to upload), its grids as tables whose
// check and list columns are set in place, its footer's status text and
// buttons. The server's screen decides when it is over (a footer button), and
// tells the page to draw it anew when its data arrive; Escape presses its
// cancel button. A row is chosen with a click or the arrow keys (the server's
// grid stands on it); Enter or a double click then presses the confirming
// button.
import { forPeople as peopleCaption } from './captions.js';
import { CHOICE_SEPARATOR, formatDate, formatNumber, isDate, typedDate } from './format.js';
import { offeredOptions } from './rows.js';

const CANCEL = -1;
const CONFIRM = -2;
const MAX_ROWS = 1000;

function cellText(column, v) {
  if (v === null || v === undefined || v === false) return '';
  if (v === true) return '✔';
  if (typeof v === 'number') return formatNumber(v, column.format);
  // A text that looks like a date ("2026-12-07+01:00") is shown as written.
  if (column.format && isDate(v)) return formatDate(v);
  return String(v);
}

// The text of the row's first shown text cell (what names the row).
function columns0(grid, row) {
  const i = grid.columns.findIndex((c) => c.visible && c.editor !== 'check');
  return i >= 0 && row.cells[i] !== null && row.cells[i] !== undefined ? String(row.cells[i]) : '';
}

// A selector that finds the same field again once the form is drawn anew.
function focusKey(el) {
  if (el.dataset.control) return `[data-control="${CSS.escape(el.dataset.control)}"]`;
  // A field's input inside the control that names it.
  const holder = el.closest('label[data-control]');
  if (holder && (el.tagName === 'INPUT' || el.tagName === 'SELECT' || el.tagName === 'TEXTAREA'))
    return `[data-control="${CSS.escape(holder.dataset.control)}"] ${el.tagName.toLowerCase()}`;
  const row = el.closest('tr[data-row]');
  const table = el.closest('table[data-grid]');
  if (row && table && el.name)
    return `table[data-grid="${CSS.escape(table.dataset.grid)}"] tr[data-row="${CSS.escape(row.dataset.row)}"] [name="${CSS.escape(el.name)}"]`;
  return null;
}

export class ModalForm {
  constructor(connection, { onError }) {
    this.connection = connection;
    this.onError = onError;
    this.shown = null;
    this.writes = new Set(); // ticks on their way to the form
  }

  // Draws the dialog `d` (kind "form") into the dialog element; `answer(button)`
  // closes it as its window would.
  show(d, element, answer) {
    this.hide();
    const form = document.createElement('form');
    form.method = 'dialog';
    form.className = 'modal-form';
    form.addEventListener('submit', (e) => e.preventDefault());
    const heading = document.createElement('h3');
    heading.textContent = d.caption;
    const controls = document.createElement('div');
    controls.className = 'modal-controls';
    const body = document.createElement('div');
    body.className = 'modal-grids';
    const status = document.createElement('p');
    status.className = 'modal-status';
    status.setAttribute('role', 'status');
    status.setAttribute('aria-live', 'polite');
    const buttons = document.createElement('div');
    buttons.className = 'dialog-buttons';
    form.append(heading, controls, body, status, buttons);
    // Letters with Alt (Alt+S confirms) go to the server's form.
    form.addEventListener('keydown', (e) => {
      if (!e.altKey || e.ctrlKey || e.key.length !== 1) return;
      e.preventDefault();
      this.press('key', { key: `Alt+${e.key.toUpperCase()}` });
    });
    element.replaceChildren(form);
    element.showModal();
    this.shown = { dialog: d, element, answer, body, controls, status, buttons, drawn: 0, chosen: {} };
    this.redraw();
  }

  // The server says the form's data changed (an answer arrived).
  changed(screen) {
    if (this.shown && this.shown.dialog.screen === screen) this.redraw();
  }

  // Draws the form as the server holds it, one drawing at a time: news that
  // come while one is on its way draw once more after it, so a form whose
  // data change faster than a drawing takes (a progress window) still shows
  // each state it can.
  redraw() {
    const s = this.shown;
    if (!s) return;
    if (s.busy) {
      s.again = true;
      return;
    }
    s.busy = true;
    this.draw().finally(() => {
      s.busy = false;
      if (s.again && this.shown === s) {
        s.again = false;
        this.redraw();
      }
    });
  }

  // Escape: the footer's cancel, else the window closed.
  cancel() {
    const s = this.shown;
    if (!s) return;
    if ([...s.buttons.querySelectorAll('button')].some((b) => Number(b.dataset.button) === CANCEL)) this.press('footer', { button: CANCEL });
    else s.answer(2);
  }

  async press(route, body) {
    const s = this.shown;
    if (!s) return;
    // The ticks given so far reach the form before its button does.
    await Promise.allSettled([...this.writes]);
    // A long run (an import) tells the person it works; the form's own
    // status comes back when it answers.
    const waiting = setTimeout(() => {
      if (this.shown === s) s.status.textContent = 'Моля, изчакайте...';
    }, 400);
    try {
      await this.connection.post(`/api/screens/${s.dialog.screen}/${route}`, body);
      clearTimeout(waiting);
      if (this.shown === s) this.redraw();
    } catch (e) {
      if (e.status !== 404 && e.status !== 400) this.onError?.(e); // 404: the form is over already
    } finally {
      clearTimeout(waiting);
    }
  }

  async draw() {
    const s = this.shown;
    if (!s) return;
    const drawing = ++s.drawn;
    let d;
    try {
      d = await this.connection.get(`/api/screens/${s.dialog.screen}`);
      const tables = [];
      for (const g of d.grids.filter((grid) => grid.visible !== false)) {
        const page = await this.connection.get(`/api/screens/${s.dialog.screen}/rows?grid=${encodeURIComponent(g.name)}&count=${MAX_ROWS}`);
        tables.push(this.table(g, page));
      }
      if (this.shown !== s || drawing !== s.drawn) return; // over, or drawn anew meanwhile
      const focused = document.activeElement;
      const again = focused && s.element.contains(focused) ? focusKey(focused) : null;
      // Text the person is typing and has not yet given to the form stays
      // in its field: the form drawn anew (a list arriving, a neighbour's
      // change) would otherwise put back what the form holds.
      // Where the caret stood (or what was selected) stays too.
      const typing = again && focused.dataset.drawn !== undefined
        ? { value: focused.value, dirty: focused.value !== focused.dataset.drawn, start: focused.selectionStart, end: focused.selectionEnd }
        : null;
      for (const [control, given] of s.given ?? []) if (drawing >= given.until) s.given.delete(control);
      const shownValue = (c) => (s.given?.has(c.name) ? { ...c, value: s.given.get(c.name).value } : c);
      s.controls.replaceChildren(...(d.controls ?? []).filter((c) => c.visible && c.kind !== 'grid').map((c) => this.control(shownValue(c))));
      s.body.replaceChildren(...tables);
      if (again) {
        const el = s.element.querySelector(again);
        if (el) {
          el.focus();
          // Set after the focus, so that leaving the field still gives it.
          if (typing && el.dataset.drawn !== undefined && !el.readOnly) {
            if (typing.dirty) el.value = typing.value;
            if (el.value === typing.value) el.setSelectionRange?.(typing.start, typing.end);
          }
          s.keepFocus = true;
        }
      }
    } catch (e) {
      if (e.status !== 404) this.onError?.(e);
      return;
    }
    const footer = d.footer ?? { status: '', buttons: [] };
    s.status.textContent = footer.status;
    const focused = document.activeElement?.dataset?.button;
    s.buttons.replaceChildren();
    for (const b of footer.buttons) {
      const button = document.createElement('button');
      button.type = 'button';
      button.dataset.button = String(b.id);
      button.textContent = b.caption;
      button.disabled = !b.enabled;
      button.addEventListener('click', () => this.press('footer', { button: b.id }));
      s.buttons.append(button);
    }
    if (s.keepFocus) {
      s.keepFocus = false;
      return;
    }
    if (s.controls.contains(document.activeElement) || s.body.contains(document.activeElement)) return;
    const again = focused && s.buttons.querySelector(`[data-button="${CSS.escape(focused)}"]`);
    const first = [...s.buttons.querySelectorAll('button')].find((b) => !b.disabled);
    // A check-list is ticked first: the focus starts in it.
    const tick = !focused && drawing === 1 ? s.body.querySelector('input[type="checkbox"]') : null;
    (tick ?? (again && !again.disabled ? again : first))?.focus();
  }

  // Posts a value the person gave, then draws the form anew.
  async send(route, body) {
    const s = this.shown;
    if (!s) return;
    // A value given stands in the form's drawings until one that was asked
    // for after the form took it: an older answer, arriving later, does not
    // put back what the field held before.
    const given = route === 'values' ? { value: body.value, until: Infinity } : null;
    if (given) (s.given ??= new Map()).set(body.control, given);
    try {
      if (route === 'upload') await this.connection.upload(`/api/screens/${s.dialog.screen}/upload?${body}`, s.file);
      else await this.connection.post(`/api/screens/${s.dialog.screen}/${route}`, body);
    } catch (e) {
      if (e.status !== 404) this.onError?.(e);
    }
    if (given) given.until = s.drawn + 1;
    if (this.shown === s) await this.draw();
  }

  control(c) {
    const value = c.value ?? '';
    if (c.kind === 'note') {
      const note = document.createElement('div');
      note.className = 'modal-note';
      note.dataset.control = c.name;
      if (c.caption) {
        const title = document.createElement('strong');
        title.textContent = c.caption;
        note.append(title);
      }
      const text = document.createElement('p');
      text.textContent = String(value);
      note.append(text);
      return note;
    }
    if (c.kind === 'combo' && c.format === 'several') return this.several(c, value);
    const label = document.createElement('label');
    label.className = 'modal-field';
    label.dataset.control = c.name;
    const caption = document.createElement('span');
    caption.textContent = c.caption;
    if (c.kind === 'check') {
      const box = document.createElement('input');
      box.type = 'checkbox';
      box.checked = value === true;
      box.disabled = c.readOnly;
      box.addEventListener('change', () => this.send('values', { control: c.name, value: box.checked }));
      label.append(box, caption);
      return label;
    }
    if (c.kind === 'combo') {
      const select = document.createElement('select');
      select.append(new Option('', ''));
      for (const { key, text } of c.options ?? []) select.append(new Option(text, key, false, key === String(value)));
      select.addEventListener('change', () => this.send('values', { control: c.name, value: select.value }));
      label.append(caption, select);
      return label;
    }
    if (c.format === 'upload') {
      // The workbook comes from the person's computer; the server keeps it.
      const file = document.createElement('input');
      file.type = 'file';
      file.accept = '.xls,.xlsx,.xlsb,.csv,.txt';
      file.title = c.prompt || c.caption;
      const chosen = document.createElement('span');
      chosen.className = 'modal-file';
      // The name of the file as the person chose it.
      chosen.textContent = String(value).split('/').pop();
      file.addEventListener('change', () => {
        const f = file.files?.[0];
        if (!f || !this.shown) return;
        this.shown.file = f;
        this.send('upload', `control=${encodeURIComponent(c.name)}&name=${encodeURIComponent(f.name)}`);
      });
      label.append(caption, file, chosen);
      return label;
    }
    if (c.kind === 'date') {
      // Typed as dd.mm.yyyy and sent as the date it is.
      const input = document.createElement('input');
      input.type = 'text';
      input.inputMode = 'numeric';
      input.placeholder = 'дд.мм.гггг';
      input.classList.add('date');
      input.value = formatDate(value);
      input.dataset.drawn = input.value;
      input.readOnly = c.readOnly;
      input.addEventListener('change', () => {
        const date = typedDate(input.value);
        input.setCustomValidity(date === undefined ? 'Невалидна дата: въведете я като дд.мм.гггг' : '');
        if (date === undefined) return input.reportValidity();
        input.value = formatDate(date ?? '');
        this.send('values', { control: c.name, value: date });
      });
      label.append(caption, input);
      return label;
    }
    const input = document.createElement('input');
    input.type = 'text';
    input.value = String(value);
    input.dataset.drawn = input.value;
    input.readOnly = c.readOnly;
    input.addEventListener('change', () => this.send('values', { control: c.name, value: input.value }));
    label.append(caption, input);
    return label;
  }

  // A field that takes several of its choices: its button shows the chosen
  // joined by ", " (the prompt when none) and opens their ticks; the choice
  // goes to the form when the ticks close (the button again, Escape, Enter,
  // or a click elsewhere). The value holds the keys joined by U+0001.
  several(c, value) {
    const field = document.createElement('div');
    field.className = 'modal-field modal-several';
    field.dataset.several = c.name;
    const caption = document.createElement('span');
    caption.textContent = c.caption;
    const initial = String(value ?? '');
    const chosen = initial.split(CHOICE_SEPARATOR).filter(Boolean);
    const options = c.options ?? [];
    const offered = new Set(options.map((o) => o.key));
    // In the order of the choices; a key no longer offered is kept (and
    // still narrows the list).
    const keys = () => [...options.filter((o) => chosen.includes(o.key)).map((o) => o.key), ...chosen.filter((k) => !offered.has(k))];
    const text = () => keys().map((k) => options.find((o) => o.key === k)?.text ?? '(изтрита стойност)').join(', ');
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'several-shown';
    button.dataset.control = c.name;
    button.setAttribute('aria-haspopup', 'true');
    button.setAttribute('aria-expanded', 'false');
    const show = () => {
      const t = text();
      button.textContent = t || c.prompt || '';
      button.title = t;
      button.classList.toggle('empty', !t);
      button.setAttribute('aria-label', `${c.caption.replace(/:$/, '')}: ${t || c.prompt || ''}`);
    };
    show();
    const list = document.createElement('div');
    list.className = 'several-list';
    list.setAttribute('role', 'group');
    list.setAttribute('aria-label', c.caption.replace(/:$/, ''));
    list.hidden = true;
    for (const o of options) {
      const item = document.createElement('label');
      const box = document.createElement('input');
      box.type = 'checkbox';
      box.value = o.key;
      box.checked = chosen.includes(o.key);
      box.addEventListener('change', () => {
        const at = chosen.indexOf(o.key);
        if (box.checked && at < 0) chosen.push(o.key);
        if (!box.checked && at >= 0) chosen.splice(at, 1);
        show();
      });
      item.append(box, document.createTextNode(o.text));
      list.append(item);
    }
    const outside = (e) => {
      if (!field.contains(e.target)) close(false);
    };
    const close = (focus) => {
      if (list.hidden) return;
      list.hidden = true;
      button.setAttribute('aria-expanded', 'false');
      document.removeEventListener('pointerdown', outside, true);
      // Drawn anew meanwhile: the new drawing holds what the form holds.
      if (!field.isConnected) return;
      if (focus) button.focus();
      const now = keys().join(CHOICE_SEPARATOR);
      if (now === initial || !this.shown) return;
      // A button pressed next waits for it (see press).
      const write = this.send('values', { control: c.name, value: now });
      this.writes.add(write);
      write.finally(() => this.writes.delete(write));
    };
    button.addEventListener('click', () => {
      if (!list.hidden) return close(true);
      list.hidden = false;
      button.setAttribute('aria-expanded', 'true');
      document.addEventListener('pointerdown', outside, true);
      list.querySelector('input')?.focus();
    });
    // Tab out of the ticks closes them as a click elsewhere does.
    field.addEventListener('focusout', (e) => {
      if (e.relatedTarget && !field.contains(e.relatedTarget)) close(false);
    });
    list.addEventListener('keydown', (e) => {
      const boxes = [...list.querySelectorAll('input')];
      const at = boxes.indexOf(document.activeElement);
      if (e.key === 'Escape' || e.key === 'Enter') {
        e.preventDefault();
        e.stopPropagation();
        close(true);
      } else if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
        e.preventDefault();
        boxes[Math.max(0, Math.min(boxes.length - 1, at + (e.key === 'ArrowDown' ? 1 : -1)))]?.focus();
      }
    });
    const holder = document.createElement('div');
    holder.className = 'several-holder';
    holder.append(button, list);
    field.append(caption, holder);
    return field;
  }

  table(grid, page) {
    const columns = grid.columns.map((c, i) => ({ ...c, index: i })).filter((c) => c.visible);
    const table = document.createElement('table');
    table.className = 'modal-table';
    table.dataset.grid = grid.name;
    const head = table.createTHead().insertRow();
    for (const c of columns) {
      const th = document.createElement('th');
      th.textContent = peopleCaption(c.caption, c.key);
      head.append(th);
    }
    const rows = table.createTBody();
    const s = this.shown;
    // The server's grid stands on its first row until the person chooses.
    if (s && s.chosen[grid.name] === undefined && page.rows.length) s.chosen[grid.name] = page.rows[0].key;
    for (const r of page.rows) {
      const tr = rows.insertRow();
      tr.dataset.row = r.key;
      tr.tabIndex = -1;
      if (s && s.chosen[grid.name] === r.key) tr.setAttribute('aria-selected', 'true');
      for (const c of columns) {
        const cell = tr.insertCell();
        if (grid.editable && c.editor === 'check') cell.append(this.tick(grid, r, c));
        else if (grid.editable && c.editor === 'combo') cell.append(this.choice(grid, r, c));
        else cell.textContent = cellText(c, r.cells[c.index]);
      }
      tr.addEventListener('click', () => this.choose(grid.name, tr));
      tr.addEventListener('dblclick', () => this.choose(grid.name, tr).then(() => this.confirm()));
      tr.addEventListener('keydown', (e) => {
        if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
          e.preventDefault();
          const next = e.key === 'ArrowDown' ? tr.nextElementSibling : tr.previousElementSibling;
          if (next) this.choose(grid.name, next);
        } else if (e.key === 'Enter') {
          e.preventDefault();
          this.confirm();
        }
      });
    }
    return grid.takesFiles === true ? this.takingFiles(grid, table) : table;
  }

  // A grid that takes files from the person's computer: chosen with its
  // button or dropped on it, each goes up as its bytes and the form is drawn
  // anew with the rows they became.
  takingFiles(grid, table) {
    const holder = document.createElement('div');
    holder.className = 'modal-files';
    holder.dataset.files = grid.name;
    const chooser = document.createElement('input');
    chooser.type = 'file';
    chooser.multiple = true;
    chooser.hidden = true;
    const attach = document.createElement('button');
    attach.type = 'button';
    attach.textContent = 'Прикачи файлове…';
    attach.title = 'Изберете файлове от компютъра или ги пуснете върху таблицата';
    attach.addEventListener('click', () => chooser.click());
    const send = async (files) => {
      const s = this.shown;
      if (!s) return;
      for (const file of [...(files ?? [])]) {
        const query = `grid=${encodeURIComponent(grid.name)}&name=${encodeURIComponent(file.name)}`;
        try {
          await this.connection.upload(`/api/screens/${s.dialog.screen}/upload?${query}`, file);
        } catch (e) {
          if (e.status !== 404) this.onError?.(e);
        }
      }
      if (this.shown === s) await this.draw();
    };
    chooser.addEventListener('change', () => send(chooser.files));
    holder.addEventListener('dragover', (e) => {
      e.preventDefault();
      e.dataTransfer.dropEffect = 'copy';
    });
    holder.addEventListener('drop', (e) => {
      e.preventDefault();
      send(e.dataTransfer?.files);
    });
    holder.append(attach, chooser, table);
    return holder;
  }

  // The person stands on row `tr` of grid `name`: the server's grid follows.
  async choose(name, tr) {
    const s = this.shown;
    if (!s) return;
    s.chosen[name] = tr.dataset.row;
    for (const other of tr.parentElement.querySelectorAll('tr[aria-selected]')) other.removeAttribute('aria-selected');
    tr.setAttribute('aria-selected', 'true');
    tr.focus();
    try {
      await this.connection.post(`/api/screens/${s.dialog.screen}/current`, { grid: name, row: tr.dataset.row });
    } catch (e) {
      if (e.status !== 404 && e.status !== 400) this.onError?.(e);
    }
  }

  // The confirming button, when the form offers it enabled.
  confirm() {
    const s = this.shown;
    const button = s?.buttons.querySelector(`[data-button="${CONFIRM}"]`);
    if (button && !button.disabled) this.press('footer', { button: CONFIRM });
  }

  // A check cell the person ticks (a click, or Space on it): the form is told
  // at once, and its button waits for the ticks given before it.
  tick(grid, row, column) {
    const box = document.createElement('input');
    box.type = 'checkbox';
    box.name = column.key;
    box.checked = row.cells[column.index] === true;
    const name = columns0(grid, row);
    // A check-list's box is named by its row ("Търговци").
    box.setAttribute('aria-label', name || peopleCaption(column.caption, column.key));
    box.addEventListener('change', () => {
      const s = this.shown;
      if (!s) return;
      const write = this.connection
        .post(`/api/screens/${s.dialog.screen}/cells`, { grid: grid.name, row: row.key, column: column.key, value: box.checked })
        .catch((e) => e.status !== 404 && e.status !== 400 && this.onError?.(e));
      this.writes.add(write);
      write.finally(() => {
        this.writes.delete(write);
        if (this.shown === s) this.redraw();
      });
    });
    return box;
  }

  // A list cell the person chooses in place, named by its row where a text
  // column names the row ("Изтриване: Право"); its button waits for it.
  choice(grid, row, column) {
    const select = document.createElement('select');
    const caption = peopleCaption(column.caption, column.key);
    const naming = grid.columns.findIndex((c) => c.visible && !c.editor);
    const name = naming >= 0 && naming !== column.index ? row.cells[naming] : null;
    select.setAttribute('aria-label', name ? `${name}: ${caption}` : caption);
    select.name = column.key;
    const current = row.cells[column.index] ?? '';
    select.append(new Option('', ''));
    for (const { key, text } of offeredOptions(column, current)) select.append(new Option(text, key, false, key === String(current)));
    select.addEventListener('change', () => {
      const write = this.send('cells', { grid: grid.name, row: row.key, column: column.key, value: select.value });
      this.writes.add(write);
      write.finally(() => this.writes.delete(write));
    });
    return select;
  }

  // Whether the form shown has controls of its own (a wizard), whose
  // messages are drawn over it.
  hasControls() {
    return (this.shown?.controls?.childElementCount ?? 0) > 0;
  }

  // The dialog is over.
  hide() {
    this.shown = null;
  }
}
