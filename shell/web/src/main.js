// The pelta page: the library's lists as navigation, every open screen in a
// tab, its commands in a toolbar with their shortcuts, and the dialogs its
// code asks for.
import './style.css';
import { ApiError, Connection } from './api.js';
import { Dialogs } from './dialogs.js';
import { Edits, attributeKey, controlKey, overlay, tick } from './edits.js';
import { recordsText } from './format.js';
import { AttributeGrid, hiddenByTree, nodeKeys, renderForm, renderTree, setMediaFetch, shownNodes, updateForm, valueOf } from './form.js';
import { hiddenByTab, onShownTabs, renderTabStrip, tabByKey } from './tabstrip.js';
import { forPeople } from './captions.js';
import { columnChooser } from './columns.js';
import { groupFilter, quickFilter } from './filters.js';
import { ListGrid } from './grid.js';
import { toolbar as makeToolbar } from './toolbar.js';
import { RowsTable } from './rows.js';
import { Selector } from './selector.js';
import { ModalForm } from './modal.js';

const connection = new Connection();
const dialogs = new Dialogs(document.getElementById('dialog'), connection);
// A selector's list is drawn as the lists are, with their quick filter.
dialogs.selector = new Selector(connection, {
  quickFilter: (s, g) => quickFilter(connection, s, g, reportError),
  onError: (e) => reportError(e),
});
// A form the server shows modally (a check waiting for its answer).
dialogs.modalForm = new ModalForm(connection, { onError: (e) => reportError(e) });
// id -> { description, tab, view, grids: [ListGrid], form, attributes: [AttributeGrid] }
const screens = new Map();
let active = null;
const writes = new Set(); // changes on their way to the server

// A change sent to the server; commands and saves wait for every one of them.
function track(promise) {
  writes.add(promise);
  promise.finally(() => writes.delete(promise));
  return promise;
}

// An action that depends on earlier changes starts once they have reached the
// server (requests may otherwise overtake each other on their way).
function afterWrites(action) {
  const before = Promise.allSettled([...writes]);
  return track(before.then(action));
}

async function settled() {
  if (document.activeElement instanceof HTMLElement) document.activeElement.blur();
  await Promise.allSettled([...writes]);
}

const $ = (id) => document.getElementById(id);

function status(text) {
  $('status').textContent = text;
}

function reportError(e) {
  if (e instanceof ApiError && e.status === 401) {
    status('Сесията е приключила');
    return;
  }
  dialogs.local(e.message || String(e));
}

// ---- shortcuts ---------------------------------------------------------------

function keyName(e) {
  const parts = [];
  if (e.ctrlKey || e.metaKey) parts.push('Ctrl');
  if (e.altKey) parts.push('Alt');
  if (e.shiftKey) parts.push('Shift');
  let key = e.key;
  if (key === 'Delete') key = 'Del';
  else if (key.length === 1) key = key.toUpperCase();
  parts.push(key);
  return parts.join('+');
}

document.addEventListener('keydown', (e) => {
  if (dialogs.open || !active) return;
  const screen = screens.get(active);
  if (!screen) return;
  const name = keyName(e);
  // Escape closes a form (after asking about changes not saved).
  if (name === 'Escape' && !e.defaultPrevented && screen.description.kind === 'detail') {
    e.preventDefault();
    settled().then(() => closeScreen(screen.description.id));
    return;
  }
  // Alt+M: the rarer commands; Alt+K: the columns of the list.
  if (name === 'Alt+M' || name === 'Alt+K') {
    const holder = screen.view.querySelector(name === 'Alt+M' ? '.toolbar .more' : '.column-chooser');
    if (holder?.open) {
      e.preventDefault();
      holder.open();
    }
    return;
  }
  // Ctrl+PgUp/Ctrl+PgDn: the form's tabs.
  const tab = tabByKey(e, screen.description.tabs);
  if (tab) {
    e.preventDefault();
    clickTab(screen, tab.strip, tab.tab);
    return;
  }
  // Del in a text field edits the text, not the list.
  const typing = e.target instanceof HTMLElement && e.target.matches('input, textarea, select, [contenteditable="true"]');
  if (typing && !e.ctrlKey && !e.altKey && !/^F\d+$/.test(e.key)) return;
  // A rich note's own keys: formatting, undoing, the clipboard.
  if (typing && e.target.isContentEditable && /^Ctrl\+[BIUZYACVX]$/.test(name)) return;
  if (name === 'Ctrl+S' && screen.description.kind === 'detail') {
    e.preventDefault();
    save(screen);
    return;
  }
  const command = screen.description.commands.find((c) => c.enabled && c.shortcut === name);
  if (command) {
    e.preventDefault();
    execute(screen, command.id);
  }
});

// ---- screens -------------------------------------------------------------------

async function execute(screen, command) {
  await settled();
  const grid = screen.grids[0];
  const body = { command };
  if (grid) {
    body.grid = grid.name;
    body.current = grid.currentKey();
    body.selected = grid.selectedKeys();
  }
  try {
    const reply = await connection.post(`/api/screens/${screen.description.id}/execute`, body);
    if (!reply.handled) {
      // Nothing performs it here: it leaves the toolbar.
      status('Командата не е налична в този изглед');
      if (screens.get(screen.description.id) === screen) await showScreen(screen.description.id, false);
    }
  } catch (e) {
    reportError(e);
  }
}

async function save(screen) {
  // A field being edited sends its change first.
  await settled();
  // The status tells of this save only, not of an earlier one.
  status('Записване...');
  try {
    const reply = await connection.post(`/api/screens/${screen.description.id}/save`);
    status(reply.unchanged ? 'Няма промени за запис' : reply.saved ? 'Записано' : 'Не е записано');
  } catch (e) {
    status('Не е записано');
    reportError(e);
  }
}

function toolbar(screen) {
  return makeToolbar(screen.description, {
    save: () => save(screen),
    execute: (id) => execute(screen, id),
    close: () => closeScreen(screen.description.id),
  });
}

// ---- a detail form's attribute grids, and the trees of forms and lists ----------------

// The form's values, attribute grids included, as the server holds them now:
// the screen's events may have changed more than the value sent.
async function refreshForm(screen, force = '') {
  const id = screen.description.id;
  const asked = tick();
  let d;
  try {
    d = await connection.get(`/api/screens/${id}`);
  } catch (e) {
    if (e.status !== 404) reportError(e);
    return;
  }
  if (screens.get(id) !== screen) return;
  // A description asked before the one drawn is older than what is shown.
  if (asked < screen.asked) return;
  screen.asked = asked;
  overlay(d, screen.edits, asked);
  screen.view.dataset.reads = String(Number(screen.view.dataset.reads ?? 0) + 1);
  if (shapeOf(d) !== shapeOf(screen.description)) {
    await showScreen(id, false);
    return;
  }
  updateScreen(screen, d, force);
}

// The parts of a description that decide what is drawn; a description of the
// same shape only changes values, which are put into the fields in place.
function shapeOf(d) {
  return JSON.stringify([
    d.kind,
    d.controls.map((c) => [c.name, c.kind, c.caption, c.group, c.readOnly, c.visible, c.options]),
    // A form's rows take new choices of their drop-downs in place.
    d.grids.map((g) => [g.name, g.editable, g.columns.map((c) => (g.editable ? [c.key, c.visible] : [c.key, c.visible, c.options, c.withheld])), g.groups, g.filters.map((f) => f.id)]),
    (d.trees ?? []).map((t) => [t.name, t.nodes, t.selected]),
    (d.tabs ?? []).map((t) => [t.captions, t.current]),
    (d.attributeGrids ?? []).map((a) => a.name),
  ]);
}

// Puts the values of `d` into the drawn screen: fields, attribute grids,
// caption and toolbar. Fields the person is in keep what is typed.
function updateScreen(screen, d, force = '') {
  screen.description = d;
  screen.dirty = false; // the server's word, with the edits it has not shown yet
  if (screen.form) updateForm(screen.form, d);
  if (screen.nodeForm) updateForm(screen.nodeForm, d);
  const offTab = hiddenByTab(d);
  for (const a of screen.attributes) {
    const info = d.attributeGrids.find((x) => x.name === a.name);
    if (info) a.update(onShownTabs(info, offTab), force);
  }
  // A name typed in one of the form's lists is offered in the drop-downs of another.
  for (const g of screen.grids) {
    const info = d.grids.find((x) => x.name === g.name);
    if (info) g.takeColumns?.(info.columns);
  }
  setCaption(screen);
  const bar = screen.view.querySelector(':scope > .toolbar');
  if (bar && !bar.contains(document.activeElement)) bar.replaceWith(toolbar(screen));
}

// Draws the screen anew, then puts the focus back where the person was.
async function redraw(screen, focusSelector) {
  await showScreen(screen.description.id, false);
  screen.view.querySelector(focusSelector)?.focus();
}

const REFUSED = 'Стойността не е приета';

function attributeActions(screen, grid) {
  const base = `/api/screens/${screen.description.id}`;
  return {
    set: (field, value) =>
      afterWrites(() =>
        markDirty(screen) ??
        screen.edits
          .track(attributeKey(grid, field), value, () => connection.post(`${base}/attributes`, { grid, field, value }), (r) => r.ok)
          .then((reply) => {
            if (!reply.ok) status(REFUSED);
            else if ($('status').textContent === REFUSED) status('');
            // A value taken may change what the grids compute (the prices
            // a price list forms on its landed cost).
            if (reply.ok) for (const g of screen.grids) g.refresh();
            return refreshForm(screen, reply.ok ? '' : field);
          })
          .catch(reportError),
      ),
    button: (field) =>
      afterWrites(() =>
        connection
          .post(`${base}/attributebutton`, { grid, field })
          .then(() => redraw(screen, `[data-attributes="${CSS.escape(grid)}"] [name="${CSS.escape(field)}"]`))
          .catch(reportError),
      ),
    select: (field) =>
      track(connection.post(`${base}/attributeselect`, { grid, field }).catch(reportError)),
  };
}

function activateNode(screen, tree, key) {
  return afterWrites(() =>
    connection
      .post(`/api/screens/${screen.description.id}/activate`, { tree, key })
      .then(() => redraw(screen, `[data-tree="${CSS.escape(tree)}"] [data-node="${CSS.escape(key)}"]`))
      .catch(reportError),
  );
}

// A tab of a form's strip: the form shows it (or refuses to leave its own),
// and is drawn anew with the focus on the strip.
function clickTab(screen, strip, tab) {
  return afterWrites(() =>
    connection
      .post(`/api/screens/${screen.description.id}/tab`, { strip, tab })
      .then(() => redraw(screen, `.form-tabs[data-strip="${strip}"] [aria-selected="true"]`))
      .catch(reportError),
  );
}

// Rows of a grid dropped on a node of a tree: the screen moves them there, or
// refuses (a node that does not take them).
function dropRows(screen, tree, key, data) {
  if (data.screen !== screen.description.id) return;
  markDirty(screen);
  return afterWrites(() =>
    connection
      .post(`/api/screens/${screen.description.id}/drop`, { grid: data.grid, rows: data.rows, tree, key })
      .then((reply) => {
        if (!reply.ok) status('Редовете не могат да бъдат поставени тук.');
        return redraw(screen, `[data-tree="${CSS.escape(tree)}"] [data-node="${CSS.escape(key)}"]`);
      })
      .catch(reportError),
  );
}

// A tab names what it shows: a list its caption, a form its record ("0000007
// Чай макс 7"), marked while it holds changes not saved.
function setCaption(screen) {
  const d = screen.description;
  let text = d.caption;
  if (d.kind === 'detail') {
    const value = (field) => d.controls.find((c) => c.field === field && c.kind !== 'label')?.value;
    const record = [value('Code'), value('Name')].filter((v) => v !== null && v !== undefined && String(v).trim() !== '');
    if (record.length) text = record.join(' ');
  }
  screen.tab.querySelector('.tab-caption').textContent = text;
  const dirty = d.kind === 'detail' && (d.modified || screen.edits.entries.size > 0 || screen.dirty === true);
  // The mark of unsaved changes is drawn before the caption (not part of its text).
  screen.tab.classList.toggle('modified', dirty);
  screen.tab.title = (text === d.caption ? d.caption : `${d.caption}: ${text}`) + (dirty ? ' (има незаписани промени)' : '');
}

// The person changed something: the tab shows it at once.
function markDirty(screen) {
  screen.dirty = true;
  setCaption(screen);
}

function render(screen) {
  const d = screen.description;
  setCaption(screen);
  for (const g of screen.grids) g.destroy();
  screen.grids = [];
  screen.attributes = [];
  screen.form = null;
  screen.nodeForm = null;
  screen.view.replaceChildren(toolbar(screen));
  screen.view.dataset.kind = d.kind;
  (d.tabs ?? []).forEach((t, i) => screen.view.append(renderTabStrip(t, i, (tab) => clickTab(screen, i, tab))));
  // A changed value is sent; the screen's events may change others, which the form then takes.
  // A choice in a drop-down may change what the form shows (the lists of a type), so the
  // form is read again after it as after a node's control.
  const send = (control, value) => {
    markDirty(screen);
    return track(
      screen.edits
        .track(controlKey(control.name), value, () => connection.post(`/api/screens/${d.id}/values`, { control: control.name, value }))
        .then(() => ((control.group && nodeKeys(d).has(control.group)) || control.kind === 'combo' ? refreshForm(screen) : null))
        .catch(reportError),
    );
  };
  // A selector field's button, once what was typed reached the server; the
  // screen's code may fill other fields too.
  const press = (control) =>
    afterWrites(() =>
      connection
        .post(`/api/screens/${d.id}/press`, { control: control.name })
        .then(() => redraw(screen, `[data-control="${CSS.escape(control.name)}"]`))
        .catch(reportError),
    );
  // A file chosen on the person's computer, once what was typed reached the server.
  const upload = (control, file) =>
    afterWrites(() =>
      connection.upload(
        `/api/screens/${d.id}/upload?control=${encodeURIComponent(control.name)}&name=${encodeURIComponent(file.name)}`,
        file,
      ),
    ).catch(reportError);
  // Controls of a tree's node stand with that node's lists, the others at the top;
  // those of a tab not shown are left out.
  const ofNode = (c) => nodeKeys(d).has(c.group);
  const offTab = hiddenByTab(d);
  if (d.kind === 'detail') {
    const form = document.createElement('form');
    form.className = 'detail';
    form.addEventListener('submit', (e) => e.preventDefault());
    renderForm(form, d, send, (c) => !ofNode(c) && !offTab(c.group), press, upload);
    screen.view.append(form);
    screen.form = form;
    for (const info of d.attributeGrids ?? []) {
      const grid = new AttributeGrid(onShownTabs(info, offTab), attributeActions(screen, info.name));
      screen.attributes.push(grid);
      screen.view.append(grid.element);
    }
  }
  // A form or list with a tree shows it on the left of its grids; a form's
  // grid belongs to the node whose key is its control's group and shows
  // while that node is selected.
  let lists = screen.view;
  const trees = d.trees ?? [];
  if (trees.length) {
    const area = document.createElement('div');
    area.className = 'lists-area';
    const side = document.createElement('div');
    side.className = 'lists-trees';
    for (const t of trees)
      side.append(renderTree(t, (key) => activateNode(screen, t.name, key), (key, data) => dropRows(screen, t.name, key, data)));
    lists = document.createElement('div');
    lists.className = 'lists';
    area.append(side, lists);
    screen.view.append(area);
  }
  const byTree = hiddenByTree(d);
  const hidden = (group) => byTree(group) || offTab(group);
  for (const g of d.grids) {
    // A form's grid under the caption of the control it stands for.
    const declared = d.kind === 'detail' && d.controls.find((c) => c.kind === 'grid' && c.name === g.name);
    if (declared && (hidden(declared.group) || declared.visible === false)) continue;
    if (g.visible === false) {
      // A list the screen hides (the person may not see it) says so instead.
      const note = document.createElement('p');
      note.className = 'empty-pane';
      note.textContent = 'Списъкът не е достъпен: нямате права да го виждате.';
      lists.append(note);
      continue;
    }
    // A form's grouped grid shows the group its form chose (the rows of the
    // chosen bill): the person chooses it there, never by its key.
    if (g.groups && g.groups.length > 1 && d.kind !== 'detail') lists.append(groupFilter(connection, screen, g, reportError));
    if (g.filters && g.filters.length) {
      const bar = quickFilter(connection, screen, g, reportError);
      // ArrowDown from a search field enters the grid.
      bar.addEventListener('keydown', (e) => {
        if (e.key !== 'ArrowDown' || !(e.target instanceof HTMLInputElement)) return;
        const grid = screen.grids.find((x) => x.name === g.name);
        if (!grid) return;
        e.preventDefault();
        grid.focus();
      });
      lists.append(bar);
    }
    if (declared && forPeople(declared.caption, declared.name)) {
      const heading = document.createElement('h3');
      heading.className = 'grid-caption';
      heading.textContent = forPeople(declared.caption, declared.name);
      lists.append(heading);
    }
    const holder = document.createElement('div');
    holder.className = 'grid';
    holder.dataset.grid = g.name;
    lists.append(holder);
    const tools = document.createElement('div');
    tools.className = 'grid-tools';
    const footer = document.createElement('div');
    footer.className = 'footer';
    const note = document.createElement('div');
    note.className = 'empty-note';
    note.setAttribute('role', 'status');
    tools.append(footer, note);
    lists.append(tools);
    const callbacks = {
      onOpen: () => {
        const open = d.commands.find((c) => c.id === 102 && c.enabled);
        if (open) execute(screen, 102);
      },
      onTotal: (total, more) => {
        footer.textContent = recordsText(total, more);
        note.textContent = total === 0 ? emptyText(screen, g) : '';
      },
      // 404: the screen closed while its rows were on their way.
      onError: (e) => e.status !== 404 && reportError(e),
      onWrite: (write) => {
        markDirty(screen);
        return track(write);
      },
      settled: () => Promise.allSettled([...writes]),
      onLayout: (layout) => keepLayout(screen, g.name, layout),
      // A cell taken may have changed other rows, grids and fields of the form.
      onEdited: () => {
        for (const other of screen.grids) other.refresh();
        if (d.kind === 'detail') refreshForm(screen);
      },
      // Files attached change the previews of the form.
      onFiles: () => refreshForm(screen),
    };
    // An editable grid (a detail form's, or a list switched to editing in place).
    if (g.editable) callbacks.onCurrent = (key) => chooseRow(screen, g.name, key);
    const grid = g.editable
      ? new RowsTable(holder, connection, d, g, callbacks)
      : new ListGrid(holder, connection, d, g, callbacks);
    screen.grids.push(grid);
    if (grid instanceof ListGrid && g.layout?.length) tools.append(columnChooser(grid, g.columns));
  }
  // A chosen section of a form's tree that shows nothing says why.
  if (d.kind === 'detail' && trees.length) {
    const keys = nodeKeys(d);
    for (const t of trees) {
      if (!t.selected || !keys.has(t.selected)) continue;
      const [node] = shownNodes({ ...d, trees: [t] });
      const own = d.controls.some((c) => c.group === node && c.visible !== false && c.kind !== 'tree');
      const children = t.nodes.some((n) => n.parent === t.selected);
      if (own || children) continue;
      const note = document.createElement('p');
      note.className = 'empty-pane';
      note.textContent = 'Този раздел още не е наличен в тази програма.';
      lists.append(note);
    }
  }
  if (trees.length) {
    const nodeForm = document.createElement('form');
    nodeForm.className = 'detail node-controls';
    nodeForm.addEventListener('submit', (e) => e.preventDefault());
    renderForm(nodeForm, d, send, (c) => ofNode(c) && !offTab(c.group), press, upload);
    if (nodeForm.childElementCount) {
      lists.append(nodeForm);
      screen.nodeForm = nodeForm;
    }
  }
}

// Why a grid shows no rows: nothing matches the filter, or there is nothing yet.
function emptyText(screen, g) {
  const q = `[data-grid="${CSS.escape(g.name)}"]`;
  const fields = [...screen.view.querySelectorAll(`.quick-filter${q} [name^=filter-]`)];
  const group = screen.view.querySelector('select[name=group]');
  if (fields.some((f) => f.value) || (group && group.selectedIndex > 0))
    return 'Няма записи, които отговарят на филтъра. Изчистете полетата на филтъра (Esc), за да видите всички.';
  if (g.editable) return 'Няма редове. Добавете ред с бутона „Нов ред“.';
  const add = screen.description.commands.find((c) => c.id === 101 && c.enabled);
  return add ? `Няма записи. Добавете нов с „${add.caption.replace(/\.\.\.$/, '')}“ (${add.shortcut || 'Ctrl+N'}).` : 'Няма записи.';
}

// The person's layout of a list's columns, kept on the server a moment after
// the last change.
const layoutTimers = new Map();
function keepLayout(screen, grid, columns) {
  const key = `${screen.description.id}/${grid}`;
  clearTimeout(layoutTimers.get(key));
  layoutTimers.set(
    key,
    setTimeout(() => {
      layoutTimers.delete(key);
      track(connection.post(`/api/screens/${screen.description.id}/layout`, { grid, columns }).catch(reportError));
    }, 250),
  );
}

// The row the person stands on in a form's grid; the form then shows what
// follows it (a preview of the row).
function chooseRow(screen, grid, row) {
  // After the cells typed into the row being left.
  return afterWrites(() =>
    connection
      .post(`/api/screens/${screen.description.id}/current`, { grid, row })
      .then(() => refreshForm(screen))
      .catch(reportError),
  );
}

// A file of the media store, asked by this tab's own session.
setMediaFetch((id, download) =>
  fetch(`/api/media/${encodeURIComponent(id)}${download ? '?download=1' : ''}`, {
    headers: { 'X-Pelta-Session': connection.session },
    credentials: 'same-origin',
  }),
);

// A file a screen wrote for the person: fetched once and saved by the browser.
async function download(file) {
  try {
    const response = await fetch(`/api/downloads/${encodeURIComponent(file.token)}`, {
      headers: { 'X-Pelta-Session': connection.session },
      credentials: 'same-origin',
    });
    if (!response.ok) throw new ApiError(response.status, 'Файлът не може да бъде изтеглен.');
    const url = URL.createObjectURL(await response.blob());
    const a = document.createElement('a');
    a.href = url;
    a.download = file.name;
    a.hidden = true;
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
    status(`Запазен файл ${file.name}`);
  } catch (e) {
    reportError(e);
  }
}

function activate(id) {
  active = id;
  // With no screen open, the start page tells where to begin.
  $('start').hidden = screens.size > 0;
  for (const [sid, s] of screens) {
    const on = sid === id;
    s.tab.classList.toggle('active', on);
    s.tab.setAttribute('aria-selected', String(on));
    const back = on && s.view.hidden && s.drawn;
    s.view.hidden = !on;
    if (back) for (const g of s.grids) g.shown?.();
  }
}

const loading = new Map(); // id -> promise of showScreen, so that a screen is drawn once at a time

// Draws a screen anew; `bringForward` for a screen opened (not one that only changed).
function showScreen(id, bringForward = true) {
  const prior = loading.get(id) ?? Promise.resolve();
  const next = prior.then(() => drawScreen(id, bringForward));
  loading.set(id, next);
  next.finally(() => {
    if (loading.get(id) === next) loading.delete(id);
  });
  return next;
}

async function drawScreen(id, bringForward) {
  let description;
  const asked = tick();
  try {
    description = await connection.get(`/api/screens/${id}`);
  } catch (e) {
    if (e.status !== 404) reportError(e);
    return;
  }
  let screen = screens.get(id);
  // A description asked before the one drawn is older than what is shown.
  if (screen && asked < screen.asked) return;
  if (!screen) {
    const tab = document.createElement('button');
    tab.className = 'tab';
    tab.setAttribute('role', 'tab');
    tab.dataset.screen = String(id);
    const caption = document.createElement('span');
    caption.className = 'tab-caption';
    tab.append(caption);
    tab.addEventListener('click', () => activate(id));
    $('tabs').append(tab);
    const view = document.createElement('section');
    view.className = 'screen';
    view.dataset.screen = String(id);
    $('screens').append(view);
    screen = { description, tab, view, grids: [], attributes: [], form: null, edits: new Edits(), asked: 0 };
    screens.set(id, screen);
  }
  screen.asked = asked;
  overlay(description, screen.edits, asked);
  screen.view.dataset.reads = String(Number(screen.view.dataset.reads ?? 0) + 1); // descriptions taken
  const isNew = !screen.drawn;
  if (!isNew && shapeOf(description) === shapeOf(screen.description)) {
    // Only values changed: the fields take them in place, the grids read their
    // rows again (a list told of a change has it in its rows too: a value a
    // command chose in a dialog).
    updateScreen(screen, description);
    for (const g of screen.grids) g.refresh();
  } else {
    const focus = isNew ? null : focusOf(screen);
    const typing = isNew ? null : typedField(screen);
    const cell = isNew ? null : cellOf(screen);
    screen.description = description;
    screen.dirty = false;
    render(screen);
    if (focus) restoreFocus(screen, focus);
    if (typing) keepTyping(screen, typing);
    const grid = cell ? screen.grids.find((g) => g.name === cell.grid) : null;
    if (grid?.resume) grid.resume({ ...cell, caught: catchTyping(screen) });
  }
  screen.drawn = true;
  if (bringForward || isNew) activate(id);
  else screen.view.hidden = active !== id;
  // A list opens ready for searching.
  if (isNew && description.kind === 'list') screen.view.querySelector('.quick-filter input')?.focus();
}

// Where the person is in a screen, so that a screen drawn anew puts the
// focus (and the caret) back on the same field.
function focusOf(screen) {
  const el = document.activeElement;
  if (!(el instanceof HTMLElement) || !screen.view.contains(el)) return null;
  const q = (name, value) => `[${name}="${CSS.escape(value)}"]`;
  let selector = null;
  const row = el.closest('tr[data-row]');
  const grid = el.closest('.grid[data-grid]');
  const attributes = el.closest('[data-attributes]');
  const rich = el.closest('.rich[data-control]');
  if (rich) selector = q('data-control', rich.dataset.control);
  else if (el.dataset.control) selector = q('data-control', el.dataset.control);
  else if (attributes && el.name) selector = `${q('data-attributes', attributes.dataset.attributes)} ${q('name', el.name)}`;
  else if (grid && row && el.name) selector = `${q('data-grid', grid.dataset.grid)} ${q('data-row', row.dataset.row)} ${q('name', el.name)}`;
  else if (el.dataset.node) selector = q('data-node', el.dataset.node);
  else if (el.dataset.command) selector = q('data-command', el.dataset.command);
  else if (el.name) selector = q('name', el.name);
  if (!selector) return null;
  let range = null;
  try {
    if (typeof el.selectionStart === 'number') range = [el.selectionStart, el.selectionEnd];
  } catch {
    range = null; // fields without a caret
  }
  return { selector, range };
}

// The cell of a form's grid the person is in, with the text typed there and
// not sent yet: the grid drawn anew reads its rows before it can take them.
function cellOf(screen) {
  const el = document.activeElement;
  if (!(el instanceof HTMLInputElement || el instanceof HTMLSelectElement) || !screen.view.contains(el) || !el.name) return null;
  const row = el.closest('tr[data-row]');
  const grid = el.closest('.grid[data-grid]');
  if (!row || !grid) return null;
  const typed = el instanceof HTMLInputElement && el.type !== 'checkbox' && el.value !== el.dataset.held ? el.value : undefined;
  return { grid: grid.dataset.grid, row: row.dataset.row, column: el.name, typed, from: el };
}

function restoreFocus(screen, focus) {
  const el = screen.view.querySelector(focus.selector);
  if (!(el instanceof HTMLElement)) return;
  el.focus();
  if (focus.range) {
    try {
      el.setSelectionRange(...focus.range);
    } catch {
      // fields without a caret
    }
  }
}

// The field of the screen the person is typing in, when its text is no
// longer what the server held (not sent yet: a field sends when it is left).
function typedField(screen) {
  const el = document.activeElement;
  const rich = el instanceof HTMLElement ? el.closest('.rich[data-control]') : null;
  if (rich && screen.view.contains(rich)) {
    const value = rich.typed();
    return value === null ? null : { name: rich.dataset.control, value };
  }
  if (!(el instanceof HTMLElement) || !screen.view.contains(el) || !el.dataset.control) return null;
  if (!(el instanceof HTMLInputElement || el instanceof HTMLTextAreaElement) || el.type === 'checkbox') return null;
  const control = screen.description.controls.find((c) => c.name === el.dataset.control);
  return control && el.value !== (el.dataset.shown ?? '') && el.value !== el.dataset.raw ? { name: control.name, value: el.value } : null;
}

// Between a form drawn anew and its rows, the cell the person was typing in
// is not there yet: what is typed meanwhile goes into a field out of sight,
// and the cell takes it when it is back. take() hands the text over (once).
function catchTyping(screen) {
  const catcher = document.createElement('input');
  catcher.className = 'typing-catcher';
  catcher.tabIndex = -1;
  catcher.setAttribute('aria-hidden', 'true');
  screen.view.append(catcher);
  catcher.focus();
  let done = false;
  const take = () => {
    if (done) return '';
    done = true;
    clearTimeout(timer);
    const text = catcher.value;
    catcher.remove();
    return text;
  };
  // Rows that never come back (the row gone) leave nothing behind.
  const timer = setTimeout(take, 10000);
  return { take };
}

// A redraw keeps what the person was typing: the new field takes it, keeps
// the focus, and the text is sent as leaving the field would send it.
function keepTyping(screen, typing) {
  const el = screen.view.querySelector(`[data-control="${CSS.escape(typing.name)}"]`);
  const control = screen.description.controls.find((c) => c.name === typing.name);
  if (!el || !control || control.readOnly || !('value' in el)) return;
  el.value = typing.value;
  el.focus();
  const value = valueOf(el, control);
  if (value === undefined) return; // not a value yet: sent when the field is left
  track(
    screen.edits
      .track(controlKey(control.name), value, () =>
        connection.post(`/api/screens/${screen.description.id}/values`, { control: control.name, value }),
      )
      .catch(reportError),
  );
}

function removeScreen(id) {
  const s = screens.get(id);
  if (!s) return;
  for (const g of s.grids) g.destroy();
  s.tab.remove();
  s.view.remove();
  screens.delete(id);
  if (active === id) activate(screens.size ? [...screens.keys()].at(-1) : null);
}

async function closeScreen(id) {
  try {
    const reply = await connection.del(`/api/screens/${id}`);
    if (reply.closed) removeScreen(id);
  } catch (e) {
    reportError(e);
  }
}

async function openList(entry) {
  try {
    const d = await connection.post('/api/lists', { id: entry.id });
    if (!screens.has(d.id) && !loading.has(d.id)) await showScreen(d.id);
    else activate(d.id);
  } catch (e) {
    reportError(e);
  }
}

// ---- start ---------------------------------------------------------------------

async function loadNavigation() {
  const { lists } = await connection.get('/api/navigation');
  const ul = $('lists');
  ul.replaceChildren();
  const start = $('start-lists');
  start.replaceChildren();
  for (const entry of lists.filter((e) => e.available)) {
    const li = document.createElement('li');
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = entry.caption;
    b.dataset.list = entry.id;
    b.addEventListener('click', () => openList(entry));
    li.append(b);
    start.append(li);
  }
  for (const entry of lists) {
    const li = document.createElement('li');
    // A screen not available yet shows its caption, disabled: no link, no Tab stop.
    const a = document.createElement(entry.available ? 'a' : 'span');
    a.textContent = entry.caption;
    a.dataset.list = entry.id;
    if (entry.available) {
      a.href = '#';
      a.addEventListener('click', (e) => {
        e.preventDefault();
        openList(entry);
      });
    } else {
      a.classList.add('unavailable');
      a.setAttribute('aria-disabled', 'true');
      a.title = 'Екранът още не е наличен';
    }
    li.append(a);
    ul.append(li);
  }
}

function listen() {
  connection.listen({
    dialog: (d) => dialogs.show(d),
    'dialog-closed': (d) => dialogs.closed(d.id),
    modal: (e) => dialogs.modalForm.changed(e.screen),
    download: (f) => download(f),
    screen: (e) => {
      if (e.change === 'closed') removeScreen(e.screen);
      else if (e.change === 'opened' && (screens.has(e.screen) || loading.has(e.screen))) activate(e.screen);
      else showScreen(e.screen, e.change === 'opened');
    },
    refresh: (e) => {
      const s = screens.get(e.screen);
      for (const g of s ? s.grids : []) if (!e.grid || g.name === e.grid) g.refresh();
      dialogs.selector.refreshed(e.screen);
    },
    // The last status of a modal form that ended (a label sent to the
    // printer), kept until the next one.
    status: (e) => status(e.text),
    closed: () => {
      status('Сесията е приключила');
      connection.events.close();
    },
    error: () => status(connection.events.readyState === 2 ? 'Няма връзка' : 'Свързване...'),
  });
  connection.events.onopen = () => status('');
}

async function start(user, password) {
  await connection.start(user, password);
  connection.closeOnExit();
  listen();
  await loadNavigation();
  document.body.dataset.ready = 'true';
}

async function main() {
  const info = await connection.request('GET', '/api/info', undefined, false);
  document.title = 'Pelta';
  if (!info.login) {
    await start();
    return;
  }
  const login = $('login');
  login.hidden = false;
  $('login-form').addEventListener('submit', async (e) => {
    e.preventDefault();
    try {
      const data = new FormData(e.target);
      await start(data.get('user'), data.get('password'));
      login.hidden = true;
    } catch (err) {
      $('login-error').textContent = err.status === 401 ? 'Грешно име или парола' : err.message;
    }
  });
}

main().catch(reportError);
