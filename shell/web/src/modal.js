// A form shown modally by the server (a check that waits for an answer): its
// grids as read-only tables, its footer's status text and buttons. The
// server's screen decides when it is over (a footer button), and tells the
// page to draw it anew when its data arrive; Escape presses its cancel button.
import { forPeople as peopleCaption } from './captions.js';
import { formatDate, formatNumber, isDate } from './format.js';

const CANCEL = -1;
const MAX_ROWS = 1000;

function cellText(column, v) {
  if (v === null || v === undefined || v === false) return '';
  if (v === true) return '✔';
  if (typeof v === 'number') return formatNumber(v, column.format);
  // A text that looks like a date ("2026-12-07+01:00") is shown as written.
  if (column.format && isDate(v)) return formatDate(v);
  return String(v);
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
    const body = document.createElement('div');
    body.className = 'modal-grids';
    const status = document.createElement('p');
    status.className = 'modal-status';
    status.setAttribute('role', 'status');
    status.setAttribute('aria-live', 'polite');
    const buttons = document.createElement('div');
    buttons.className = 'dialog-buttons';
    form.append(heading, body, status, buttons);
    // Letters with Alt (Alt+S confirms) go to the server's form.
    form.addEventListener('keydown', (e) => {
      if (!e.altKey || e.ctrlKey || e.key.length !== 1) return;
      e.preventDefault();
      this.press('key', { key: `Alt+${e.key.toUpperCase()}` });
    });
    element.replaceChildren(form);
    element.showModal();
    this.shown = { dialog: d, element, answer, body, status, buttons, drawn: 0 };
    this.draw();
  }

  // The server says the form's data changed (an answer arrived).
  changed(screen) {
    if (this.shown && this.shown.dialog.screen === screen) this.draw();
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
    try {
      await this.connection.post(`/api/screens/${s.dialog.screen}/${route}`, body);
      if (this.shown === s) await this.draw();
    } catch (e) {
      if (e.status !== 404 && e.status !== 400) this.onError?.(e); // 404: the form is over already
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
      for (const g of d.grids) {
        const page = await this.connection.get(`/api/screens/${s.dialog.screen}/rows?grid=${encodeURIComponent(g.name)}&count=${MAX_ROWS}`);
        tables.push(this.table(g, page));
      }
      if (this.shown !== s || drawing !== s.drawn) return; // over, or drawn anew meanwhile
      // The box the person was on stays the focused one in the tables drawn anew.
      const box = document.activeElement?.closest?.('tr[data-row]') && s.body.contains(document.activeElement) ? document.activeElement : null;
      const at = box ? { row: box.closest('tr').dataset.row, name: box.name } : null;
      s.body.replaceChildren(...tables);
      if (at) s.body.querySelector(`tr[data-row="${CSS.escape(at.row)}"] [name="${CSS.escape(at.name)}"]`)?.focus();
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
    if (s.body.contains(document.activeElement)) return;
    const again = focused && s.buttons.querySelector(`[data-button="${CSS.escape(focused)}"]`);
    const first = [...s.buttons.querySelectorAll('button')].find((b) => !b.disabled);
    // A check-list is ticked first: the focus starts in it.
    const tick = !focused && drawing === 1 ? s.body.querySelector('input[type="checkbox"]') : null;
    (tick ?? (again && !again.disabled ? again : first))?.focus();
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
    for (const r of page.rows) {
      const tr = rows.insertRow();
      tr.dataset.row = r.key;
      for (const c of columns) {
        const td = tr.insertCell();
        if (grid.editable && c.editor === 'check') td.append(this.checkBox(grid, r, c));
        else td.textContent = cellText(c, r.cells[c.index]);
      }
    }
    return table;
  }

  // A check box of a grid the form lets the person tick (a check-list): a
  // click or the space bar ticks it, and the form is told at once.
  checkBox(grid, row, column) {
    const box = document.createElement('input');
    box.type = 'checkbox';
    box.name = column.key;
    box.checked = row.cells[column.index] === true;
    const name = row.cells.find((v, i) => i !== column.index && typeof v === 'string');
    box.setAttribute('aria-label', name ?? peopleCaption(column.caption, column.key));
    box.addEventListener('change', () => {
      const s = this.shown;
      if (!s) return;
      const write = this.connection
        .post(`/api/screens/${s.dialog.screen}/cells`, { grid: grid.name, row: row.key, column: column.key, value: box.checked })
        .catch((e) => e.status !== 404 && e.status !== 400 && this.onError?.(e));
      this.writes.add(write);
      write.finally(() => this.writes.delete(write));
    });
    return box;
  }

  // The dialog is over.
  hide() {
    this.shown = null;
  }
}
