// Trade discount schemas under `pelta serve`: a schema made with a discount
// for a group of products and products chosen in their cells' selector,
// saved, and found as it was saved when the list and the schema are opened
// again; its categories ticked in the check-list.
import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { endShot, openList, shotDir, startPelta } from './fixture.mjs';

describe('pelta serve: trade discount schemas', () => {
  let pelta, page;
  before(async () => {
    pelta = await startPelta('pelta-discounts-');
    ({ page } = pelta);
  });
  after(async () => pelta?.stop());
  afterEach((t) => endShot(page, t));

  const list = () => page.locator('section.screen[data-kind=list]:not([hidden])');
  const form = () => page.locator('section.screen[data-kind=detail]:not([hidden])');
  const field = (name) => form().locator(`[data-control=${name}]`);
  const grid = (name) => form().locator(`.grid[data-grid=${name}]`);
  const node = (key) => form().locator(`nav.form-tree button[data-node="${key}"]`);

  test('a schema with a group and a product discount is made and saved', async () => {
    await openList(page, 'PeltaNom15.ctxDiscounts', 1);
    assert.equal(await page.locator('.tab.active').textContent(), 'Търговски отстъпки');
    await list().locator('.ag-row', { hasText: 'Лоялни клиенти' }).click();
    await page.keyboard.press('Control+n');
    await field('txtName').waitFor();
    await field('txtName').fill('Лятна разпродажба');
    await Promise.all([page.waitForResponse((r) => r.url().includes('/values')), field('txtName').press('Tab')]);

    // A group of products with 5 %.
    await node('#1').click();
    const values = grid('geDimValues');
    await values.locator('button[data-action=addrow]').click();
    const valueRow = values.locator('tbody tr').last();
    await valueRow.locator('select[name=ListValue_ID]').selectOption({ index: 1 });
    await valueRow.locator('input[name=Discount]').fill('5');
    await valueRow.locator('input[name=Discount]').press('Tab');

    // A product chosen through the product cell's button "…" of a new row, with 7,5 %.
    await node('#2').click();
    const items = grid('geItems');
    await items.locator('button[data-action=addrow]').click();
    await items.locator('tbody tr').last().locator('button.cell-button').click();
    const dialog = page.locator('dialog[open][data-kind=selector]');
    await dialog.locator('h3', { hasText: 'Продукти' }).waitFor();
    await dialog.locator('.ag-row', { hasText: '0000004' }).first().click();
    await dialog.getByRole('button', { name: 'Избор', exact: true }).click();
    await dialog.waitFor({ state: 'detached' });
    const itemRow = items.locator('tbody tr', { hasText: '0000004' });
    await itemRow.waitFor();
    assert.notEqual(await itemRow.locator('input[name=ItemName]').inputValue(), '');
    await itemRow.locator('input[name=Discount]').fill('7.5');
    await itemRow.locator('input[name=Discount]').press('Tab');

    // A code typed into the product cell of another row finds the product
    // without the list.
    await items.locator('button[data-action=addrow]').click();
    // The new row is typed in once it is there, as a person sees it come.
    await items.locator('tbody tr').nth(1).waitFor();
    const typed = items.locator('tbody tr').last().locator('input[name=ItemName]');
    await typed.fill('/0000002');
    await typed.press('Enter');
    const second = items.locator('tbody tr', { hasText: '0000002' });
    await second.waitFor();
    assert.equal(await page.locator('dialog[open]').count(), 0);
    // F4 there opens the list; Escape leaves the row as it was, and the save
    // that follows saves instead of opening the list again.
    await second.locator('input[name=ItemName]').press('F4');
    await page.locator('dialog[open][data-kind=selector]').waitFor();
    await page.keyboard.press('Escape');
    await page.locator('dialog[open]').waitFor({ state: 'detached' });
    assert.equal(await second.locator('input[name=ItemName]').inputValue(), 'Лампа еко 2');
    await page.screenshot({ path: path.join(shotDir, 'pelta-discount-cell-selector.png'), fullPage: true });
    await second.locator('input[name=Discount]').fill('3');
    await second.locator('input[name=Discount]').press('Tab');
    await page.screenshot({ path: path.join(shotDir, 'pelta-discount-new.png'), fullPage: true });
    await page.keyboard.press('Control+s');
    await page.locator('#status', { hasText: 'Записано' }).waitFor();
    assert.equal(await page.locator('dialog[open]').count(), 0);
    // The empty code was numbered after the demo's schema.
    await page.waitForFunction(() => document.querySelector('section.screen[data-kind=detail]:not([hidden]) [data-control=txtCode]')?.value === '2');
  });

  test('reopened, the schema holds its discounts', async () => {
    await form().locator('.toolbar button.close').click();
    await page.locator('.tab', { hasText: 'Търговски отстъпки' }).click();
    await list().locator('.toolbar button.close').click();
    await list().waitFor({ state: 'detached' });
    await openList(page, 'PeltaNom15.ctxDiscounts', 2);
    await list().locator('.ag-row', { hasText: 'Лятна разпродажба' }).dblclick();
    await field('txtName').waitFor();
    await page.waitForFunction(() => document.querySelector('section.screen[data-kind=detail]:not([hidden]) [data-control=txtName]')?.value === 'Лятна разпродажба');
    await node('#1').click();
    await grid('geDimValues').locator('tbody tr input[name=Discount]').first().waitFor();
    assert.equal(await grid('geDimValues').locator('tbody tr input[name=Discount]').count(), 1);
    await node('#2').click();
    const row = grid('geItems').locator('tbody tr', { hasText: '0000004' });
    await row.waitFor();
    assert.match(await row.locator('input[name=Discount]').inputValue(), /^7,5/);
    assert.notEqual(await row.locator('input[name=ItemName]').inputValue(), '');
    assert.equal(await grid('geItems').locator('tbody tr').count(), 2);
    await page.screenshot({ path: path.join(shotDir, 'pelta-discount-reopened.png'), fullPage: true });
  });

  test('the categories of a schema are ticked in a check-list', async () => {
    await page.locator('.tab', { hasText: 'Търговски отстъпки' }).click();
    await list().locator('.ag-row', { hasText: 'Лятна разпродажба' }).click();
    await list().locator('.toolbar button[data-command="511"]').click();
    const dialog = page.locator('dialog[open]');
    await dialog.locator('h3', { hasText: 'Категории' }).waitFor();
    const box = (name) => dialog.getByRole('checkbox', { name, exact: true });
    await box('Търговци').waitFor();
    assert.equal(await box('Търговци').isChecked(), false);
    assert.equal(await box('Ключови').isChecked(), false);
    // One with the mouse, one with the keyboard. The dialog is drawn anew as
    // each tick reaches the server: the second box is ticked in the drawing
    // that holds the first, and the last drawing holds both.
    const ticked = () => page.waitForResponse((r) => r.url().includes('/cells'));
    await Promise.all([ticked(), box('Търговци').click()]);
    await dialog.locator('input[type=checkbox][aria-label="Търговци"]:checked').waitFor();
    await box('Ключови').focus();
    await Promise.all([ticked(), page.keyboard.press('Space')]);
    await dialog.locator('input[type=checkbox][aria-label="Ключови"]:checked').waitFor();
    assert.equal(await box('Ключови').isChecked(), true);
    assert.equal(await box('Търговци').isChecked(), true);
    await page.screenshot({ path: path.join(shotDir, 'pelta-discount-categories.png'), fullPage: true });
    await dialog.getByRole('button', { name: 'Потвърждаване', exact: true }).click();
    await dialog.waitFor({ state: 'hidden' });
    await list().locator('.ag-row', { hasText: 'Лятна разпродажба' }).filter({ hasText: 'Ключови' }).waitFor();
    const categories = await list().locator('.ag-row', { hasText: 'Лятна разпродажба' }).locator('[col-id=Categories]').textContent();
    assert.equal(categories, 'Ключови, Търговци');

    // Opened again, the two are ticked; unticked and cancelled, they stay.
    await list().locator('.toolbar button[data-command="511"]').click();
    await box('Ключови').waitFor();
    assert.equal(await box('Ключови').isChecked(), true);
    await box('Ключови').click();
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'hidden' });
    assert.equal(await list().locator('.ag-row', { hasText: 'Лятна разпродажба' }).locator('[col-id=Categories]').textContent(), 'Ключови, Търговци');
  });
});
