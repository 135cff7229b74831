// The column chooser of a list: every column a person may show, each with a
// check box, in the grid's order, moved up and down with its buttons (or
// Alt+↑/↓). The grid follows each change at once and the layout is kept for
// the person on the server, as are columns dragged or resized in the grid.
import { forPeople as peopleCaption } from './captions.js';
import { forPeople } from './grid.js';

export function columnChooser(grid, columns) {
  const wrap = document.createElement('div');
  wrap.className = 'column-chooser';
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'columns-button';
  button.textContent = 'Колони…';
  button.title = 'Избор, ред и ширина на колоните (Alt+K)';
  button.setAttribute('aria-haspopup', 'true');
  button.setAttribute('aria-expanded', 'false');
  button.dataset.action = 'columns';
  const panel = document.createElement('div');
  panel.className = 'column-panel';
  panel.hidden = true;
  panel.setAttribute('role', 'dialog');
  panel.setAttribute('aria-label', 'Колони');
  const captions = new Map(columns.filter(forPeople).map((c) => [c.key, peopleCaption(c.caption, c.key)]));

  const draw = (focusKey, focusWhat) => {
    const layout = grid.layout().filter((l) => captions.has(l.key));
    const list = document.createElement('ul');
    for (const [i, l] of layout.entries()) {
      const li = document.createElement('li');
      li.dataset.column = l.key;
      const label = document.createElement('label');
      const box = document.createElement('input');
      box.type = 'checkbox';
      box.checked = l.shown;
      box.name = l.key;
      box.addEventListener('change', () => {
        l.shown = box.checked;
        grid.applyLayout(layout);
      });
      label.append(box, ` ${captions.get(l.key)}`);
      const move = (by, text, title) => {
        const b = document.createElement('button');
        b.type = 'button';
        b.textContent = text;
        b.title = title;
        b.dataset.move = String(by);
        b.disabled = i + by < 0 || i + by >= layout.length;
        b.addEventListener('click', () => moveBy(layout, i, by));
        return b;
      };
      box.addEventListener('keydown', (e) => {
        if (!e.altKey || (e.key !== 'ArrowUp' && e.key !== 'ArrowDown')) return;
        e.preventDefault();
        moveBy(layout, i, e.key === 'ArrowUp' ? -1 : 1);
      });
      li.append(label, move(-1, '↑', 'По-нагоре (Alt+↑)'), move(1, '↓', 'По-надолу (Alt+↓)'));
      list.append(li);
    }
    const close = document.createElement('button');
    close.type = 'button';
    close.textContent = 'Затваряне';
    close.addEventListener('click', () => toggle(false));
    panel.replaceChildren(list, close);
    if (focusKey) panel.querySelector(`li[data-column="${CSS.escape(focusKey)}"] ${focusWhat}`)?.focus();
  };
  const moveBy = (layout, i, by) => {
    const j = i + by;
    if (j < 0 || j >= layout.length) return;
    [layout[i], layout[j]] = [layout[j], layout[i]];
    // Hidden columns the person does not see keep their places after the shown ones.
    grid.applyLayout(layout);
    draw(layout[j].key, 'input');
  };
  const toggle = (open) => {
    panel.hidden = !open;
    button.setAttribute('aria-expanded', String(open));
    if (open) {
      draw();
      panel.querySelector('input')?.focus();
    } else button.focus();
  };
  button.addEventListener('click', () => toggle(panel.hidden));
  panel.addEventListener('keydown', (e) => {
    if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      toggle(false);
    }
  });
  wrap.append(button, panel);
  wrap.open = () => toggle(true);
  return wrap;
}
