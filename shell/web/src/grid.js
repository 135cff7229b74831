// A list's grid: ag-grid's infinite row model asks the server for the block of
// rows in view, in the order of the clicked column headers. Only visible rows
// (and a small look-ahead) travel, so a million rows scroll like a hundred.
import { AllCommunityModule, ModuleRegistry, createGrid } from 'ag-grid-community';
import { formatDate, formatNumber, isDate, parseFormat } from './format.js';
import { forPeople as peopleCaption } from './captions.js';
import { icon } from './icons.js';
import { tick } from './edits.js';

ModuleRegistry.registerModules([AllCommunityModule]);

const BLOCK = 100;

// Dates as dd.mm.yyyy, numbers in their declared format the Bulgarian way,
// check marks as ✔, combo keys as the text offered.
function cellFormatter(column) {
  const options = new Map((column.options ?? []).map((o) => [o.key, o.text]));
  const numeric = parseFormat(column.format) !== null;
  return (p) => {
    const v = p.value;
    if (v === null || v === undefined) return '';
    if (v === true) return '✔';
    if (v === false) return '';
    if (options.has(v)) return options.get(v);
    if (numeric || typeof v === 'number') return formatNumber(v, column.format);
    if (isDate(v)) return formatDate(v);
    return String(v);
  };
}

// An icon column's value names its picture ("contragent", "employee").
function iconRenderer(p) {
  const name = typeof p.value === 'string' ? p.value : '';
  const picture = icon(name);
  if (picture) return picture;
  const span = document.createElement('span');
  return span;
}

// A column shown to people has a caption of its own; a column captioned with
// its key (or not at all) is the screen's own and never shown.
export function forPeople(column) {
  return Boolean(peopleCaption(column.caption, column.key)) && column.caption !== column.key && column.caption !== column.field;
}

const WIDEST = 320; // px a column takes at most when fitted to its texts

export class ListGrid {
  // `screen` is the screen description; `grid` one of its grids.
  constructor(element, connection, screen, grid, callbacks = {}) {
    this.connection = connection;
    this.screenId = screen.id;
    this.name = grid.name;
    this.total = grid.rowCount;
    this.callbacks = callbacks;
    this.element = element;
    this.columns = grid.columns;
    // A list chosen in keeps ticks of its own in a check column: a click on
    // the box, Space or Insert ticks the row or unticks it.
    this.tickColumn = grid.editable ? grid.columns.findIndex((c) => c.editor === 'check') : -1;
    this.counted = 0; // when the count shown was asked for
    this.ticks = new Set(); // ticks on their way to the server
    // The columns in the order of the grid's layout, each shown or not, with its width.
    const layout = new Map((grid.layout ?? []).map((l, i) => [l.key, { ...l, order: i }]));
    this.fixedWidths = grid.columns
      .filter((c, i) => c.key === 'Icon' || i === this.tickColumn || (layout.get(c.key)?.width ?? c.width) > 0)
      .map((c) => c.key);
    const columns = grid.columns.map((c, i) => {
      const l = layout.get(c.key);
      const width = l?.width > 0 ? l.width : c.width > 0 ? c.width : undefined;
      const numeric = parseFormat(c.format) !== null || c.editor === 'number';
      const isIcon = c.key === 'Icon';
      if (i === this.tickColumn)
        return {
          colId: c.key,
          headerName: peopleCaption(c.caption, c.key),
          hide: false,
          width: 76,
          sortable: false,
          valueGetter: (p) => (p.data ? p.data.cells[i] : undefined),
          cellRenderer: (p) => this.tickBox(p, c),
          order: -1,
        };
      return {
        colId: c.key,
        headerName: isIcon ? '' : peopleCaption(c.caption, c.key),
        headerTooltip: peopleCaption(c.caption, c.key),
        // A grid with a layout shows what it lays out; the rest is not for people.
        hide: !forPeople(c) || !(l ? l.shown : layout.size === 0 && c.visible),
        width: isIcon ? 40 : width,
        minWidth: isIcon ? 36 : 48,
        sortable: !isIcon,
        valueGetter: (p) => (p.data ? p.data.cells[i] : undefined),
        valueFormatter: cellFormatter(c),
        cellRenderer: isIcon ? iconRenderer : undefined,
        cellClass: (p) => (numeric || typeof p.value === 'number' ? 'number' : undefined),
        headerClass: numeric ? 'number' : undefined,
        type: numeric ? 'rightAligned' : undefined,
        order: l ? l.order : 1000 + i,
      };
    });
    columns.sort((x, y) => x.order - y.order);
    for (const c of columns) delete c.order;
    this.api = createGrid(element, {
      columnDefs: columns,
      rowModelType: 'infinite',
      cacheBlockSize: BLOCK,
      maxBlocksInCache: 50,
      infiniteInitialRowCount: Math.min(this.total, BLOCK),
      rowBuffer: 10,
      getRowId: (p) => p.data.key,
      // A selector marks the row the screen stood on when it was shown: the value held.
      rowClassRules: { held: (p) => !!this.held && p.data?.key === this.held },
      rowSelection: { mode: 'multiRow', checkboxes: false, headerCheckbox: false, enableClickSelection: true },
      datasource: { getRows: (params) => this.load(params) },
      onRowDoubleClicked: () => this.callbacks.onOpen?.(),
      // Enter opens the row the person stands on.
      onCellKeyDown: (e) => {
        const key = e.event?.key;
        if (this.tickColumn >= 0 && e.data && ((key === ' ' && !e.event.shiftKey && !e.event.ctrlKey && !e.event.altKey) || key === 'Insert')) {
          e.event.preventDefault();
          this.remember(e.rowIndex);
          this.tick(e.data.key, e.data.cells[this.tickColumn] !== true);
          return;
        }
        if (key !== 'Enter' || e.event.ctrlKey || e.event.altKey) return;
        e.event.preventDefault();
        this.remember(e.rowIndex);
        this.callbacks.onOpen?.();
      },
      // The current row stays current while the focus is on a toolbar button.
      onCellFocused: (e) => this.remember(e.rowIndex),
      onRowClicked: (e) => this.remember(e.rowIndex),
      // Once the first rows arrived, columns take the width of their texts;
      // the rows fill the grid when that leaves room, else scroll sideways.
      onFirstDataRendered: () => this.fit(),
      overlayNoRowsTemplate: `<span>${callbacks.emptyText ?? 'Няма записи'}</span>`,
      // A column moved or resized by the person is kept in the grid's layout.
      onColumnMoved: (e) => e.finished && e.source === 'uiColumnMoved' && this.layoutChanged(),
      onColumnResized: (e) => {
        if (!e.finished || e.source !== 'uiColumnResized') return;
        // A column the person sized keeps its width.
        for (const c of e.columns ?? []) if (!this.fixedWidths.includes(c.getColId())) this.fixedWidths.push(c.getColId());
        this.layoutChanged();
      },
    });
  }

  async load(params) {
    const sort = params.sortModel.map((s) => `${s.colId}:${s.sort}`).join(',');
    const count = params.endRow - params.startRow;
    const query = new URLSearchParams({ grid: this.name, offset: params.startRow, count });
    if (sort) query.set('sort', sort);
    const asked = tick();
    try {
      const page = await this.connection.get(`/api/screens/${this.screenId}/rows?${query}`);
      if (this.callbacks.markHeld && this.held === undefined) this.held = page.current ?? '';
      // The grid drops the rows of a block asked before it was refreshed; the
      // count of an answer older than the one shown is dropped as well (the
      // whole list's count arriving after the filtered one's).
      params.successCallback(page.rows, page.total);
      if (asked < this.counted) return;
      this.counted = asked;
      this.total = page.total;
      this.callbacks.onTotal?.(page.total, page.more === true);
    } catch (e) {
      params.failCallback();
      this.callbacks.onError?.(e);
    }
  }

  // A row's tick: a box the person clicks.
  tickBox(p, column) {
    const box = document.createElement('input');
    box.type = 'checkbox';
    box.tabIndex = -1;
    box.checked = p.value === true;
    const name = p.data?.cells.find((v, i) => i !== this.tickColumn && typeof v === 'string' && v);
    box.setAttribute('aria-label', name ? `${peopleCaption(column.caption, column.key)}: ${name}` : peopleCaption(column.caption, column.key));
    box.addEventListener('click', (e) => {
      e.stopPropagation();
      if (p.data) this.tick(p.data.key, box.checked);
    });
    return box;
  }

  // The server keeps the tick; the rows are read again to show it.
  async tick(row, value) {
    const column = this.columns[this.tickColumn].key;
    const write = this.connection.post(`/api/screens/${this.screenId}/cells`, { grid: this.name, row, column, value });
    this.ticks.add(write);
    try {
      await write;
    } catch (e) {
      this.callbacks.onError?.(e);
    } finally {
      this.ticks.delete(write);
    }
    this.api.refreshInfiniteCache();
  }

  // Resolves once the ticks given so far reached the server.
  async settled() {
    await Promise.allSettled([...this.ticks]);
  }

  fit() {
    const fixed = new Set(this.fixedWidths);
    const columns = this.api.getAllDisplayedColumns().filter((c) => !fixed.has(c.getColId()));
    if (!columns.length) return;
    this.api.autoSizeColumns(columns);
    const wide = columns.filter((c) => c.getActualWidth() > WIDEST);
    if (wide.length) this.api.setColumnWidths(wide.map((c) => ({ key: c, newWidth: WIDEST })));
    const total = this.api.getAllDisplayedColumns().reduce((sum, c) => sum + c.getActualWidth(), 0);
    if (total < this.element.clientWidth - 20) this.api.sizeColumnsToFit();
  }

  // The columns as the person arranged them: in order, shown or not, widths.
  layout() {
    const people = new Set(this.columns.filter(forPeople).map((c) => c.key));
    return this.api
      .getColumnState()
      .filter((c) => people.has(c.colId))
      .map((c) => ({ key: c.colId, shown: !c.hide, width: this.fixedWidths.includes(c.colId) ? Math.round(c.width ?? 0) : 0 }));
  }

  // Shows or hides and orders the columns as `layout` says (see layout()).
  applyLayout(layout) {
    this.api.applyColumnState({
      state: layout.map((l) => ({ colId: l.key, hide: !l.shown, width: l.width > 0 ? l.width : undefined })),
      applyOrder: true,
    });
    this.layoutChanged();
  }

  layoutChanged() {
    this.callbacks.onLayout?.(this.layout());
  }

  remember(rowIndex) {
    if (rowIndex === null || rowIndex === undefined) return;
    const node = this.api.getDisplayedRowAtIndex(rowIndex);
    if (node && node.data) this.current = node.data.key;
    this.callbacks.onCurrent?.(this.current);
  }

  // The key of the current row (the framework's current row); '' when none.
  currentKey() {
    const cell = this.api.getFocusedCell();
    if (cell) this.remember(cell.rowIndex);
    return this.current ?? '';
  }

  selectedKeys() {
    return this.api.getSelectedRows().map((r) => r.key);
  }

  // The tab of the list is shown again: rows read while it was hidden had no
  // room to be drawn in, and are read again when none stands on screen.
  shown() {
    if (this.total > 0 && this.api.getRenderedNodes().length === 0) this.api.refreshInfiniteCache();
  }

  refresh() {
    this.current = undefined;
    this.api.deselectAll();
    this.api.refreshInfiniteCache();
  }

  focus() {
    const cell = this.api.getFocusedCell();
    const first = this.api.getAllDisplayedColumns()[0];
    if (!first) return;
    const row = cell ? cell.rowIndex : 0;
    this.api.ensureIndexVisible(row);
    this.api.setFocusedCell(row, cell ? cell.column : first);
    this.remember(row);
  }

  destroy() {
    this.api.destroy();
  }
}
