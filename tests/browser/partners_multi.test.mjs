// Three partners marked in the list and opened together: the editor of
// several partners is captioned with their number, greys what they do not
// share, and a phone typed once is saved to all three and shown as theirs
// when they are opened again; a settlement chosen from its list offers only
// its own streets.
import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { endShot, openList, shotDir, startPelta } from './fixture.mjs';

describe('several partners at once', () => {
  let pelta, page;
  before(async () => {
    pelta = await startPelta('pelta-partners-multi-');
    page = pelta.page;
  });
  after(async () => pelta?.stop());
  afterEach((t) => endShot(page, t));

  const list = () => page.locator('section.screen[data-kind=list]:not([hidden])');
  const form = () => page.locator('section.screen[data-kind=detail]:not([hidden])');
  const row = (i) => list().locator(`.ag-row[row-index="${i}"] .ag-cell[col-id="Name"]`);

  test('three marked partners take one phone, and what differs is greyed', async () => {
    await openList(page, 'PeltaNom15.ctxContragents', /\d+/.source);
    await row(1).click();
    await row(2).click({ modifiers: ['Control'] });
    await row(3).click({ modifiers: ['Control'] });
    const names = [];
    for (const i of [1, 2, 3]) names.push((await row(i).textContent()).trim());
    await page.keyboard.press('Control+o');
    await form().waitFor();
    await page.locator('.tab', { hasText: 'Контрагенти (3)' }).waitFor();
    // The demo's partners differ in their phones: the row is greyed.
    await form().locator('.attrib-grid tr[data-style=Inactive]', { hasText: 'Телефони' }).waitFor();
    await page.screenshot({ path: path.join(shotDir, 'partners-multi.png'), fullPage: true });
    const phone = form().locator('input[name=Phone]');
    // The field tells the partners' phones differ, and holds nothing of its own.
    assert.equal(await phone.getAttribute('placeholder'), '(Различни)');
    assert.equal(await phone.inputValue(), '');
    await phone.fill('+359 2 5550000');
    await Promise.all([page.waitForResponse((r) => r.url().includes('/attributes')), phone.press('Enter')]);
    await page.keyboard.press('Control+s');
    await page.locator('#status', { hasText: 'Записано' }).waitFor();
    // Closed, so that opening them again reads them anew.
    await form().locator('.toolbar button.close').click();
    await page.locator('.tab', { hasText: 'Контрагенти (3)' }).waitFor({ state: 'detached' });

    await page.locator('.tab', { hasText: /^Контрагенти$/ }).click();
    const search = list().locator('.quick-filter input[name^=filter-]').first();
    await search.fill('//5550000');
    await search.press('Enter');
    await list().locator('.footer', { hasText: /Записи: 3$/ }).waitFor();
    const found = (await list().locator('.ag-row .ag-cell[col-id="Name"]').allTextContents()).map((t) => t.trim());
    assert.deepEqual(found.sort(), names.sort());

    // The three opened together again: the phone is theirs alike now, not greyed.
    await row(0).click();
    await row(1).click({ modifiers: ['Control'] });
    await row(2).click({ modifiers: ['Control'] });
    await page.keyboard.press('Control+o');
    await page.locator('.tab', { hasText: 'Контрагенти (3)' }).waitFor();
    await page.waitForFunction(
      () => document.querySelector('section.screen[data-kind=detail]:not([hidden]) input[name=Phone]')?.value === '+359 2 5550000',
    );
    assert.equal(await form().locator('.attrib-grid tr[data-style=Inactive]', { hasText: 'Телефони' }).count(), 0);
    // Their credit limits differ: a number's row says so greyed, as a text's does.
    const limit = form().locator('input[name=CreditLimitation]');
    assert.equal(await limit.getAttribute('placeholder'), '(Различни)');
    assert.equal(await limit.inputValue(), '');
    // Their types differ too: the list's "(Различни)" is greyed as the texts are.
    const type = form().locator('select[name=CgType_ID]');
    assert.equal(await type.locator('option:checked').textContent(), '(Различни)');
    assert.equal(await type.evaluate((el) => getComputedStyle(el).fontStyle), 'italic');
    await page.screenshot({ path: path.join(shotDir, 'partners-multi-reopened.png'), fullPage: true });
  });

  test('a settlement chosen from its list narrows the streets offered to its own', async () => {
    // The list the first test left searched: every partner again.
    await page.locator('.tab', { hasText: /^Контрагенти$/ }).first().click();
    const search = list().locator('.quick-filter input[name^=filter-]').first();
    await search.waitFor();
    await search.fill('');
    await search.press('Enter');
    await list().locator('.footer', { hasText: /Записи: 40$/ }).waitFor();
    await row(4).click();
    await row(5).click({ modifiers: ['Control'] });
    await page.keyboard.press('Control+o');
    await page.locator('.tab', { hasText: 'Контрагенти (2)' }).waitFor();
    const city = form().locator('select[name=City_ID]');
    await city.selectOption({ label: 'Русе' });
    // The demo's Русе: postal code 7000, its own streets shown by prefix and name.
    await page.waitForFunction(
      () => document.querySelector('section.screen[data-kind=detail]:not([hidden]) input[name=PostalCode]')?.value === '7000',
    );
    const street = form().locator('select[name=Street_ID]');
    await street.locator('option', { hasText: 'бул. Липник' }).waitFor({ state: 'attached' });
    const offered = await street.locator('option').allTextContents();
    assert.ok(offered.includes('ул. Шипка'), offered.join());
    assert.ok(!offered.includes('бул. Черни връх'), 'a street of София is not offered');
    await street.selectOption({ label: 'бул. Липник' });
    await form().locator('tr[data-field=Street_ID]').waitFor();
    await page.screenshot({ path: path.join(shotDir, 'partners-multi-street.png'), fullPage: true });
    await page.keyboard.press('Control+s');
    await page.locator('#status', { hasText: 'Записано' }).waitFor();
  });
});
