// Reserved quantities under `pelta serve`: the list reached from the
// navigation in the default store, a reservation added in place with its
// item, partner and quantity and saved, the over-reserved rows shown alone,
// the list reopened with the saved row, and an item's reservations opened
// from the items list with command 334.
import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { endShot, openList, shotDir, startPelta } from './fixture.mjs';

describe('pelta serve: reserved quantities', () => {
  let pelta, page;
  before(async () => {
    pelta = await startPelta('pelta-reserved-');
    ({ page } = pelta);
  });
  after(async () => pelta?.stop());

  afterEach((t) => endShot(page, t));
  const list = () => page.locator('section.screen[data-kind=list]:not([hidden])');
  const shown = () => page.locator('section.screen:not([hidden])');
  const footer = (n) => list().locator('.footer', { hasText: new RegExp(`Записи: ${n}$`) });
  const table = () => list().locator('.grid.rows-table');
  const filter = (caption) => list().locator('.quick-filter label', { hasText: caption }).locator('select');
  const command = async (id) => {
    const direct = shown().locator(`.toolbar > button[data-command="${id}"]`);
    if (await direct.count()) return direct.click();
    await shown().locator('.toolbar .more > button').click();
    await shown().locator(`.toolbar .more-menu button[data-command="${id}"]`).click();
  };
  // Chooses the row `index` of the selector that the cell's button opens.
  const choose = async (row, column, caption, index) => {
    await row.locator(`td[data-column=${column}] button.cell-button, [data-column=${column}] button.cell-button`).first().click();
    const dialog = page.locator('dialog[open][data-kind=selector]');
    await dialog.locator('h3', { hasText: caption }).waitFor();
    await dialog.locator('.footer', { hasText: /Записи: \d+$/ }).waitFor();
    await dialog.locator(`.ag-row[row-index="${index}"]`).click();
    const name = ((await dialog.locator(`.ag-row[row-index="${index}"] .ag-cell[col-id="Name"]`).textContent()) ?? '').trim();
    await dialog.getByRole('button', { name: 'Избор', exact: true }).click();
    await dialog.waitFor({ state: 'detached' });
    return name;
  };
  const noteRow = async (note) => {
    const rows = table().locator('tbody tr');
    const index = await rows.evaluateAll((trs, n) => trs.findIndex((tr) => tr.querySelector('input[name=Note]')?.value === n), note);
    return index < 0 ? null : rows.nth(index);
  };

  test('the list opens in the default store and a reservation is added in place and saved', async () => {
    await openList(page, 'PeltaNom15.ctxItemsReserved', 4);
    assert.equal(await page.locator('.tab.active').textContent(), 'Запазени количества');
    assert.notEqual(await filter('Склад').inputValue(), '', 'the default store is chosen');
    await table().waitFor();
    const rows = table().locator('tbody tr');
    await table().locator('button[data-action=addrow]').click();
    await rows.nth(4).waitFor();
    const added = rows.nth(4);
    const item = await choose(added, 'ItemName', 'Продукти', 5);
    await page.waitForFunction(
      (name) => [...document.querySelectorAll('section.screen[data-kind=list]:not([hidden]) input[name=ItemName]')].some((i) => i.value === name),
      item,
    );
    await choose(table().locator('tbody tr').nth(4), 'CgName', 'Контрагенти', 1);
    const fresh = table().locator('tbody tr').nth(4);
    await fresh.locator('input[name=Quantity]').fill('1000000');
    await fresh.locator('input[name=Quantity]').press('Tab');
    await fresh.locator('input[name=Note]').fill('От браузъра');
    await fresh.locator('input[name=Note]').press('Tab');
    await page.screenshot({ path: path.join(shotDir, 'pelta-reserved-editing.png'), fullPage: true });
    await page.keyboard.press('Control+s');
    // Saved, the row comes back from the service over the store's stock.
    await page.waitForFunction(() => [...document.querySelectorAll('section.screen[data-kind=list]:not([hidden]) .rows-table tbody tr')]
      .some((tr) => tr.querySelector('input[name=Note]')?.value === 'От браузъра' && tr.textContent.includes('✔')));
    await footer(5).waitFor();
  });

  test('the over-reserved rows are shown alone', async () => {
    await filter('Състояние').selectOption({ label: 'Надрезервирани' });
    // The demo's one over its stock and the million just reserved.
    await footer(2).waitFor();
    assert.ok(await noteRow('Очаквана доставка'));
    assert.ok(await noteRow('От браузъра'));
    await page.screenshot({ path: path.join(shotDir, 'pelta-reserved-over.png'), fullPage: true });
    await filter('Състояние').selectOption({ label: '(Всички)' });
    await footer(5).waitFor();
    // Every store's and partner's name is read whole in its cell, and the
    // wide table scrolls within the screen instead of widening the page.
    const cut = await list()
      .locator('.rows-table td :is(select, input[type=text])')
      .evaluateAll((els) => els.filter((e) => e.scrollWidth > e.clientWidth + 1 && e.value).map((e) => e.value));
    assert.deepEqual(cut, []);
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth));
  });

  test('reopened, the list holds the saved reservation', async () => {
    await list().locator('.toolbar button.close').click();
    await list().waitFor({ state: 'detached' });
    await openList(page, 'PeltaNom15.ctxItemsReserved', 5);
    await table().waitFor();
    const row = await noteRow('От браузъра');
    assert.ok(row, 'the saved row is there');
    assert.equal(await row.locator('input[name=Quantity]').inputValue() !== '', true);
    await page.screenshot({ path: path.join(shotDir, 'pelta-reserved-reopened.png'), fullPage: true });
  });

  test("a document's reservation becomes the partner's alone, its note kept, and stays so reopened", async () => {
    const rows = table().locator('tbody tr');
    const index = await rows.evaluateAll((trs) => trs.findIndex((tr) => tr.querySelector('td[data-column=DocCode]')?.textContent.trim()));
    assert.ok(index >= 0, 'the demo ties one reservation to a document');
    const row = rows.nth(index);
    const doc = (await row.locator('td[data-column=DocCode]').textContent()).trim();
    await row.locator('input[name=Note]').fill('Спешно');
    await row.locator('input[name=Note]').press('Tab');
    await page.waitForFunction((i) => {
      const tr = document.querySelectorAll('section.screen[data-kind=list]:not([hidden]) .rows-table tbody tr')[i];
      return tr?.querySelector('input[name=Note]')?.value === 'Спешно';
    }, index);
    await table().locator('tbody tr').nth(index).locator('td[data-column=ItemCode]').click();
    await command(335);
    const moved = `Спешно; Преди от ${doc}`;
    await page.waitForFunction((note) => [...document.querySelectorAll('section.screen[data-kind=list]:not([hidden]) .rows-table tbody tr')]
      .some((tr) => tr.querySelector('input[name=Note]')?.value === note && !tr.querySelector('td[data-column=DocCode]')?.textContent.trim()), moved);
    await page.screenshot({ path: path.join(shotDir, 'pelta-reserved-partner-only.png'), fullPage: true });
    // The list saves through its command; it would not close over edits not saved.
    await Promise.all([page.waitForResponse((r) => r.url().endsWith('/execute')), page.keyboard.press('Control+s')]);
    await list().locator('.toolbar button.close').click();
    await list().waitFor({ state: 'detached' });
    await openList(page, 'PeltaNom15.ctxItemsReserved', 5);
    await table().waitFor();
    const reopened = await noteRow(moved);
    assert.ok(reopened, 'the note kept after saving and reopening');
    assert.equal((await reopened.locator('td[data-column=DocCode]').textContent()).trim(), '');
  });

  test('the items list opens the reservations of the item chosen', async () => {
    const items = await openList(page, 'PeltaNom15.ctxItems', 40);
    await items.locator('.ag-row[row-index="0"]').click();
    const code = ((await items.locator('.ag-row[row-index="0"] .ag-cell[col-id="Code"]').textContent()) ?? '').trim();
    const name = ((await items.locator('.ag-row[row-index="0"] .ag-cell[col-id="Name"]').textContent()) ?? '').trim();
    await command(334);
    const form = page.locator('section.screen:not([hidden])', { has: page.locator('.grid[data-grid=geReserved]') });
    await form.waitFor();
    // The form names its item: above the rows and on its tab.
    await page.locator('.tab.active', { hasText: `${code} ${name}` }).waitFor();
    assert.equal(await form.locator('[data-control=txtName]').inputValue(), name);
    // The first item's reservation made by the demo.
    await form.locator('.footer', { hasText: /Записи: 1$/ }).waitFor();
    // A reservation added here is the item's, in the site's store.
    const grid = form.locator('.grid[data-grid=geReserved]');
    await grid.locator('button[data-action=addrow]').click();
    await grid.locator('tbody tr').nth(1).waitFor();
    await choose(grid.locator('tbody tr').nth(1), 'CgName', 'Контрагенти', 1);
    const added = grid.locator('tbody tr').nth(1);
    await added.locator('input[name=Quantity]').fill('2');
    await added.locator('input[name=Quantity]').press('Tab');
    await added.locator('input[name=Note]').fill('От продукта');
    await added.locator('input[name=Note]').press('Tab');
    await page.screenshot({ path: path.join(shotDir, 'pelta-reserved-item.png'), fullPage: true });
    await Promise.all([page.waitForResponse((r) => r.url().endsWith('/save')), page.keyboard.press('Control+s')]);
    await page.locator('#status', { hasText: 'Записано' }).waitFor();
    await form.locator('.footer', { hasText: /Записи: 2$/ }).waitFor();
    await form.locator('.toolbar button.close').click();
    await form.waitFor({ state: 'detached' });

    // Opened again, the item's form holds the row saved.
    await items.locator('.ag-row[row-index="0"]').click();
    await command(334);
    const again = page.locator('section.screen:not([hidden])', { has: page.locator('.grid[data-grid=geReserved]') });
    await again.locator('.footer', { hasText: /Записи: 2$/ }).waitFor();
    const notes = await again.locator('.grid[data-grid=geReserved] input[name=Note]').evaluateAll((inputs) => inputs.map((i) => i.value));
    assert.ok(notes.includes('От продукта'), notes.join());
    await page.screenshot({ path: path.join(shotDir, 'pelta-reserved-item-reopened.png'), fullPage: true });
  });
});
