// Loyalty programmes under `pelta serve`: a programme with a range of points
// leading to a trade discount schema, a voucher, and a partner chosen in the
// partners' list; its type changed on the way keeps every list's rows, and
// the programme is found as it was saved when opened again.
import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { endShot, openList, shotDir, startPelta } from './fixture.mjs';

describe('pelta serve: loyalty programmes', () => {
  let pelta, page;
  before(async () => {
    pelta = await startPelta('pelta-bonuses-');
    ({ page } = pelta);
  });
  after(async () => pelta?.stop());
  afterEach((t) => endShot(page, t));

  const list = () => page.locator('section.screen[data-kind=list]:not([hidden])');
  const form = () => page.locator('section.screen[data-kind=detail]:not([hidden])');
  const field = (name) => form().locator(`[data-control=${name}]`);
  const grid = (name) => form().locator(`.grid[data-grid=${name}]`);
  const node = (key) => form().locator(`nav.form-tree button[data-node="${key}"]`);
  const nodes = async () => form().locator('nav.form-tree button').allTextContents();
  const type = async (label) => {
    await Promise.all([page.waitForResponse((r) => r.url().includes('/values')), field('cobBonusType').selectOption({ label })]);
  };

  test('a programme with a range, a voucher and a partner is made and saved', async () => {
    await openList(page, 'PeltaNom15.ctxBonuses', 3);
    assert.equal(await page.locator('.tab.active').textContent(), 'Програми за лоялност');
    await list().locator('.ag-row').first().click();
    await page.keyboard.press('Control+n');
    await field('txtName').waitFor();
    await field('txtName').fill('Браузър програма');
    await Promise.all([page.waitForResponse((r) => r.url().includes('/values')), field('txtName').press('Tab')]);
    assert.deepEqual((await nodes()).map((t) => t.trim()), ['Списъци', 'Коефициенти', 'Интервали']);

    // From 100 to 499 points: the demo's schema.
    await node('#2').click();
    const ranges = grid('geRanges');
    await ranges.locator('button[data-action=addrow]').click();
    const range = ranges.locator('tbody tr').last();
    await range.locator('input[name=FromPoints]').fill('100');
    await range.locator('input[name=ToPoints]').fill('499');
    await range.locator('select[name=Discount_ID]').selectOption({ label: 'Лоялни клиенти' });
    await range.locator('select[name=Discount_ID]').press('Tab');

    // Vouchers for a trade discount: the vouchers' list comes.
    await type('Ваучери за търговска отстъпка');
    await node('#4').waitFor();
    await node('#4').click();
    const vouchers = grid('geVouchers');
    await vouchers.locator('button[data-action=addrow]').click();
    await vouchers.locator('tbody tr').last().locator('input[name=Code]').fill('V-100');
    await vouchers.locator('tbody tr').last().locator('input[name=Code]').press('Tab');

    // Points for catalogue products: the partners' list instead.
    await type('Бонус точки за продукти по каталог');
    await node('#3').waitFor();
    assert.equal(await node('#4').count(), 0);
    await node('#3').click();
    // The partner is chosen through the button "…" of a new row's partner cell.
    const cgs = grid('geCgs');
    await cgs.locator('button[data-action=addrow]').click();
    await cgs.locator('tbody tr').last().locator('button.cell-button').click();
    const dialog = page.locator('dialog[open][data-kind=selector]');
    await dialog.locator('h3', { hasText: 'Контрагенти' }).waitFor();
    await dialog.locator('.footer', { hasText: /Записи: \d+$/ }).waitFor();
    await dialog.locator('.ag-row[row-index="2"]').click();
    const partner = ((await dialog.locator('.ag-row[row-index="2"] .ag-cell[col-id="Name"]').textContent()) ?? '').trim();
    await dialog.getByRole('button', { name: 'Избор', exact: true }).click();
    await dialog.waitFor({ state: 'detached' });
    await page.waitForFunction(
      (name) => [...document.querySelectorAll('section.screen[data-kind=detail]:not([hidden]) .grid[data-grid=geCgs] input[name=CgName]')].some((i) => i.value === name),
      partner,
    );
    await page.screenshot({ path: path.join(shotDir, 'pelta-bonus-new.png'), fullPage: true });
    await page.keyboard.press('Control+s');
    await page.locator('#status', { hasText: 'Записано' }).waitFor();
  });

  test('reopened, the programme holds its partner and the rows of the lists it left', async () => {
    await form().locator('.toolbar button.close').click();
    await page.locator('.tab', { hasText: 'Програми за лоялност' }).click();
    await list().locator('.toolbar button.close').click();
    await list().waitFor({ state: 'detached' });
    await openList(page, 'PeltaNom15.ctxBonuses', 4);
    await list().locator('.ag-row', { hasText: 'Браузър програма' }).dblclick();
    await page.waitForFunction(() => document.querySelector('section.screen[data-kind=detail]:not([hidden]) [data-control=txtName]')?.value === 'Браузър програма');
    await node('#3').click();
    await grid('geCgs').locator('tbody tr').first().waitFor();
    assert.equal(await grid('geCgs').locator('tbody tr').count(), 1);
    assert.notEqual(await grid('geCgs').locator('tbody tr input[name=CgName]').inputValue(), '');
    // Back to vouchers: the voucher and the range were saved with the programme.
    await type('Ваучери за търговска отстъпка');
    await node('#4').click();
    await grid('geVouchers').locator('tbody tr input[name=Code]').first().waitFor();
    assert.equal(await grid('geVouchers').locator('tbody tr input[name=Code]').first().inputValue(), 'V-100');
    await node('#2').click();
    await grid('geRanges').locator('tbody tr input[name=FromPoints]').first().waitFor();
    assert.equal(await grid('geRanges').locator('tbody tr input[name=FromPoints]').count(), 1);
    await page.screenshot({ path: path.join(shotDir, 'pelta-bonus-reopened.png'), fullPage: true });
  });
});
