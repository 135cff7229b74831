// The flat reference lists under `pelta serve`: a kind chosen in the tree,
// editing switched on, rows added and changed, a refused row kept in edit
// with its message, the edits saved, and the list reopened with them.
import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { answerDialog, endShot, shotDir, startPelta } from './fixture.mjs';

describe('pelta serve: flat reference lists', () => {
  let pelta, page;
  before(async () => {
    pelta = await startPelta('pelta-flat-');
    ({ page } = pelta);
  });
  after(async () => pelta?.stop());

  afterEach((t) => endShot(page, t));
  const list = () => page.locator('section.screen[data-kind=list]:not([hidden])');
  const footer = (n) => list().locator('.footer', { hasText: new RegExp(`Записи: ${n}$`) });
  const node = (key) => list().locator(`[data-tree] button[data-node="${key}"]`);
  const editCommand = () => list().locator('.toolbar button[data-command="919"]');
  const table = () => list().locator('.grid.rows-table');
  // The row whose code field holds `code` (a field's value is no attribute).
  const row = async (code) => {
    const rows = table().locator('tbody tr');
    const index = await rows.evaluateAll((trs, c) => trs.findIndex((tr) => tr.querySelector('input[name=Code]')?.value === c), code);
    assert.ok(index >= 0, code);
    return rows.nth(index);
  };
  // A new row, once the table is drawn with it.
  const addRow = async () => {
    const rows = table().locator('tbody tr');
    const before = await rows.count();
    await table().locator('button[data-action=addrow]').click();
    await rows.nth(before).waitFor();
    return rows.nth(before);
  };
  const open = async () => {
    await page.locator('#lists a[data-list="PeltaNom15.ctxFlat"]').click();
    await list().locator('[data-tree]').waitFor();
  };

  test('a kind is chosen in the tree of the six groups', async () => {
    await open();
    assert.equal(await page.locator('.tab.active').textContent(), 'Референтни номенклатури');
    const groups = await list().locator('[data-tree] button[data-node$="Par"]').allTextContents();
    assert.deepEqual(groups, ['Търговска система', 'Счетоводство', 'Интрастат', 'Дълготрайни активи', 'ТРЗ', 'Организация']);
    // Currencies first, read-only until editing is switched on.
    await footer(16).waitFor();
    await list().locator('.ag-row', { hasText: 'Български лев' }).waitFor();
    await node('34#').click();
    await footer(40).waitFor();
    await list().locator('.ag-row', { hasText: 'Австрия' }).waitFor();
    await node('4#').click();
    await footer(5).waitFor();
    assert.equal(await editCommand().textContent(), 'Редакция');
    await page.screenshot({ path: path.join(shotDir, 'pelta-flat.png') });
  });

  test('rows are added and changed in place, a refused row stays with its message, and the edits are saved', async () => {
    await editCommand().click();
    await table().waitFor();
    assert.equal(await editCommand().textContent(), 'Край на редакцията');
    // A new measure.
    let added = await addRow();
    await added.locator('input[name=Code]').fill('пак');
    await added.locator('input[name=Code]').press('Tab');
    await added.locator('input[name=Name]').fill('Пакет');
    await added.locator('input[name=Name]').press('Tab');
    // Another one without a name is refused when the person leaves it.
    added = await addRow();
    await added.locator('input[name=Code]').fill('ст');
    await added.locator('input[name=Code]').press('Tab');
    await table().locator('button[data-action=addrow]').click();
    await answerDialog(page, "Полето 'Име' трябва да има стойност.", 'OK');
    // Still there, in edit: the name is given.
    const pending = table().locator('tbody tr').last();
    assert.equal(await pending.locator('input[name=Code]').inputValue(), 'ст');
    await pending.locator('input[name=Name]').fill('Стек');
    await pending.locator('input[name=Name]').press('Tab');
    // A measure renamed.
    const litre = await row('л');
    await litre.locator('input[name=Name]').fill('Литри');
    await litre.locator('input[name=Name]').press('Tab');
    await page.screenshot({ path: path.join(shotDir, 'pelta-flat-editing.png'), fullPage: true });
    // Editing ends: the edits are saved and the grid is read-only again.
    await editCommand().click();
    await footer(7).waitFor();
    await list().locator('.ag-row', { hasText: 'Пакет' }).waitFor();
    assert.equal(await editCommand().textContent(), 'Редакция');
  });

  test('reopened, the list shows the kind chosen with the saved rows', async () => {
    await list().locator('.toolbar button.close').click();
    await list().waitFor({ state: 'detached' });
    await open();
    await footer(16).waitFor();
    await node('4#').click();
    await footer(7).waitFor();
    for (const text of ['Пакет', 'Стек', 'Литри']) await list().locator('.ag-row', { hasText: text }).waitFor();
    assert.equal(await list().locator('.ag-row', { hasText: 'Литър' }).count(), 0);
    await page.screenshot({ path: path.join(shotDir, 'pelta-flat-reopened.png') });
  });
});
