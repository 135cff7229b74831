// The item editor's grids under `pelta serve`: the numbers of a bill's rows
// written the Bulgarian way in their columns' decimals, read-only cells as
// the editable ones; a bill no longer used greyed among the bills using a
// material; and the sale prices' type drop-down without the supplier and
// the generated types (the demo has none of the latter).
import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { answerDialog, endShot, openList, shotDir, startPelta, valueOnceDrawn } from './fixture.mjs';

describe('pelta serve: the item editor\'s grids', () => {
  let pelta, page;
  before(async () => {
    pelta = await startPelta('pelta-item-grids-');
    ({ page } = pelta);
  });
  after(async () => pelta?.stop());
  afterEach((t) => endShot(page, t));

  const list = () => page.locator('section.screen[data-kind=list]:not([hidden])');
  const form = () => page.locator('section.screen[data-kind=detail]:not([hidden])');
  const grid = (name) => form().locator(`.grid[data-grid=${name}]`);
  const node = (key) => form().locator(`[data-tree=trvLists] [data-node="${key}"]`);
  const openItem = async (code) => {
    await page.locator('.tab', { hasText: 'Продукти и материали' }).first().click();
    const search = list().locator('.quick-filter input[name=filter-802]');
    await search.fill(`/${code}`);
    await search.press('Enter');
    await list().locator('.footer', { hasText: /Записи: 1$/ }).waitFor();
    await list().locator('.ag-row[row-index="0"]', { hasText: code }).dblclick();
    await form().locator('[data-control=txtCode]').waitFor();
    assert.equal(await valueOnceDrawn(form().locator('[data-control=txtCode]'), code), code);
  };
  const close = async () => {
    await form().locator('button.close').click();
    await form().waitFor({ state: 'detached' });
  };
  // The texts of a column's cells, read-only spans and editable fields alike.
  const cells = (g, column) =>
    g.locator(`tbody tr td[data-column="${column}"]`).evaluateAll((tds) =>
      tds.map((td) => {
        const input = td.querySelector('input');
        return input ? input.value : td.textContent;
      }));

  test('a bill\'s rows write their numbers in the columns\' decimals the Bulgarian way', async () => {
    await openList(page, 'PeltaNom15.ctxItems', 40);
    await openItem('0000034');
    const bill = form().locator('[data-tree=trvLists] [data-node^="Bom:"]', { hasText: 'Основна рецепта' });
    await bill.click();
    const rows = grid('geBomsDetails');
    // Two of a material at 85.16, a quarter of one at 26.00799127.
    await rows.locator('td[data-column=TotalSum]', { hasText: '170,32' }).waitFor();
    assert.deepEqual(await cells(rows, 'TotalSum'), ['170,32', '6,50199782', '44,44196281']);
    assert.deepEqual(await cells(rows, 'Quantity'), ['2,000', '0,250', '1,125']);
    assert.deepEqual(await cells(rows, 'Price'), ['85,16', '26,00799127', '39,50396694']);
    assert.equal(await rows.locator('td[data-column=TotalSum] span.number').count(), 3, 'right-aligned as numbers');
    await page.screenshot({ path: path.join(shotDir, 'pelta-item-bom-rows.png'), fullPage: true });
    await close();
  });

  test('a bill no longer used is greyed among the bills a material is in', async () => {
    await openItem('0000036');
    await node('Материал в рецепти').click();
    const bills = grid('geMaterialBoms');
    const row = (name) => bills.locator('tbody tr', { has: page.locator('td[data-column=BomName]', { hasText: name }) });
    await row('Алтернативна рецепта').waitFor();
    assert.equal(await row('Алтернативна рецепта').getAttribute('data-style'), 'Inactive');
    assert.equal(await row('Основна рецепта').getAttribute('data-style'), null);
    await close();
  });

  test('the sale prices do not offer the supplier prices\' type', async () => {
    await openItem('0000001');
    await node('PriceList').click();
    const prices = grid('gePriceList');
    await prices.locator('button[data-action=addrow]').click();
    const select = prices.locator('tbody tr:last-child select[name=PriceList_ID]');
    await select.waitFor();
    const offered = await select.locator('option').allTextContents();
    assert.ok(offered.includes('Дребно') && offered.includes('Едро'), `offered: ${offered}`);
    assert.ok(!offered.includes('Доставни цени'), 'the supplier prices\' type is theirs');
    await page.screenshot({ path: path.join(shotDir, 'pelta-item-sale-types.png'), fullPage: true });
    await page.keyboard.press('Escape');
    await answerDialog(page, 'Затваряне без запис', 'Да');
    await form().waitFor({ state: 'detached' });
  });

  test('a group\'s rights are set operation by operation in a dialog opened from their cell', async () => {
    await openItem('0000002');
    await node('Права на групи').click();
    const rights = grid('gePermissions');
    await rights.locator('button[data-action=addrow]').click();
    const row = rights.locator('tbody tr').last();
    await row.locator('select[name=Group_ID]').selectOption({ index: 1 });
    // The row is new until the item is saved; its icon says so.
    await row.locator('td[data-column=Icon] svg[data-icon=new]').waitFor();
    assert.equal(await row.locator('td[data-column=Icon] svg title').textContent(), 'Нов ред, още не е записан');

    // From the keyboard: F4 in the cell opens the operations.
    await row.locator('input[name=Permissions]').focus();
    await page.keyboard.press('F4');
    const dialog = page.locator('dialog[open]');
    await dialog.locator('h3', { hasText: 'Права' }).waitFor();
    const choice = (operation) => dialog.getByRole('combobox', { name: `${operation}: Право`, exact: true });
    await choice('Създаване').waitFor();
    assert.equal(await dialog.locator('tbody tr').count(), 13);
    const chosen = (operation, text) =>
      page.waitForFunction(
        ([name, wanted]) => {
          const select = document.querySelector(`dialog[open] select[aria-label="${name}: Право"]`);
          return select && select.selectedOptions[0]?.textContent === wanted;
        },
        [operation, text],
      );
    // "Създаване" allowed with the mouse, "Изтриване" denied with the keyboard.
    await choice('Създаване').selectOption({ label: 'Разрешено' });
    await chosen('Създаване', 'Разрешено');
    await choice('Изтриване').focus();
    await page.keyboard.press('End');
    await chosen('Изтриване', 'Забранено');
    await page.screenshot({ path: path.join(shotDir, 'pelta-item-rights-dialog.png'), fullPage: true });
    await page.keyboard.press('Enter');
    await dialog.waitFor({ state: 'hidden' });
    const cell = row.locator('input[name=Permissions]');
    assert.equal(await valueOnceDrawn(cell, 'Разрешени: Създаване; Забранени: Изтриване'), 'Разрешени: Създаване; Забранени: Изтриване');

    // With the mouse: the cell's button; Escape leaves the rights as they were.
    await row.locator('button[aria-label="Избор: Права"]').click();
    await choice('Печат').waitFor();
    await choice('Печат').selectOption({ label: 'Забранено' });
    await chosen('Печат', 'Забранено');
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'hidden' });
    assert.equal(await valueOnceDrawn(cell, 'Разрешени: Създаване; Забранени: Изтриване'), 'Разрешени: Създаване; Забранени: Изтриване');

    await page.keyboard.press('Control+s');
    await page.locator('#status', { hasText: 'Записано' }).waitFor();
    await close();
    await openItem('0000002');
    await node('Права на групи').click();
    const saved = grid('gePermissions').locator('tbody tr').last();
    assert.equal(await valueOnceDrawn(saved.locator('input[name=Permissions]'), 'Разрешени: Създаване; Забранени: Изтриване'), 'Разрешени: Създаване; Забранени: Изтриване');
    assert.equal(await saved.locator('td[data-column=Icon] svg').count(), 0, 'a saved row has no state to show');
    await page.screenshot({ path: path.join(shotDir, 'pelta-item-rights-saved.png'), fullPage: true });
    await close();
  });
});
