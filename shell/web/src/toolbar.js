// A screen's toolbar: the commands a person uses most as buttons with their
// shortcuts, the rest under "Още", each with its full caption and tooltip.
// A command whose caption repeats another's shows its tooltip's words
// instead; a command with nothing to show is left out.

// What stays on the bar: new, open, save, delete, refresh, copy.
const MAIN = new Set([101, 102, 201, 118, 205, 207, 318]);

// "Нов продукт (Ctrl+N)" -> "Нов продукт".
const withoutShortcut = (text) => text.replace(/\s*\([^)]*\)\s*$/, '').trim();

// The commands as the toolbar shows them: unique captions, in order.
export function toolbarCommands(commands) {
  const out = [];
  const seen = new Set();
  for (const c of commands) {
    let caption = (c.caption || withoutShortcut(c.tooltip || '')).trim();
    if (!caption) continue;
    if (seen.has(caption)) caption = withoutShortcut(c.tooltip || '');
    if (!caption || seen.has(caption)) continue;
    seen.add(caption);
    out.push({ ...c, caption });
  }
  return out;
}

function commandButton(c, run) {
  const b = document.createElement('button');
  b.type = 'button';
  b.textContent = c.caption;
  const tip = c.tooltip && withoutShortcut(c.tooltip) !== c.caption.replace(/\.\.\.$/, '') ? c.tooltip : c.caption;
  b.title = c.shortcut && !tip.includes(c.shortcut) ? `${tip} (${c.shortcut})` : tip;
  b.disabled = !c.enabled;
  b.dataset.command = String(c.id);
  if (c.shortcut) {
    b.setAttribute('aria-keyshortcuts', c.shortcut.replace('Del', 'Delete'));
    const k = document.createElement('kbd');
    k.textContent = c.shortcut;
    b.append(' ', k);
  }
  b.addEventListener('click', () => run(c.id));
  return b;
}

// `actions`: save() for a detail form, execute(id), close().
export function toolbar(description, actions) {
  const bar = document.createElement('div');
  bar.className = 'toolbar';
  bar.setAttribute('role', 'toolbar');
  bar.setAttribute('aria-label', 'Команди');
  const d = description;
  // A detail form saves unless it took its save command away (a report's
  // filter form only shows and prints).
  if (d.kind === 'detail' && d.commands.some((c) => c.id === 201)) {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = 'Запис';
    b.title = 'Запис (Ctrl+S)';
    b.dataset.command = 'save';
    b.setAttribute('aria-keyshortcuts', 'Control+S');
    const k = document.createElement('kbd');
    k.textContent = 'Ctrl+S';
    b.append(' ', k);
    b.addEventListener('click', () => actions.save());
    bar.append(b);
  }
  const commands = toolbarCommands(d.commands.filter((c) => !(d.kind === 'detail' && c.id === 201)));
  // A short toolbar shows every command; a long one keeps the rarer under "Още".
  const few = commands.length <= 8;
  const more = [];
  for (const c of commands) {
    if (few || MAIN.has(c.id) || c.shortcut) bar.append(commandButton(c, actions.execute));
    else more.push(c);
  }
  if (more.length) bar.append(moreMenu(more, actions.execute));
  const close = document.createElement('button');
  close.type = 'button';
  close.className = 'close';
  close.textContent = '✕';
  close.title = 'Затваряне (Esc)';
  close.setAttribute('aria-label', 'Затваряне');
  close.addEventListener('click', () => actions.close());
  bar.append(close);
  return bar;
}

// "Още": the rarer commands in a menu; arrows move in it, Escape closes it.
function moreMenu(commands, run) {
  const wrap = document.createElement('div');
  wrap.className = 'more';
  const button = document.createElement('button');
  button.type = 'button';
  button.textContent = 'Още ▾';
  button.title = 'Още команди (Alt+M)';
  button.dataset.action = 'more';
  button.setAttribute('aria-haspopup', 'menu');
  button.setAttribute('aria-expanded', 'false');
  const menu = document.createElement('div');
  menu.className = 'more-menu';
  menu.setAttribute('role', 'menu');
  menu.hidden = true;
  for (const c of commands) {
    const item = commandButton(c, (id) => {
      toggle(false);
      run(id);
    });
    item.setAttribute('role', 'menuitem');
    menu.append(item);
  }
  const items = () => [...menu.querySelectorAll('button:not(:disabled)')];
  const toggle = (open) => {
    menu.hidden = !open;
    button.setAttribute('aria-expanded', String(open));
    if (open) items()[0]?.focus();
  };
  button.addEventListener('click', () => toggle(menu.hidden));
  menu.addEventListener('keydown', (e) => {
    const list = items();
    const at = list.indexOf(document.activeElement);
    if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      e.preventDefault();
      const next = (at + (e.key === 'ArrowDown' ? 1 : -1) + list.length) % list.length;
      list[next]?.focus();
    } else if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      toggle(false);
      button.focus();
    }
  });
  wrap.addEventListener('focusout', (e) => {
    if (!wrap.contains(e.relatedTarget)) menu.hidden = true;
  });
  wrap.append(button, menu);
  wrap.open = () => toggle(true);
  return wrap;
}
