// The item editor's lists under `pelta serve`: a person adds a barcode whose
// check digit is wrong and has it corrected, a measure facet and a supplier's
// code (the supplier chosen in the partners' list), saves, and finds the rows
// on reopening.
import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { answerDialog, endShot, openList, shotDir, startPelta } from './fixture.mjs';

describe('pelta serve: the item\'s lists', () => {
  let pelta, page, list;
  before(async () => {
    pelta = await startPelta('pelta-item-lists-');
    ({ page } = pelta);
  });
  after(async () => pelta?.stop());
  afterEach((t) => endShot(page, t));

  const form = () => page.locator('section.screen[data-kind=detail]:not([hidden])');
  const node = (key) => form().locator(`[data-tree=trvLists] [data-node="${key}"]`);
  const grid = (name) => form().locator(`.grid[data-grid=${name}]`);
  const lastRow = (name) => grid(name).locator('tbody tr').last();
  const choose = async (key) => {
    await Promise.all([page.waitForResponse((r) => r.url().includes('/activate')), node(key).click()]);
    await node(key).and(page.locator('.selected')).waitFor();
  };
  const type = async (gridName, column, text) => {
    const input = lastRow(gridName).locator(`input[name=${column}]`);
    const sent = page.waitForResponse((r) => r.url().includes('/cells'));
    await input.fill(text);
    await input.press('Tab');
    await sent;
  };
  const pick = async (gridName, column, choice) => {
    const select = lastRow(gridName).locator(`select[name=${column}]`);
    await Promise.all([page.waitForResponse((r) => r.url().includes('/cells')), select.selectOption(choice)]);
    return select.locator('option:checked').textContent();
  };
  const rowWith = async (gridName, column, text) => {
    const rows = grid(gridName).locator('tbody tr');
    for (let i = 0; i < (await rows.count()); i++)
      if ((await rows.nth(i).locator(`input[name=${column}]`).inputValue()) === text) return rows.nth(i);
    assert.fail(`no row of ${gridName} with ${column} ${text}`);
  };
  const addRow = async (gridName) => {
    const rows = grid(gridName).locator('tbody tr');
    const before = await rows.count();
    await grid(gridName).locator('button[data-action=addrow]').click();
    await rows.nth(before).waitFor();
  };
  const openItem = async () => {
    await list.locator('.ag-row', { hasText: '0000003' }).first().dblclick();
    await form().waitFor();
    await node('Баркодове').waitFor();
  };

  test('a barcode with a wrong check digit is corrected after "Да"', async () => {
    list = await openList(page, 'PeltaNom15.ctxItems', 40);
    await openItem();
    await choose('Баркодове');
    await grid('geBarCodes').waitFor();
    await addRow('geBarCodes');
    await pick('geBarCodes', 'Type', { label: 'EAN-13' });
    await type('geBarCodes', 'Code', '4006381333937');
    // Leaving the list asks about the digit; "Да" corrects it.
    await node('Фасети на мерки').click();
    await answerDialog(page, 'Некоректна EAN-13 контролна цифра.', 'Да');
    await node('Фасети на мерки').and(page.locator('.selected')).waitFor();
    await grid('geMeasures').waitFor();
    await addRow('geMeasures');
    await type('geMeasures', 'RatioPerUnits', '1');
    // A measure that is neither the base one nor one with a facet already.
    const taken = [await form().locator('[data-control=cboMeasure] option:checked').textContent()];
    const rows = grid('geMeasures').locator('tbody tr');
    for (let i = 0; i < (await rows.count()) - 1; i++)
      taken.push(await rows.nth(i).locator('select[name=Measure_ID] option:checked').textContent());
    const offered = await lastRow('geMeasures').locator('select[name=Measure_ID] option').allTextContents();
    const measure = offered.find((m) => m.trim() !== '' && !taken.includes(m));
    await pick('geMeasures', 'Measure_ID', { label: measure });
    await type('geMeasures', 'RatioCoeff', '12');
    await page.screenshot({ path: path.join(shotDir, 'pelta-item-measures.png'), fullPage: true });

    // A supplier's code: the supplier is chosen in the partners' list.
    await choose('Вендор кодове/имена');
    await grid('geItemsCodes').waitFor();
    await addRow('geItemsCodes');
    await lastRow('geItemsCodes').locator('button.cell-button').click();
    const dialog = page.locator('dialog[open][data-kind=selector]');
    await dialog.locator('h3', { hasText: 'Контрагенти' }).waitFor();
    await dialog.locator('.ag-row', { hasText: 'Алфа Трейд' }).first().click();
    await dialog.getByRole('button', { name: 'Избор', exact: true }).click();
    await dialog.waitFor({ state: 'detached' });
    await page.waitForFunction(
      () => [...document.querySelectorAll('section.screen[data-kind=detail]:not([hidden]) .grid[data-grid=geItemsCodes] input[name=CgName]')].some((i) => i.value.includes('Алфа Трейд')),
    );
    await pick('geItemsCodes', 'Measure_ID', { index: 1 });
    await type('geItemsCodes', 'Code', "АТ'100");
    await page.screenshot({ path: path.join(shotDir, 'pelta-item-supplier-codes.png'), fullPage: true });
  });

  test('everything is saved together and there on reopening', async () => {
    await page.keyboard.press('Control+s');
    await page.locator('#status', { hasText: 'Записано' }).waitFor();
    await page.keyboard.press('Escape');
    await form().waitFor({ state: 'hidden' });
    await openItem();
    await choose('Баркодове');
    await grid('geBarCodes').locator('tbody tr').first().waitFor();
    const row = await rowWith('geBarCodes', 'Code', '4006381333931');
    assert.equal(await row.locator('select[name=Type] option:checked').textContent(), 'EAN-13');
    await page.screenshot({ path: path.join(shotDir, 'pelta-item-barcodes.png'), fullPage: true });
    await choose('Фасети на мерки');
    await grid('geMeasures').locator('tbody tr').first().waitFor();
    await rowWith('geMeasures', 'RatioCoeff', '12,000');
    await choose('Вендор кодове/имена');
    await grid('geItemsCodes').locator('tbody tr').first().waitFor();
    const code = await rowWith('geItemsCodes', 'Code', "АТ'100");
    assert.match(await code.locator('input[name=CgName]').inputValue(), /Алфа Трейд/);
  });

  // A bill's node shows the rows of that bill and its totals line.
  test('a bill of materials takes a row, saved and there on reopening', async () => {
    await page.keyboard.press('Escape');
    await form().waitFor({ state: 'hidden' });
    const openBill = async () => {
      const search = list.locator('.quick-filter input[name=filter-802]');
      await search.fill('/0000034');
      await search.press('Enter');
      await list.locator('.footer', { hasText: /Записи: 1$/ }).waitFor();
      await list.locator('.ag-row[row-index="0"]', { hasText: '0000034' }).dblclick();
      await form().waitFor();
      const bill = form().locator('[data-tree=trvLists] [data-node^="Bom:"]', { hasText: 'Основна рецепта' });
      await Promise.all([page.waitForResponse((r) => r.url().includes('/activate')), bill.click()]);
      await bill.and(page.locator('.selected')).waitFor();
    };
    await openBill();
    const rows = grid('geBomsDetails').locator('tbody tr');
    await rows.nth(2).waitFor();
    assert.equal(await rows.count(), 3);
    assert.equal(await form().locator('.empty-pane').count(), 0);
    assert.equal(await form().locator('select[name=group]').count(), 0);
    await page.screenshot({ path: path.join(shotDir, 'pelta-item-bill.png'), fullPage: true });
    await addRow('geBomsDetails');
    await lastRow('geBomsDetails').locator('button.cell-button').click();
    const dialog = page.locator('dialog[open][data-kind=selector]');
    await dialog.locator('.ag-row', { hasText: '0000001' }).first().click();
    await dialog.getByRole('button', { name: 'Избор', exact: true }).click();
    await dialog.waitFor({ state: 'detached' });
    await lastRow('geBomsDetails').locator('td', { hasText: /^0000001$/ }).waitFor();
    await type('geBomsDetails', 'Quantity', '4');
    await type('geBomsDetails', 'Price', '2,5');
    await page.screenshot({ path: path.join(shotDir, 'pelta-item-bill-row.png'), fullPage: true });
    await page.keyboard.press('Control+s');
    await page.locator('#status', { hasText: 'Записано' }).waitFor();
    await page.keyboard.press('Escape');
    await form().waitFor({ state: 'hidden' });
    await openBill();
    await rows.nth(3).waitFor();
    const added = grid('geBomsDetails').locator('tbody tr', { has: page.locator('td', { hasText: /^0000001$/ }) });
    assert.equal(await added.locator('input[name=Quantity]').inputValue(), '4,000');
    assert.equal(await added.locator('input[name=Price]').inputValue(), '2,50');
  });
});
