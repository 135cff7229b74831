// The item reports under `pelta serve`: each opened from the navigation, its
// filter set or its check told, its rows shown on screen and its PDF
// downloaded and read back.
import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { endShot, shotDir, startPelta } from './fixture.mjs';

describe('pelta serve: item reports', () => {
  let pelta, page;
  before(async () => {
    pelta = await startPelta('pelta-item-reports-');
    ({ page } = pelta);
  });
  after(async () => pelta?.stop());
  afterEach((t) => endShot(page, t));

  const detail = () => page.locator('section.screen[data-kind=detail]:not([hidden])');
  const field = (control) => detail().locator(`[data-control=${control}]`);
  const rows = () => detail().locator('.grid[data-grid=grdReport] .ag-row');
  // The report's column titles, once the grid has taken the columns of the
  // rows fetched (the rows may be drawn a moment before their columns).
  const headers = async (expected) => {
    await page
      .waitForFunction((titles) => {
        const shown = [...document.querySelectorAll('section.screen[data-kind=detail]:not([hidden]) .grid[data-grid=grdReport] .ag-header-cell-text')].map((e) => e.textContent);
        return titles.every((t) => shown.includes(t));
      }, expected, { timeout: 10000 })
      .catch(() => {});
    return detail().locator('.grid[data-grid=grdReport] .ag-header-cell-text').allTextContents();
  };
  const run = async (id) => {
    const button = detail().locator(`.toolbar button[data-command="${id}"]`);
    if (!(await button.isVisible())) await detail().locator('.toolbar button[data-action=more]').click();
    await button.click();
  };
  // The PDF's text; its first page is left beside the screenshots as `shot`.
  const pdfText = async (shot) => {
    const [saved] = await Promise.all([page.waitForEvent('download'), run(10102)]);
    assert.match(saved.suggestedFilename(), /\.pdf$/);
    const file = await saved.path();
    execFileSync('pdftoppm', ['-png', '-r', '70', '-singlefile', file, path.join(shotDir, shot)]);
    return execFileSync('pdftotext', ['-raw', file, '-']).toString();
  };

  test('the minimums reached are shown by store and printed under the filter', async () => {
    await page.locator('#lists a[data-list="PeltaNom15.arItemsMinMaxQuantity:1"]').click();
    await field('cboStore').waitFor();
    // The tab comes forward once the report is drawn.
    await page.locator('.tab.active', { hasText: 'Достигнати мин/макс количества по складове' }).waitFor();
    assert.equal(await field('cboReached').locator('option:checked').textContent(), 'Минимални');
    assert.equal(await field('cboStore').locator('option:checked').textContent(), '(Всички)');
    await run(10101);
    await rows().first().waitFor();
    const shown = await headers(['Склад', 'Мин. к-во', 'Наличност']);
    // The first columns (the grid draws those in view).
    for (const title of ['Склад', 'Мин. к-во', 'Наличност'])
      assert.ok(shown.includes(title), shown.join());
    await page.screenshot({ path: path.join(shotDir, 'item-reports-minmax.png'), fullPage: true });
    const text = await pdfText('item-reports-minmax-pdf');
    assert.match(text, /Достигнати мин\/макс количества по складове/);
    assert.match(text, /Склад: \(Всички\); Достигнати количества: Минимални/);
    assert.match(text, /Минимално/);
    assert.doesNotMatch(text, /Максимално/);
    assert.match(text, /Стр\. 1 от 1/);
  });

  test('the cost asks for a price list, then prints every bill with its total', async () => {
    await page.locator('#lists a[data-list="PeltaNom15.arBomsCost:1"]').click();
    await field('cboPriceList').waitFor();
    // The tab comes forward once the report is drawn.
    await page.locator('.tab.active', { hasText: 'Себестойност през рецепти' }).waitFor();
    await run(10101);
    const dialog = page.locator('dialog[open]');
    await dialog.getByText('Невалидна ценова листа').waitFor();
    await page.screenshot({ path: path.join(shotDir, 'item-reports-cost-check.png'), fullPage: true });
    await dialog.getByRole('button', { name: 'OK', exact: true }).click();
    await dialog.waitFor({ state: 'hidden' });
    await field('cboPriceList').selectOption({ label: 'Дребно' });
    await run(10101);
    await detail().locator('.grid[data-grid=grdReport] .ag-cell', { hasText: /^Общо$/ }).first().waitFor();
    const shown = await headers(['Рецепта за', 'Рецепта', 'Количество', 'Доставна цена']);
    for (const title of ['Рецепта за', 'Рецепта', 'Количество', 'Доставна цена'])
      assert.ok(shown.includes(title), shown.join());
    await page.screenshot({ path: path.join(shotDir, 'item-reports-cost.png'), fullPage: true });
    const text = await pdfText('item-reports-cost-pdf');
    assert.match(text, /Себестойност през рецепти/);
    assert.match(text, /Последни доставни цени към дата:\d\d\.\d\d\.\d{4}/);
    assert.match(text, /Рецепта за/);
    assert.match(text, /Общо/);
    // The synthetic report keeps the totals alone.
    await field('cboRepType').selectOption({ label: 'Синтетична' });
    await run(10101);
    await detail().getByText('Записи: 2', { exact: true }).waitFor();
  });
  test('the reservations still held are shown by product and printed under the period', async () => {
    await page.locator('#lists a[data-list="PeltaNom15.arRepItemsReserved:1"]').click();
    await field('cboRepType').waitFor();
    // The tab comes forward once the report is drawn.
    await page.locator('.tab.active', { hasText: 'Справка върху запазените количества' }).waitFor();
    assert.equal(await field('cboRepType').locator('option:checked').textContent(), 'Всички');
    await field('cboRepType').selectOption({ label: 'Само запазени' });
    await field('dtpFD').fill('01.01.2020');
    await field('dtpTD').fill('31.12.2030');
    await field('dtpTD').press('Tab');
    // The stock is counted in both stores: two choices of one field.
    const stores = field('cboCalcStores');
    assert.equal(await stores.evaluate((el) => el.multiple), true);
    await Promise.all([
      page.waitForResponse((r) => r.url().includes('/values')),
      stores.selectOption([{ label: 'Централен склад' }, { label: 'Магазин' }]),
    ]);
    await run(10101);
    await rows().first().waitFor();
    const shown = await headers(['Код', 'Продукт', 'Склад', 'Контрагент']);
    for (const title of ['Код', 'Продукт', 'Склад', 'Контрагент'])
      assert.ok(shown.includes(title), shown.join());
    await page.screenshot({ path: path.join(shotDir, 'item-reports-reserved.png'), fullPage: true });
    const text = await pdfText('item-reports-reserved-pdf');
    assert.match(text, /Справка върху запазените количества/);
    assert.match(text, /Период: 01\.01\.2020 - 31\.12\.2030/);
    assert.match(text, /Тип: Само запазени; Наличност в: Магазин, Централен склад/);
    assert.match(text, /Продукт:/);
    assert.match(text, /Стр\. 1 от 1/);
  });
});
