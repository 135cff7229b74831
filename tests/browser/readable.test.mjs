// Nothing raw reaches a person, whatever the browser's language (here
// English): Bulgarian captions in the navigation and the lists, icons drawn
// in the icon column and in dialogs, numbers in their formats the Bulgarian
// way, right-aligned, and dates as dd.mm.yyyy in the lists and the editors.
import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { answerDialog, endShot, openList, shotDir, startPelta, valueOnceDrawn } from './fixture.mjs';

// A program's identifier rather than words: "PriceList", "MediaFileCode", "contragent".
const IDENTIFIER = /^[A-Za-z_][A-Za-z0-9_]*$/;
const NBSP = '\u00a0';

describe('what a person reads', () => {
  let pelta, page;
  before(async () => {
    pelta = await startPelta('pelta-readable-', { locale: 'en-US' });
    page = pelta.page;
  });
  after(async () => pelta?.stop());
  afterEach((t) => endShot(page, t));

  const form = () => page.locator('section.screen[data-kind=detail]:not([hidden])');
  const texts = async (locator) => (await locator.allTextContents()).map((t) => t.trim()).filter(Boolean);

  test('the navigation names every screen in Bulgarian; those not available are disabled', async () => {
    const names = await texts(page.locator('#lists li'));
    assert.equal(names.length, 24);
    for (const n of names) assert.match(n, /^[\u0400-\u04FF /]+$/, n);
    assert.equal(await page.locator('#lists a').count(), 17);
    const disabled = page.locator('#lists [aria-disabled=true]');
    assert.equal(await disabled.count(), 7);
    // Not a Tab stop: Tab from the last list goes past them.
    assert.equal(await disabled.evaluateAll((els) => els.filter((e) => e.tabIndex >= 0).length), 0);
  });

  test('the partners\' icon column draws icons, and no caption is an identifier', async () => {
    const list = await openList(page, 'PeltaNom15.ctxContragents', 40);
    const icons = list.locator('.ag-cell[col-id="Icon"]');
    await icons.first().locator('svg').waitFor();
    const shown = await texts(icons);
    assert.deepEqual(shown.filter((t) => /contragent|employee|inactive/.test(t)), []);
    const kinds = await list.locator('.ag-cell[col-id="Icon"] svg').evaluateAll((els) => els.map((e) => e.dataset.icon));
    assert.ok(kinds.includes('contragent'), kinds.join());
    assert.ok(kinds.every((k) => ['contragent', 'employee', 'inactive'].includes(k)), kinds.join());
    for (const h of await texts(list.locator('.ag-header-cell-text'))) assert.doesNotMatch(h, IDENTIFIER, h);
    // Every column the chooser offers has a caption for people.
    await list.locator('button[data-action=columns]').click();
    const offered = await texts(list.locator('.column-panel li label'));
    assert.ok(offered.length > 20, String(offered.length));
    for (const c of offered) assert.doesNotMatch(c, IDENTIFIER, c);
    await page.keyboard.press('Escape');
    await page.screenshot({ path: path.join(shotDir, 'readable-partners.png') });
  });

  test('the items list writes numbers in their formats, right-aligned', async () => {
    const list = await openList(page, 'PeltaNom15.ctxItems', 40);
    const search = list.locator('.quick-filter input[name=filter-802]');
    await search.fill('/0000001');
    await search.press('Enter');
    await list.locator('.footer', { hasText: /Записи: 1$/ }).waitFor();
    const cell = (column) => list.locator(`.ag-row[row-index="0"] .ag-cell[col-id="${column}"]`);
    await cell('Code').filter({ hasText: '0000001' }).waitFor();
    // The demo's first item: 314 in stock, 2 of them reserved, so 312 available ("#,##0.000#####"), priced 100.15 and 120.18 with VAT.
    assert.equal((await cell('StoreAvailable').textContent()).trim(), '312,000');
    assert.equal((await cell('BasePrice').textContent()).trim(), '100,15');
    assert.equal((await cell('BasePriceWithVat').textContent()).trim(), '120,18');
    assert.equal(await cell('BasePrice').evaluate((el) => getComputedStyle(el).textAlign), 'right');
    assert.match(await cell('Name').evaluate((el) => getComputedStyle(el).textAlign), /^(left|start)$/);
    await search.fill('');
    await search.press('Enter');
    await list.locator('.footer', { hasText: /Записи: 40$/ }).waitFor();
  });

  test('item form captions are for people: no identifier in its tree, frames or grids', async () => {
    const list = page.locator('section.screen[data-kind=list]:not([hidden])');
    await list.locator('.ag-row[row-index="0"]').dblclick();
    await form().locator('nav.form-tree').waitFor();
    const words = [
      ...(await texts(form().locator('nav.form-tree button'))),
      ...(await texts(form().locator('legend, .field .caption, .grid-caption, .attrib-caption, th'))),
    ];
    for (const w of words) assert.doesNotMatch(w, IDENTIFIER, w);
    // Every section of the tree is named.
    const nodes = await form().locator('nav.form-tree button').allTextContents();
    assert.deepEqual(nodes.filter((n) => n.trim() === ''), []);
    assert.ok(nodes.includes('Баркодове') && nodes.includes('Фасети на мерки'), nodes.join());
    // The grid of the price lists is captioned as its node, not by its key.
    await form().locator('nav.form-tree button[data-node="PriceList"]').click();
    await form().locator('.grid-caption', { hasText: 'Ценови листи' }).waitFor();
    assert.equal(await form().locator('.grid-caption', { hasText: 'PriceList' }).count(), 0);
    // A section with nothing to show here says why, instead of an empty pane.
    await form().locator('nav.form-tree button', { hasText: 'Документи за продажба' }).click();
    await form().locator('.empty-pane', { hasText: 'още не е наличен' }).waitFor();
    await form().locator('button.close').click();
    await form().waitFor({ state: 'detached' });
  });

  test('a rate typed the Bulgarian way is read back grouped; dates are dd.mm.yyyy in the editor', async () => {
    const list = await openList(page, 'PeltaNom15.ctxRatios', 90);
    // The list's dates.
    const date = (await list.locator('.ag-row[row-index="0"] .ag-cell[col-id="Date"]').textContent()).trim();
    assert.match(date, /^\d{2}\.\d{2}\.\d{4}$/);
    await list.locator('.ag-row[row-index="0"]').dblclick();
    const dtp = form().locator('[data-control=dtpDate]');
    assert.equal(await valueOnceDrawn(dtp, date), date, 'the editor shows the list\'s date');
    // A date that does not exist is refused in the field and not sent.
    await dtp.fill('31.02.2031');
    await dtp.press('Tab');
    assert.notEqual(await dtp.evaluate((el) => el.validationMessage), '');
    await dtp.fill('1.3.2031');
    await dtp.press('Tab');
    assert.equal(await dtp.inputValue(), '01.03.2031');
    // The dollar's rate, typed with a space between thousands and a decimal comma.
    const usd = () => form().locator('.rows-table tbody tr', { has: page.locator('td[data-column=CurrencyCode]', { hasText: 'USD' }) });
    await usd().locator('input[name=Rate]').fill(`1 234,5`);
    await page.keyboard.press('Control+s');
    await page.locator('#status', { hasText: 'Записано' }).waitFor();
    // Read back from the database after the save, in its format ("#,##0.000000") the Bulgarian way.
    assert.equal(await valueOnceDrawn(usd().locator('input[name=Rate]'), `1${NBSP}234,500000`), `1${NBSP}234,500000`);
    assert.equal(await dtp.inputValue(), '01.03.2031');
    await page.screenshot({ path: path.join(shotDir, 'readable-rate-form.png') });
  });

  test('a question is drawn with its icon, not a character the fonts may lack', async () => {
    await form().locator('button[data-command="118"]').click();
    const dialog = page.locator('dialog[open]');
    await dialog.locator('svg[data-icon=question]').waitFor();
    assert.doesNotMatch(await dialog.textContent(), /[\u2139\u26a0\u26d4\u2753]/u);
    await page.screenshot({ path: path.join(shotDir, 'readable-question.png') });
    await answerDialog(page, 'Желаете ли да изтриете номенклатурата?', 'Не');
    // Closed and opened again, the rate reads its date and rate from the database.
    await form().locator('button.close').click();
    await form().waitFor({ state: 'detached' });
    const list = page.locator('section.screen[data-kind=list]:not([hidden])');
    await list.locator('.ag-row[row-index="0"]').dblclick();
    const usd = form().locator('.rows-table tbody tr', { has: page.locator('td[data-column=CurrencyCode]', { hasText: 'USD' }) });
    assert.equal(await valueOnceDrawn(usd.locator('input[name=Rate]'), `1${NBSP}234,500000`), `1${NBSP}234,500000`);
  });
});
