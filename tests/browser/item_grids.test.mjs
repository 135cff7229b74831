// The item editor's grids under `pelta serve`: the numbers of a bill's rows
// written the Bulgarian way in their columns' decimals, read-only cells as
// the editable ones; a bill no longer used greyed among the bills using a
// material; and the sale prices' type drop-down without the supplier and
// the generated types (the demo has none of the latter).
import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { endShot, openList, shotDir, startPelta, valueOnceDrawn } from './fixture.mjs';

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
  });
});
