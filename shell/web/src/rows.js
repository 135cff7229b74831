// An editable grid of a detail form (the rows of a record): a table whose
// cells are fields. A changed cell is sent at once; the framework checks the
// row when the person leaves it or saves. Most detail grids hold few rows;
// one of many (a price list) draws its first page and the next ones as the
// person scrolls to the table's end.
import { forPeople } from './captions.js';
import { Edits, tick } from './edits.js';
import { cellPicture } from './media.js';
import { editableNumber, formatDate, formatNumber, isDate, parseFormat, typedDate, typedNumber } from './format.js';

// The rows drawn first, and those drawn each time the person reaches the end.
const FIRST_ROWS = 100;
const NEXT_ROWS = 500;
// The format of a number cell the screen gave none.
const NUMBER = '#,##0.########';
// The choices of a combo column offered to a row holding `current`: a key
// the list withholds is offered only to the row that holds it.
export function offeredOptions(column, current) {
  const withheld = new Set(column.withheld ?? []);
  const held = String(current ?? '');
  return (column.options ?? []).filter((o) => !withheld.has(o.key) || o.key === held);
}

// The length of the longest text a column shows in these rows.
function widest(rows, column) {
  const texts = new Map((column.options ?? []).map((o) => [o.key, o.text]));
  const plain = { ...column, options: undefined };
  let most = 0;
  for (const row of rows) {
    const value = row.cells[column.index];
    most = Math.max(most, (texts.get(value) ?? display(value, plain)).length);
  }
  return most;
}

// What rows dragged out of a grid carry: the screen, the grid and the rows' keys.
export const DRAG_TYPE = 'application/x-pelta-rows';

function display(value, column) {
  if (value === null || value === undefined) return '';
  // A key of a list is shown by its text, as its drop-down would.
  const option = column.options?.find((o) => o.key === value);
  if (option) return option.text;
  if (value === true) return '✔';
  if (value === false) return '';
  // A number field read only is written as the editable cells write theirs.
  if (column.numeric) return formatNumber(value, column.format || NUMBER);
  if (parseFormat(column.format) || typeof value === 'number') return formatNumber(value, column.format);
  if (isDate(value)) return formatDate(value);
  return String(value);
}

// A cell's text as its field shows it: a date as dd.mm.yyyy, a number in its format.
function shown(value, column) {
  if (value === null || value === undefined) return '';
  if (column.editor === 'date') return formatDate(String(value).slice(0, 10));
  if (column.editor === 'number') return formatNumber(value, column.format || NUMBER);
  return String(value);
}

// The cell drawn anew takes the focus of the one it replaces, with its caret
// and selection: text typed a moment later replaces what was selected
// instead of joining the end of it.
function refocus(from, to) {
  if (!to) return;
  to.focus();
  if (typeof from.selectionStart !== 'number' || typeof to.setSelectionRange !== 'function') return;
  try {
    to.setSelectionRange(from.selectionStart, from.selectionEnd, from.selectionDirection ?? 'none');
  } catch {
    // an input without a caret (a check box)
  }
}

// The cell `el` drawn anew in place of `from` takes its focus, and the text
// typed there and not sent yet (`typed`), which it sends; text typed while
// it was away (`more`) goes in place of what was selected then, with the
// caret after it.
function takeOver(from, el, typed, more = '') {
  const text = el.tagName === 'INPUT' && el.type !== 'checkbox';
  if (text && more) {
    const before = typed ?? from.value ?? el.value;
    const start = from.selectionStart ?? before.length;
    const end = from.selectionEnd ?? start;
    el.value = before.slice(0, start) + more + before.slice(end);
    el.focus();
    el.setSelectionRange(start + more.length, start + more.length);
  } else {
    if (typed !== undefined && text) el.value = typed;
    refocus(from, el);
    if (typed === undefined || !text) return;
  }
  el.dispatchEvent(new Event('change'));
}

export class RowsTable {
  constructor(element, connection, screen, grid, callbacks = {}) {
    this.element = element;
    this.connection = connection;
    this.screenId = screen.id;
    this.name = grid.name;
    // A list edited in place deletes through its own command; a form's rows here.
    this.deletes = screen.kind === 'detail';
    this.grid = grid;
    this.callbacks = callbacks;
    this.current = '';
    this.marked = new Set(); // rows marked with Ctrl+click, for commands and drags
    this.rows = [];
    this.edits = new Edits(); // cells sent and not yet read back
    this.drawn = 0; // when the rows drawn were asked for
    this.total = 0; // the rows the grid holds, of which this.rows are drawn
    this.more = false; // the grid holds its first rows, and more follow
    this.next = null; // the next rows on their way
    // The end of the table: once in view, the next rows are drawn.
    this.end = document.createElement('div');
    this.end.className = 'rows-end';
    this.end.setAttribute('role', 'status');
    this.seen = new IntersectionObserver((entries) => {
      if (entries.some((e) => e.isIntersecting)) this.loadNext();
    });
    this.seen.observe(this.end);
    element.classList.add('rows-table');
    if (grid.takesFiles === true) this.takeDrops();
    this.load();
  }

  // Files dragged from the person's computer onto a grid that takes them;
  // anything else dropped there but rows of the page's own grids is told
  // that it carried no files.
  takeDrops() {
    const own = (e) => [...(e.dataTransfer?.types ?? [])].includes(DRAG_TYPE);
    this.element.addEventListener('dragover', (e) => {
      if (own(e)) return;
      e.preventDefault();
      e.dataTransfer.dropEffect = 'copy';
      this.element.classList.add('drop-target');
    });
    this.element.addEventListener('dragleave', () => this.element.classList.remove('drop-target'));
    this.element.addEventListener('drop', (e) => {
      if (own(e)) return;
      e.preventDefault();
      this.element.classList.remove('drop-target');
      this.attach(e.dataTransfer?.files);
    });
  }

  // Each file goes up as its bytes and becomes a row; a drop without files
  // is told by the screen.
  async attach(files) {
    await this.callbacks.settled?.();
    const path = (name) =>
      `/api/screens/${this.screenId}/upload?grid=${encodeURIComponent(this.name)}` +
      (name === undefined ? '' : `&name=${encodeURIComponent(name)}`);
    try {
      const list = [...(files ?? [])];
      if (!list.length) await this.connection.upload(path(), new Blob([]));
      for (const file of list) await this.connection.upload(path(file.name), file);
      this.callbacks.onWrite?.(Promise.resolve());
    } catch (e) {
      this.callbacks.onError?.(e);
    }
    await this.load();
    await this.callbacks.onFiles?.();
  }

  async load() {
    // Read again, as many rows as are drawn.
    const count = Math.max(FIRST_ROWS, this.rows.length);
    const query = new URLSearchParams({ grid: this.name, offset: 0, count });
    const asked = tick();
    try {
      const page = await this.connection.get(`/api/screens/${this.screenId}/rows?${query}`);
      // Rows read before the ones drawn are older than what is shown.
      if (asked < this.drawn) return;
      this.drawn = asked;
      // A cell the person changed after these rows were read keeps its value.
      for (const [key, value] of this.edits.newerThan(asked)) {
        const [rowKey, column] = key.split('\u0001');
        const index = this.grid.columns.findIndex((c) => c.key === column);
        const row = page.rows.find((r) => r.key === rowKey);
        if (row && index >= 0) row.cells[index] = value;
      }
      if (!this.update(page.rows)) {
        this.rows = page.rows;
        this.render();
      }
      this.counted(page);
    } catch (e) {
      this.callbacks.onError?.(e);
    }
    this.followOn();
  }

  // The rows after those drawn, once the person reaches the table's end.
  async loadNext() {
    if (this.next || this.rows.length >= this.total) return;
    const offset = this.rows.length;
    const query = new URLSearchParams({ grid: this.name, offset, count: NEXT_ROWS });
    const asked = tick();
    this.next = this.connection.get(`/api/screens/${this.screenId}/rows?${query}`);
    try {
      const page = await this.next;
      // The rows were read again meanwhile: these may no longer follow them.
      if (asked < this.drawn || offset !== this.rows.length) return;
      this.rows = this.rows.concat(page.rows);
      this.render();
      this.counted(page);
      // None came: the grid holds no more than those drawn.
      if (!page.rows.length) this.total = this.rows.length;
    } catch (e) {
      this.callbacks.onError?.(e);
    } finally {
      this.next = null;
      this.showEnd();
    }
    this.followOn();
  }

  // The count a page of rows came with: below the table and in the footer.
  counted(page) {
    this.total = page.total;
    this.more = page.more === true;
    this.showEnd();
    this.callbacks.onTotal?.(page.total, this.more);
  }

  // The table's end still in view (a tall window): the next rows too.
  followOn() {
    const box = this.end.getBoundingClientRect();
    const inView = this.end.isConnected && box.top < window.innerHeight && box.bottom > 0;
    if (this.rows.length < this.total && inView) this.loadNext();
  }

  // Below the table, what is drawn of how many.
  showEnd() {
    const shown = this.rows.length, total = this.total;
    this.end.hidden = shown >= total && !this.more;
    if (this.end.hidden) this.end.textContent = '';
    else if (this.more) this.end.textContent = `Показани ${shown} реда, зареждат се още…`;
    else this.end.textContent = `Показани ${shown} от ${total} реда, следващите се зареждат…`;
  }

  // The same rows read again (a cell's change that changed others, by the
  // screen's own rules): their cells take the values in place, all but the
  // one the person is typing in; the cell the person stands in without
  // having typed is drawn anew and keeps the focus. False when the rows
  // themselves changed.
  update(rows) {
    const table = this.element.querySelector('table');
    if (!table || rows.length !== this.rows.length || rows.some((r, i) => r.key !== this.rows[i].key)) return false;
    this.rows = rows;
    const columns = this.grid.columns.map((c, i) => ({ ...c, index: i })).filter((c) => c.visible);
    for (const row of rows) {
      const tr = table.querySelector(`tr[data-row="${CSS.escape(row.key)}"]`);
      if (!tr) return false;
      if (row.style) tr.dataset.style = row.style;
      else delete tr.dataset.style;
      for (const c of columns) {
        const td = tr.querySelector(`td[data-column="${CSS.escape(c.key)}"]`);
        if (!td) continue;
        const focused = td.contains(document.activeElement) ? document.activeElement : null;
        if (focused?.tagName === 'INPUT' && focused.type !== 'checkbox' && focused.value !== focused.dataset.held) continue;
        if (row.cellStyles?.[c.key]) td.dataset.style = row.cellStyles[c.key];
        else delete td.dataset.style;
        td.replaceChildren(this.cell(row, c));
        if (focused?.name) refocus(focused, td.querySelector(`[name="${CSS.escape(focused.name)}"]`));
      }
    }
    return true;
  }

  render() {
    // A row the screen took away (hidden, deleted) is no longer the one stood on.
    if (this.current && !this.rows.some((r) => r.key === this.current)) this.current = '';
    for (const key of this.marked) if (!this.rows.some((r) => r.key === key)) this.marked.delete(key);
    const drags = this.grid.dragSource === true;
    const bar = document.createElement('div');
    bar.className = 'toolbar rows-toolbar';
    const add = document.createElement('button');
    add.type = 'button';
    add.textContent = 'Нов ред';
    add.dataset.action = 'addrow';
    add.addEventListener('click', () => this.addRow());
    const remove = document.createElement('button');
    remove.type = 'button';
    remove.textContent = 'Изтрий ред';
    remove.title = 'Изтрива реда, на който стоите (Ctrl+Del)';
    remove.dataset.action = 'deleterow';
    remove.disabled = !this.current;
    remove.addEventListener('click', () => this.deleteRow());
    bar.append(add);
    if (this.deletes) bar.append(remove);
    // Files are attached by a drop or, from the keyboard, by choosing them.
    if (this.grid.takesFiles === true) {
      const chooser = document.createElement('input');
      chooser.type = 'file';
      chooser.multiple = true;
      chooser.hidden = true;
      chooser.dataset.files = this.name;
      chooser.addEventListener('change', () => this.attach(chooser.files));
      const attach = document.createElement('button');
      attach.type = 'button';
      attach.textContent = 'Прикачи файлове…';
      attach.title = 'Изберете файлове от компютъра или ги пуснете върху таблицата';
      attach.dataset.action = 'attach';
      attach.addEventListener('click', () => chooser.click());
      bar.append(attach, chooser);
    }

    const table = document.createElement('table');
    const head = table.createTHead().insertRow();
    if (drags) head.append(document.createElement('th'));
    const columns = this.grid.columns.map((c, i) => ({ ...c, index: i })).filter((c) => c.visible);
    for (const c of columns) {
      const th = document.createElement('th');
      th.dataset.column = c.key;
      th.textContent = forPeople(c.caption, c.key); // a column may be shown without a caption
      // A cell edited in place does not grow with its text: its column is
      // at least as wide as the longest text it holds (a store's or a
      // contragent's name), within reason; the table scrolls sideways.
      const room = c.editor && c.editor !== 'check' ? widest(this.rows, c) : 0;
      const control = c.editor === 'selector' ? 4.4 : c.editor === 'combo' ? 3.4 : 1.6; // the "…" or the arrow
      if (room > 0) th.style.minWidth = `${Math.min(room, 40) * 0.66 + control}em`;
      // The row's state is a narrow column of pictures, named by its title.
      if (c.key === 'Icon') {
        th.title = th.textContent;
        th.setAttribute('aria-label', th.textContent);
        th.textContent = '';
      }
      head.append(th);
    }
    const body = table.createTBody();
    for (const row of this.rows) {
      const tr = body.insertRow();
      tr.dataset.row = row.key;
      // The screen's style of the row (a generated price, an inactive bill).
      if (row.style) tr.dataset.style = row.style;
      if (row.key === this.current) tr.classList.add('current');
      if (this.marked.has(row.key)) tr.classList.add('marked');
      if (drags) tr.insertCell().append(this.handle(row));
      for (const c of columns) {
        const td = tr.insertCell();
        td.dataset.column = c.key;
        if (row.cellStyles?.[c.key]) td.dataset.style = row.cellStyles[c.key];
        td.append(this.cell(row, c));
      }
      tr.addEventListener('focusin', () => this.stand(row.key));
      tr.addEventListener('keydown', (e) => {
        if (!this.deletes || e.key !== 'Delete' || !e.ctrlKey || e.altKey) return;
        e.preventDefault();
        e.stopPropagation();
        this.stand(row.key);
        this.deleteRow();
      });
      tr.addEventListener('click', (e) => {
        if (e.ctrlKey || e.metaKey) this.mark(row.key);
        this.stand(row.key);
      });
    }
    // The cell the person is in stays the focused one in the rows drawn anew.
    // What the person is typing there and has not sent yet is kept and sent.
    const focused = this.element.contains(document.activeElement) ? document.activeElement : null;
    const at = focused?.closest('tr[data-row]')?.dataset.row;
    this.element.replaceChildren(bar, table, this.end);
    if (this.resumed) {
      this.resumeCell(table);
      return;
    }
    if (!at || !focused.name) return;
    const el = table.querySelector(`tr[data-row="${CSS.escape(at)}"] [name="${CSS.escape(focused.name)}"]`);
    if (!el) return;
    const typed = focused.tagName === 'INPUT' && focused.type !== 'checkbox' && focused.value !== focused.dataset.held;
    takeOver(focused, el, typed ? focused.value : undefined);
  }

  // New choices of the drop-downs (a row of another list named or added):
  // the rows are drawn with them in place, the cell being typed in kept.
  takeColumns(columns) {
    const choices = (list) => JSON.stringify(list.map((c) => [c.key, c.options, c.withheld]));
    if (choices(columns) === choices(this.grid.columns)) return;
    this.grid = { ...this.grid, columns };
    this.update(this.rows);
  }

  // The cell the person was in when the whole screen was drawn anew: the
  // rows of this table arrive a moment later, and the cell then takes the
  // focus back, with what was typed there and not sent yet.
  resume(cell) {
    this.resumed = cell;
  }

  resumeCell(table) {
    const { row, column, typed, from, caught } = this.resumed;
    this.resumed = null;
    const more = caught?.take() ?? '';
    const el = table.querySelector(`tr[data-row="${CSS.escape(row)}"] [name="${CSS.escape(column)}"]`);
    if (el) takeOver(from, el, typed, more);
  }

  cell(row, column) {
    const value = row.cells[column.index];
    // The row's state ("Икона") and a file's picture are drawn.
    if (!column.editor && (column.key === 'Icon' || column.format === 'picture')) return cellPicture(value);
    if (!column.editor) {
      const span = document.createElement('span');
      span.textContent = display(value, column);
      if (column.numeric || parseFormat(column.format) || typeof value === 'number') span.className = 'number';
      return span;
    }
    if (column.editor === 'selector') return this.selectorCell(row, column, value);
    let el;
    if (column.editor === 'combo') {
      el = document.createElement('select');
      el.append(new Option('', ''));
      for (const o of offeredOptions(column, value)) el.append(new Option(o.text, o.key));
      el.value = value ?? '';
    } else if (column.editor === 'check') {
      el = document.createElement('input');
      el.type = 'checkbox';
      el.checked = value === true;
    } else {
      el = document.createElement('input');
      el.type = 'text';
      el.value = shown(value, column);
      if (column.editor === 'date') el.placeholder = 'дд.мм.гггг';
      if (column.editor === 'number') {
        el.inputMode = 'decimal';
        el.classList.add('number');
        // Shown in its format, edited as held.
        const raw = editableNumber(value);
        el.addEventListener('focus', () => {
          if (el.value === el.dataset.held) {
            el.value = raw;
            el.dataset.held = raw;
          }
        });
      }
    }
    if ('value' in el) el.dataset.held = el.value;
    el.name = column.key;
    el.setAttribute('aria-label', column.caption || column.key);
    el.addEventListener('change', () => {
      let v = column.editor === 'check' ? el.checked : el.value === '' ? null : el.value;
      if (column.editor === 'number') v = typedNumber(el.value);
      if (column.editor === 'date') {
        v = typedDate(el.value);
        if (v === undefined) {
          el.setCustomValidity('Невалидна дата: въведете я като дд.мм.гггг');
          el.reportValidity();
          return;
        }
        el.setCustomValidity('');
      }
      this.callbacks.onWrite?.(this.edit(row.key, column.key, v));
    });
    return el;
  }

  // A selector column's cell: its text and a button "…" that opens the
  // selector (also F4 and Alt+↓ in the text). Text typed there is found by the
  // selector directly, or shown filtered in it; the screen fills the row.
  selectorCell(row, column, value) {
    const box = document.createElement('span');
    box.className = 'cell-selector';
    const el = document.createElement('input');
    el.type = 'text';
    el.value = display(value, column);
    el.dataset.held = el.value;
    el.name = column.key;
    el.setAttribute('aria-label', column.caption || column.key);
    el.title = 'Въведете текст за търсене или натиснете F4 за избор';
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'cell-button';
    button.textContent = '…';
    button.tabIndex = -1;
    button.title = 'Избор (F4)';
    button.setAttribute('aria-label', `Избор: ${column.caption || column.key}`);
    button.addEventListener('click', () => this.pick(row.key, column.key, ''));
    el.addEventListener('keydown', (e) => {
      if (e.key === 'F4' || (e.altKey && e.key === 'ArrowDown')) {
        e.preventDefault();
        e.stopPropagation();
        this.pick(row.key, column.key, '');
      } else if (e.key === 'Enter' && el.value !== el.dataset.held) {
        e.preventDefault();
        el.dataset.held = el.value;
        this.pick(row.key, column.key, el.value);
      }
    });
    el.addEventListener('change', () => {
      if (el.value === el.dataset.held) return;
      el.dataset.held = el.value;
      this.pick(row.key, column.key, el.value);
    });
    box.append(el, button);
    return box;
  }

  // The cell's selector: the row is stood on, the screen picks and fills it.
  async pick(row, column, text) {
    this.stand(row);
    await this.callbacks.settled?.();
    const write = this.connection.post(`/api/screens/${this.screenId}/cellbutton`, { grid: this.name, row, column, text });
    this.callbacks.onWrite?.(write.catch(() => {}));
    try {
      await write;
    } catch (e) {
      this.callbacks.onError?.(e);
    }
    await this.load();
    // The cell takes the focus back, unless the person has gone on to
    // another field meanwhile.
    const now = document.activeElement;
    if (now && now !== document.body && now.matches('input, select, textarea') && now.name !== column) return;
    this.element.querySelector(`tr[data-row="${CSS.escape(row)}"] [name="${CSS.escape(column)}"]`)?.focus();
  }

  // A row is dragged by its handle (its cells are fields): the marked rows
  // when it is one of them, else the row itself.
  handle(row) {
    const handle = document.createElement('span');
    handle.className = 'drag-handle';
    handle.draggable = true;
    handle.textContent = '⠿';
    handle.title = 'Плъзнете реда (или маркираните с Ctrl+щракване) върху възел на дървото';
    handle.addEventListener('dragstart', (e) => {
      const rows = this.marked.has(row.key) ? [...this.marked] : [row.key];
      e.dataTransfer.setData(DRAG_TYPE, JSON.stringify({ screen: this.screenId, grid: this.name, rows }));
      e.dataTransfer.effectAllowed = 'move';
    });
    return handle;
  }

  mark(key) {
    if (!this.marked.delete(key)) this.marked.add(key);
    for (const tr of this.element.querySelectorAll('tr[data-row]')) tr.classList.toggle('marked', this.marked.has(tr.dataset.row));
  }

  // The person stands on a row: the screen is told (its preview follows the row).
  stand(key) {
    if (this.current === key) return;
    this.current = key;
    for (const tr of this.element.querySelectorAll('tr[data-row]'))
      tr.classList.toggle('current', tr.dataset.row === key);
    const remove = this.element.querySelector('[data-action="deleterow"]');
    if (remove) remove.disabled = !key;
    this.callbacks.onCurrent?.(key);
  }

  // A cell's change; once the screen took it, what its rules changed with it
  // (another cell of the row, a total) is read and shown at once.
  async edit(row, column, value) {
    try {
      await this.edits.track(`${row}\u0001${column}`, value, () =>
        this.connection.post(`/api/screens/${this.screenId}/cells`, { grid: this.name, row, column, value }),
      );
    } catch (e) {
      this.callbacks.onError?.(e);
      return;
    }
    if (this.callbacks.onEdited) this.callbacks.onEdited();
    else this.load();
  }

  async addRow() {
    // The cells typed so far reach the server before the row is left.
    await this.callbacks.settled?.();
    try {
      const reply = await this.connection.post(`/api/screens/${this.screenId}/addrow`, { grid: this.name });
      if (!reply.added) return; // the row being edited was refused; a message said why
      // The form was drawn anew meanwhile: its new rows read the row added.
      if (!this.element.isConnected) return this.callbacks.onEdited?.();
      // Rows asked for before the row was added lack it.
      this.drawn = tick();
      this.current = reply.key;
      await this.load();
      this.element.querySelector(`tr[data-row="${reply.key}"] select, tr[data-row="${reply.key}"] input`)?.focus();
    } catch (e) {
      this.callbacks.onError?.(e);
    }
  }

  async deleteRow() {
    const row = this.current;
    if (!row) return;
    await this.callbacks.settled?.();
    try {
      const reply = await this.connection.post(`/api/screens/${this.screenId}/deleterow`, { grid: this.name, row });
      if (!reply.deleted) return; // refused; a message said why
      if (!this.element.isConnected) return this.callbacks.onEdited?.();
      this.drawn = tick(); // rows asked for before still hold it
      this.current = '';
      this.callbacks.onWrite?.(Promise.resolve());
      await this.load();
      this.focus();
    } catch (e) {
      this.callbacks.onError?.(e);
    }
  }

  currentKey() {
    return this.current;
  }

  selectedKeys() {
    if (this.marked.size) return [...this.marked];
    return this.current ? [this.current] : [];
  }

  refresh() {
    this.load();
  }

  focus() {
    this.element.querySelector('select, input')?.focus();
  }

  destroy() {
    this.seen.disconnect();
  }
}
