// A form's tab strip: one button per tab, the shown one marked. A click, the
// arrows, Home and End on the strip, and Ctrl+PgUp/Ctrl+PgDn anywhere in the
// form choose a tab; the form may refuse to leave the one it shows.

// Draws strip number `index` of `info` ({captions, current}); `choose(tab)`
// asks the server to show the tab.
export function renderTabStrip(info, index, choose) {
  const strip = document.createElement('div');
  strip.className = 'form-tabs';
  strip.setAttribute('role', 'tablist');
  strip.dataset.strip = String(index);
  info.captions.forEach((caption, tab) => {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'form-tab';
    button.setAttribute('role', 'tab');
    button.dataset.tab = String(tab);
    button.textContent = caption;
    const shown = tab === info.current;
    button.setAttribute('aria-selected', String(shown));
    // One stop on the strip for Tab: the shown tab; the arrows move along it.
    button.tabIndex = shown ? 0 : -1;
    button.addEventListener('click', () => {
      if (tab !== info.current) choose(tab);
    });
    strip.append(button);
  });
  strip.addEventListener('keydown', (e) => {
    if (e.ctrlKey || e.altKey || e.metaKey) return;
    const last = info.captions.length - 1;
    const target = { ArrowLeft: info.current - 1, ArrowRight: info.current + 1, Home: 0, End: last }[e.key];
    if (target === undefined) return;
    e.preventDefault();
    if (target >= 0 && target <= last && target !== info.current) choose(target);
  });
  return strip;
}

// Ctrl+PgUp/Ctrl+PgDn: the tab before or after the shown one of the form's
// first strip; null when the key is not one of them or there is no such tab.
export function tabByKey(e, strips) {
  if (!e.ctrlKey || e.altKey || e.shiftKey || e.metaKey) return null;
  const step = { PageUp: -1, PageDown: 1 }[e.key];
  const info = strips?.[0];
  if (!step || !info) return null;
  const target = info.current + step;
  return target >= 0 && target < info.captions.length ? { strip: 0, tab: target } : null;
}

// Whether a control or grid of `group` stands on a tab not shown: a form
// groups them by the caption of their tab.
export function hiddenByTab(screen) {
  const off = new Set();
  const on = new Set();
  for (const t of screen.tabs ?? []) t.captions.forEach((c, i) => (i === t.current ? on : off).add(c));
  return (group) => Boolean(group) && off.has(group) && !on.has(group);
}

// An attribute grid without the groups named as tabs not shown: a form whose
// tab strip names its attribute groups shows one group a tab.
export function onShownTabs(info, offTab) {
  const off = new Set((info.groups ?? []).filter((g) => offTab(g.caption)).map((g) => g.number));
  if (!off.size) return info;
  return { ...info, groups: info.groups.filter((g) => !off.has(g.number)), rows: info.rows.filter((r) => !off.has(r.group)) };
}
