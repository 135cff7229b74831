// What narrows a list: the groups of a grouped grid and the fields of its
// quick filter, the list's hint beside them. A text field is applied with
// Enter or when it is left; a field that takes a value from a list is a
// drop-down headed by "(Всички)", applied when chosen. Escape clears a field
// and its filter together. The server filters; the grid then reads its rows.

import { filterKey } from './edits.js';

// The groups of a grouped list ("(Всички)" first).
export function groupFilter(connection, screen, g, onError) {
  const label = document.createElement('label');
  label.className = 'group-filter';
  const column = g.columns.find((c) => c.key === g.groupColumn);
  label.append(`${column ? column.caption : 'Група'}: `);
  const select = document.createElement('select');
  select.name = 'group';
  for (const value of g.groups) select.append(new Option(value, value));
  select.value = g.group;
  select.addEventListener('change', async () => {
    try {
      await connection.post(`/api/screens/${screen.description.id}/group`, { grid: g.name, value: select.value });
      for (const grid of screen.grids) if (grid.name === g.name) grid.refresh();
    } catch (e) {
      onError(e);
    }
  });
  label.append(select);
  return label;
}

// The grid's quick filter: a field per filter and the list's hint.
export function quickFilter(connection, screen, g, onError) {
  const bar = document.createElement('div');
  bar.className = 'quick-filter';
  bar.dataset.grid = g.name;
  for (const [i, f] of g.filters.entries()) {
    const label = document.createElement('label');
    const caption = document.createElement('span');
    caption.className = 'caption';
    caption.textContent = f.caption;
    let input;
    if (f.options) {
      input = document.createElement('select');
      input.append(new Option(f.allEntry || '(Всички)', ''));
      for (const o of f.options) input.append(new Option(o.text, o.key));
      input.value = f.options.some((o) => o.key === f.text) ? f.text : '';
    } else {
      input = document.createElement('input');
      input.type = 'search';
      input.value = f.text;
      input.autocomplete = 'off';
      if (i === 0 && g.filterHint) input.title = g.filterHint; // also shown beside the fields
    }
    input.name = `filter-${f.id}`;
    input.setAttribute('aria-label', f.caption);
    let applied = input.value;
    const apply = async () => {
      const text = input.value;
      if (text === applied) return;
      applied = text;
      try {
        // A description read before the filter was taken still shows the text.
        const post = () => connection.post(`/api/screens/${screen.description.id}/filter`, { grid: g.name, field: f.id, text });
        await (screen.edits ? screen.edits.track(filterKey(g.name, f.id), text, post) : post());
        for (const grid of screen.grids) if (grid.name === g.name) grid.refresh();
      } catch (e) {
        onError(e);
      }
    };
    input.addEventListener('keydown', (e) => {
      if (e.key === 'Enter') {
        e.preventDefault();
        apply();
      } else if (e.key === 'Escape' && input.value !== '') {
        // Clears the field and its filter at once; a second Escape goes on.
        e.preventDefault();
        e.stopPropagation();
        input.value = '';
        apply();
      }
    });
    input.addEventListener('change', apply);
    label.append(caption, input);
    bar.append(label);
  }
  if (g.filterHint) {
    const hint = document.createElement('small');
    hint.className = 'hint';
    hint.textContent = g.filterHint;
    bar.append(hint);
  }
  return bar;
}
