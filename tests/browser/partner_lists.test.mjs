// The partner editor's own lists under `pelta serve`: a person adds a
// delivery address made of its settlement, street and number, a bank account whose IBAN has wrong check digits (kept
// after "Да"), a person and a department linked to them (the person chosen
// in the persons' selector), is refused the delete of the linked address,
// saves, and finds everything on reopening; a dealer's department is chosen
// in the departments' selector.
import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { answerDialog, endShot, openList, shotDir, startPelta } from './fixture.mjs';

describe('pelta serve: the partner\'s own lists', () => {
  let pelta, page, list;
  before(async () => {
    pelta = await startPelta('pelta-partner-lists-');
    ({ page } = pelta);
  });
  after(async () => pelta?.stop());
  afterEach((t) => endShot(page, t));

  const form = () => page.locator('section.screen[data-kind=detail]:not([hidden])');
  const node = (key) => form().locator(`[data-tree=tvLists] button[data-node="${key}"]`);
  const grid = (name) => form().locator(`.grid[data-grid=${name}]`);
  const lastRow = (name) => grid(name).locator('tbody tr').last();
  const choose = async (key) => {
    await Promise.all([page.waitForResponse((r) => r.url().includes('/activate')), node(key).click()]);
    await node(key).and(page.locator('.selected')).waitFor();
  };
  // A cell typed and sent.
  const type = async (gridName, column, text) => {
    const input = lastRow(gridName).locator(`input[name=${column}]`);
    // The rows drawn anew while typing send the text themselves.
    const sent = page.waitForResponse((r) => r.url().includes('/cells'));
    await input.fill(text);
    await input.press('Tab');
    await sent;
  };
  const pick = async (gridName, column, label) => {
    await Promise.all([
      page.waitForResponse((r) => r.url().includes('/cells')),
      lastRow(gridName).locator(`select[name=${column}]`).selectOption({ label }),
    ]);
  };
  // The row of a grid whose text field `column` holds `text`.
  // The row whose field holds the text, once the list chosen has drawn it.
  const rowWith = async (gridName, column, text) => {
    const rows = grid(gridName).locator('tbody tr');
    await page
      .waitForFunction(
        ([g, c, t]) =>
          [...document.querySelectorAll(`section.screen[data-kind=detail]:not([hidden]) .grid[data-grid=${g}] tbody tr input[name=${c}]`)].some((i) => i.value === t),
        [gridName, column, text],
        { timeout: 10000 },
      )
      .catch(() => {});
    for (let i = 0; i < (await rows.count()); i++)
      if ((await rows.nth(i).locator(`input[name=${column}]`).inputValue()) === text) return rows.nth(i);
    assert.fail(`no row of ${gridName} with ${column} ${text}`);
  };
  // A row added: the rows are drawn anew with it, and its first field has the focus.
  const addRow = async (gridName) => {
    const rows = grid(gridName).locator('tbody tr');
    const before = await rows.count();
    await grid(gridName).locator('button[data-action=addrow]').click();
    await rows.nth(before).waitFor();
    await page.waitForFunction((g) => document.activeElement?.closest(`.grid[data-grid=${g}] tbody tr`), gridName);
  };

  test('the lists of a partner are chosen in its side tree', async () => {
    list = await openList(page, 'PeltaNom15.ctxContragents', 40);
    await list.locator('.ag-row', { hasText: 'Алфа Трейд' }).first().dblclick();
    await form().waitFor();
    // The persons are the tree's own list and come first.
    await grid('gePersons').waitFor();
    assert.equal(await node('#0').textContent(), 'Списъци');
    assert.equal(await node('#2').textContent(), 'Банкови сметки');
    assert.equal(await node('#23').textContent(), 'Договори');
    await choose('#9');
    await grid('geCgMinQuo').waitFor();
    await choose('#1');
    await grid('geAddresses').waitFor();
    assert.equal(await grid('gePersons').count(), 0, 'one list at a time');
  });

  // An option of a row's drop-down, once the row offers it; its whole text.
  const offered = async (gridName, column, text) => {
    const option = lastRow(gridName).locator(`select[name=${column}] option`, { hasText: text }).first();
    await option.waitFor({ state: 'attached' });
    return (await option.textContent()).trim();
  };

  test('an address, an account kept after "Да", a person and a department linked to them', async () => {
    // The address is made of its parts: the settlements of the country, the
    // streets of the settlement; its name and postal code follow once it is left.
    await addRow('geAddresses');
    await pick('geAddresses', 'Country_ID', 'България');
    const varna = await offered('geAddresses', 'City_ID', 'гр. Варна [9000]');
    assert.equal(varna, 'гр. Варна [9000] – общ. Варна, обл. Варна');
    await pick('geAddresses', 'City_ID', varna);
    await pick('geAddresses', 'Street_ID', await offered('geAddresses', 'Street_ID', 'ул. Шипка'));
    await type('geAddresses', 'StreetNo', '12');
    await type('geAddresses', 'BlockNo', '3');

    await choose('#2');
    await addRow('geBankAcc');
    await type('geBankAcc', 'Name', 'Сметка Браузър');
    await type('geBankAcc', 'AccountCode', 'BG81 BNBG 9661 1020 3456 78');
    await type('geBankAcc', 'BankCode', 'BNBGBGSD');
    // Leaving the list asks about the IBAN; "Да" keeps it.
    await node('#0').click();
    await answerDialog(page, 'Невалидна контролна цифра на IBAN.', 'Да');
    await node('#0').and(page.locator('.selected')).waitFor();

    await addRow('gePersons');
    await type('gePersons', 'Name', 'Пенка Браузърова');
    await choose('#3');
    await addRow('geDepartments');
    await type('geDepartments', 'Name', 'Поделение Браузър');
    await pick('geDepartments', 'DeliveryAddress_ID', 'ул. Шипка 12, бл. 3');
    // The department's person is chosen among the partner's persons (the new
    // one, not saved yet, among them) through the cell's button "…".
    await lastRow('geDepartments').locator('[name=PrsMolName]').press('F4');
    const dialog = page.locator('dialog[open][data-kind=selector]');
    await dialog.locator('h3', { hasText: 'Персони' }).waitFor();
    await dialog.locator('.ag-row', { hasText: 'Пенка Браузърова' }).click();
    await page.screenshot({ path: path.join(shotDir, 'pelta-partner-person-selector.png'), fullPage: true });
    await dialog.getByRole('button', { name: 'Избор', exact: true }).click();
    await dialog.waitFor({ state: 'detached' });
    await page.waitForFunction(
      () => [...document.querySelectorAll('section.screen[data-kind=detail]:not([hidden]) .grid[data-grid=geDepartments] input[name=PrsMolName]')].some((i) => i.value === 'Пенка Браузърова'),
    );
    await pick('geDepartments', 'BankAcc_ID', 'Сметка Браузър');
    await page.screenshot({ path: path.join(shotDir, 'pelta-partner-departments.png'), fullPage: true });
  });

  test('the address a department links to is not deleted', async () => {
    await choose('#1');
    const row = await rowWith('geAddresses', 'Name', 'ул. Шипка 12, бл. 3');
    assert.equal(await row.locator('input[name=PostalCode]').inputValue(), '9000');
    await row.locator('input[name=Name]').click();
    await page.keyboard.press('Control+Delete');
    await answerDialog(page, "Невъзможно изтриване на адрес на доставка, защото е свързана с поделение 'Поделение Браузър'.", 'OK');
    assert.equal(await row.locator('input[name=Name]').inputValue(), 'ул. Шипка 12, бл. 3');
  });

  test('everything is saved together and there on reopening', async () => {
    await page.keyboard.press('Control+s');
    await page.locator('#status', { hasText: 'Записано' }).waitFor();
    await page.keyboard.press('Escape');
    await form().waitFor({ state: 'hidden' });
    await list.locator('.ag-row', { hasText: 'Алфа Трейд' }).first().dblclick();
    await form().waitFor();
    await choose('#3');
    await grid('geDepartments').locator('tbody tr').first().waitFor();
    const dep = await rowWith('geDepartments', 'Name', 'Поделение Браузър');
    const shown = (column) => dep.locator(`select[name=${column}] option:checked`).textContent();
    assert.equal(await shown('DeliveryAddress_ID'), 'ул. Шипка 12, бл. 3');
    assert.equal(await dep.locator('input[name=PrsMolName]').inputValue(), 'Пенка Браузърова');
    await choose('#2');
    await grid('geBankAcc').locator('tbody tr').first().waitFor();
    const account = await rowWith('geBankAcc', 'Name', 'Сметка Браузър');
    assert.equal(await account.locator('input[name=AccountCode]').inputValue(), 'BG81 BNBG 9661 1020 3456 78');
    await page.screenshot({ path: path.join(shotDir, 'pelta-partner-accounts.png'), fullPage: true });
    // The address keeps its settlement, street and the parts it was named from.
    await choose('#1');
    await grid('geAddresses').locator('tbody tr').first().waitFor();
    const address = await rowWith('geAddresses', 'Name', 'ул. Шипка 12, бл. 3');
    const chosen = (column) => address.locator(`select[name=${column}] option:checked`).textContent();
    assert.equal((await chosen('City_ID')).trim(), 'гр. Варна [9000] – общ. Варна, обл. Варна');
    assert.equal((await chosen('Street_ID')).trim(), 'ул. Шипка');
    assert.equal(await address.locator('input[name=StreetNo]').inputValue(), '12');
    assert.equal(await address.locator('input[name=PostalCode]').inputValue(), '9000');
    await page.screenshot({ path: path.join(shotDir, 'pelta-partner-addresses.png'), fullPage: true });
  });

  test('a dealer\'s department is chosen in the departments\' selector and kept', async () => {
    await choose('#10');
    await grid('geDealersDeps').waitFor();
    const before = await grid('geDealersDeps').locator('tbody tr').count();
    await addRow('geDealersDeps');
    const dealer = lastRow('geDealersDeps').locator('select[name=Dealer_ID]');
    const first = await dealer.locator('option').nth(1).textContent();
    await Promise.all([page.waitForResponse((r) => r.url().includes('/cells')), dealer.selectOption({ index: 1 })]);
    await lastRow('geDealersDeps').locator('button.cell-button').click();
    const dialog = page.locator('dialog[open][data-kind=selector]');
    await dialog.locator('h3', { hasText: 'Поделения' }).waitFor();
    await dialog.locator('.ag-row', { hasText: 'Поделение Браузър' }).click();
    await dialog.getByRole('button', { name: 'Избор', exact: true }).click();
    await dialog.waitFor({ state: 'detached' });
    await page.waitForFunction(
      () => [...document.querySelectorAll('section.screen[data-kind=detail]:not([hidden]) .grid[data-grid=geDealersDeps] input[name=DepName]')].some((i) => i.value === 'Поделение Браузър'),
    );
    await page.keyboard.press('Control+s');
    await page.locator('#status', { hasText: 'Записано' }).waitFor();
    await page.keyboard.press('Escape');
    await form().waitFor({ state: 'hidden' });
    await list.locator('.ag-row', { hasText: 'Алфа Трейд' }).first().dblclick();
    await form().waitFor();
    await choose('#10');
    await grid('geDealersDeps').locator('tbody tr').nth(before).waitFor();
    const row = await rowWith('geDealersDeps', 'DepName', 'Поделение Браузър');
    assert.equal(await row.locator('select[name=Dealer_ID] option:checked').textContent(), first);
    await page.screenshot({ path: path.join(shotDir, 'pelta-partner-dealers.png'), fullPage: true });

    // The selector's "Изчистване" leaves the dealer without a department.
    await row.locator('button.cell-button').click();
    await dialog.locator('h3', { hasText: 'Поделения' }).waitFor();
    await dialog.locator('.ag-row', { hasText: 'Поделение Браузър' }).waitFor();
    await page.screenshot({ path: path.join(shotDir, 'pelta-partner-departments-selector.png'), fullPage: true });
    await dialog.getByRole('button', { name: 'Изчистване', exact: true }).click();
    await dialog.waitFor({ state: 'detached' });
    await page.waitForFunction(
      () => ![...document.querySelectorAll('section.screen[data-kind=detail]:not([hidden]) .grid[data-grid=geDealersDeps] input[name=DepName]')].some((i) => i.value === 'Поделение Браузър'),
    );
    await page.keyboard.press('Control+s');
    await page.locator('#status', { hasText: 'Записано' }).waitFor();
    await page.keyboard.press('Escape');
    await form().waitFor({ state: 'hidden' });
    await list.locator('.ag-row', { hasText: 'Алфа Трейд' }).first().dblclick();
    await form().waitFor();
    await choose('#10');
    await grid('geDealersDeps').locator('tbody tr').nth(before).waitFor();
    const names = await grid('geDealersDeps').locator('input[name=DepName]').evaluateAll((l) => l.map((i) => i.value));
    assert.ok(!names.includes('Поделение Браузър'), names.join());
  });
});
