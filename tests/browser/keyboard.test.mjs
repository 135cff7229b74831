// The keyboard reaches everything: a list opens with its search field
// focused, ArrowDown enters the grid, Enter opens the row, Escape closes a
// form (asking first when it holds changes) and a dialog; the rarer commands
// open under "Още" with Alt+M and the columns with Alt+K.
import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { answerDialog, endShot, openList, startPelta, valueOnceDrawn } from './fixture.mjs';

describe('the keyboard', () => {
  let pelta, page;
  before(async () => {
    pelta = await startPelta('pelta-keyboard-');
    page = pelta.page;
  });
  after(async () => pelta?.stop());
  afterEach((t) => endShot(page, t));

  const form = () => page.locator('section.screen[data-kind=detail]:not([hidden])');
  const focused = () => page.evaluate(() => {
    const el = document.activeElement;
    return { name: el?.getAttribute('name') ?? '', control: el?.dataset?.control ?? '', row: el?.closest('.ag-row')?.getAttribute('row-index') ?? null };
  });

  test('a list opens in its search field; ArrowDown enters the grid; Enter opens the row', async () => {
    const list = await openList(page, 'PeltaNom15.ctxItems', 40);
    assert.equal((await focused()).name, 'filter-802');
    await page.keyboard.type('/0000007');
    await page.keyboard.press('Enter');
    await list.locator('.footer', { hasText: /Записи: 1$/ }).waitFor();
    await list.locator('.ag-row[row-index="0"]', { hasText: '0000007' }).waitFor();
    await page.keyboard.press('ArrowDown');
    assert.equal((await focused()).row, '0');
    await page.keyboard.press('Enter');
    const code = form().locator('[data-control=txtCode]');
    assert.equal(await valueOnceDrawn(code, '0000007'), '0000007');
    // The tab names the record it shows.
    await page.locator('.tab.active .tab-caption', { hasText: /^0000007 Чай макс 7$/ }).waitFor();
  });

  test('Escape closes an unchanged form; a changed one asks first and stays on "Не"', async () => {
    await page.keyboard.press('Escape');
    await form().waitFor({ state: 'detached' });
    const list = page.locator('section.screen[data-kind=list]:not([hidden])');
    await list.locator('.ag-row[row-index="0"]').dblclick();
    const name = form().locator('[data-control=txtName]');
    assert.equal(await valueOnceDrawn(name, 'Чай макс 7'), 'Чай макс 7');
    await name.fill('Чай макс 7 променен');
    await name.press('Tab');
    // Marked as changed in its tab.
    await page.locator('.tab.active.modified').waitFor();
    assert.match(await page.locator('.tab.active').getAttribute('title'), /незаписани промени/);
    await page.keyboard.press('Escape');
    await answerDialog(page, 'Промените не са записани', 'Не');
    assert.equal(await name.inputValue(), 'Чай макс 7 променен');
    // Escape in the dialog is its "Не".
    await page.keyboard.press('Escape');
    await page.locator('dialog[open]', { hasText: 'Промените не са записани' }).waitFor();
    await page.keyboard.press('Escape');
    await page.locator('dialog[open]').waitFor({ state: 'hidden' });
    assert.equal(await form().count(), 1);
    await page.keyboard.press('Escape');
    await answerDialog(page, 'Промените не са записани', 'Да');
    await form().waitFor({ state: 'detached' });
    // Nothing was saved: the list still has the old name.
    await list.locator('.ag-row[row-index="0"] .ag-cell[col-id="Name"]', { hasText: /^Чай макс 7$/ }).waitFor();
  });

  test('disabled entries are no Tab stops; the rarer commands open with Alt+M and move with the arrows', async () => {
    const list = page.locator('section.screen[data-kind=list]:not([hidden])');
    // Disabled toolbar buttons and unavailable screens cannot take the focus.
    const stops = await page.evaluate(() =>
      [...document.querySelectorAll('#lists [aria-disabled=true], .toolbar button:disabled')].filter((el) => el.tabIndex >= 0 && !el.disabled).length,
    );
    assert.equal(stops, 0);
    await list.locator('.quick-filter input[name=filter-802]').focus();
    await page.keyboard.press('Alt+m');
    const menu = list.locator('.more-menu');
    await menu.waitFor();
    const first = await page.evaluate(() => document.activeElement.textContent);
    await page.keyboard.press('ArrowDown');
    const second = await page.evaluate(() => document.activeElement.textContent);
    assert.notEqual(first, second);
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('role')), 'menuitem');
    await page.keyboard.press('Escape');
    await menu.waitFor({ state: 'hidden' });
    await page.keyboard.press('Alt+k');
    await list.locator('.column-panel').waitFor();
    assert.equal(await page.evaluate(() => document.activeElement.type), 'checkbox');
    await page.keyboard.press('Escape');
    await list.locator('.column-panel').waitFor({ state: 'hidden' });
  });
});
