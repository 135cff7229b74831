// The partners' list and editor under `pelta serve`: a partner found with the
// quick filter, opened, changed and saved; a new one refused once and then saved.
import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { answerDialog, endShot, shotDir, startPelta, valueOnceDrawn } from './fixture.mjs';

describe('pelta serve: partners', () => {
  let pelta, page;
  before(async () => {
    pelta = await startPelta('pelta-partners-');
    ({ page } = pelta);
  });
  after(async () => pelta?.stop());

  afterEach((t) => endShot(page, t));
  const list = () => page.locator('section.screen[data-kind=list]');
  const form = () => page.locator('section.screen[data-kind=detail]');
  const footer = (n) => list().locator('.footer', { hasText: new RegExp(`Записи: ${n}$`) });
  const search = () => list().locator('.quick-filter input[name^=filter-]');
  const cell = (row, column) => list().locator(`.ag-row[row-index="${row}"] .ag-cell[col-id="${column}"]`);
  const find = async (text) => {
    await search().fill(text);
    await search().press('Enter');
  };
  let name;

  test('the partners\' list shows the demo partners and its quick filter', async () => {
    await page.locator('#lists a[data-list="PeltaNom15.ctxContragents"]').click();
    await footer(40).waitFor();
    assert.equal(await page.locator('.tab.active').textContent(), 'Контрагенти');
    assert.equal(await list().locator('.quick-filter .hint').textContent(),
      "(префикс '/' за търсене по код, '//' за търсене по адрес и др.)");
    assert.equal(await list().locator('.quick-filter .caption').textContent(), 'Търсене');
    await cell(2, 'Name').waitFor();
    await page.screenshot({ path: path.join(shotDir, 'pelta-partners.png') });
  });

  test('a partner is found with the quick filter, opened, changed and saved', async () => {
    name = (await cell(2, 'Name').textContent()).trim();
    assert.ok(name.length > 3, name);
    await find(name);
    await footer(1).waitFor();
    await list().locator('.ag-row', { hasText: name }).first().dblclick();
    await form().waitFor();
    assert.equal(await form().locator('[data-control=txtName]').inputValue(), name);
    await page.screenshot({ path: path.join(shotDir, 'pelta-partner-form.png'), fullPage: true });
    const phone = form().locator('input[name=Phone]');
    await phone.fill('+359 2 9876543');
    await Promise.all([page.waitForResponse((r) => r.url().includes('/attributes')), phone.press('Enter')]);
    await page.keyboard.press('Control+s');
    await page.locator('#status', { hasText: 'Записано' }).waitFor();

    await page.locator('.tab', { hasText: 'Контрагенти' }).click();
    await footer(1).waitFor();
    // The address search ("//") looks in the phones too: the saved one is found.
    await find('//2 9876543');
    await footer(1).waitFor();
    await list().locator('.ag-row', { hasText: name }).waitFor();
    await page.screenshot({ path: path.join(shotDir, 'pelta-partners-found.png') });
  });

  test('the note is one rich field: what is typed bold stays bold, and the list searches its text', async () => {
    await find(name);
    await footer(1).waitFor();
    await list().locator('.ag-row', { hasText: name }).first().dblclick();
    await form().waitFor();
    // One note, not a plain and a formatted one side by side.
    assert.equal(await form().locator('.caption', { hasText: /^Забележка$/ }).count(), 1);
    const note = form().locator('[data-control=rchNoteRtf] .rich-text');
    await note.click();
    await page.keyboard.press('Control+a');
    await page.keyboard.press('Delete');
    await page.keyboard.type('Доставка ');
    await page.keyboard.press('Control+b');
    await page.keyboard.type('само сутрин');
    await page.keyboard.press('Control+b');
    await page.keyboard.press('Enter');
    // The formatting buttons do the same with the mouse.
    await form().locator('[data-control=rchNoteRtf] button[title^="Курсив"]').click();
    await page.keyboard.type('до 11 ч.');
    await page.screenshot({ path: path.join(shotDir, 'pelta-partner-note.png'), fullPage: true });
    await page.keyboard.press('Control+s');
    await page.locator('#status', { hasText: 'Записано' }).waitFor();
    await form().locator('button.close').click();
    await form().waitFor({ state: 'detached' });

    // The list searches the note's plain text.
    await find('//само сутрин');
    await footer(1).waitFor();
    await list().locator('.ag-row', { hasText: name }).first().dblclick();
    await form().waitFor();
    const again = form().locator('[data-control=rchNoteRtf] .rich-text');
    await again.locator('b', { hasText: 'само сутрин' }).waitFor();
    await again.locator('i', { hasText: 'до 11 ч.' }).waitFor();
    assert.equal((await again.innerText()).replace(/\n+/g, '|'), 'Доставка само сутрин|до 11 ч.');
    await form().locator('button.close').click();
    await form().waitFor({ state: 'detached' });
    await find('');
    await footer(40).waitFor();
  });

  test('a new partner is refused once, then saved and found in the list', async () => {
    await list().locator('.ag-row').first().click();
    await page.keyboard.press('Control+n');
    await form().waitFor();
    const field = (name) => form().locator(`[data-control=${name}]`);
    // The form the list reuses is drawn anew for the new partner.
    assert.equal(await valueOnceDrawn(field('txtName'), ''), '');
    await field('txtAddress').fill('гр. Варна, ул. Тестова 1');
    await page.keyboard.press('Control+s');
    await answerDialog(page, 'Невалидно име', 'OK');
    await field('txtName').fill('Браузър Тест ООД');
    await field('txtBulstat').fill('203040500');
    const persons = form().locator('.grid[data-grid=gePersons]');
    await persons.locator('button[data-action=addrow]').click();
    await persons.locator('tbody tr').last().locator('input[name=Name]').fill('Иван Тестов');
    await page.screenshot({ path: path.join(shotDir, 'pelta-partner-new.png'), fullPage: true });
    await page.keyboard.press('Control+s');
    await page.locator('#status', { hasText: 'Записано' }).waitFor();

    await page.locator('.tab', { hasText: 'Контрагенти' }).click();
    await find('Браузър Тест');
    await footer(1).waitFor();
    await list().locator('.ag-row', { hasText: 'Браузър Тест ООД' }).waitFor();
    await find('');
    await footer(41).waitFor();
  });
});
