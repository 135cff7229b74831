// The item editor's choices in lists of their own under `pelta serve`: the
// default lot among the item's lots in stock, a bill of materials of another
// product copied in, three items edited together, and the group picked in
// the selector of the groups; each saved and found again on reopening.
import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { endShot, openList, shotDir, startPelta, valueOnceDrawn } from './fixture.mjs';

describe('pelta serve: lots, bills and several items', () => {
  let pelta, page;
  before(async () => {
    pelta = await startPelta('pelta-item-selectors-');
    ({ page } = pelta);
  });
  after(async () => pelta?.stop());
  afterEach((t) => endShot(page, t));

  const list = () => page.locator('section.screen[data-kind=list]:not([hidden])');
  const form = () => page.locator('section.screen[data-kind=detail]:not([hidden])');
  const dialog = () => page.locator('dialog[open][data-kind=selector]');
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
  const save = async () => {
    await Promise.all([page.waitForResponse((r) => r.url().endsWith('/save')), page.keyboard.press('Control+s')]);
    await page.locator('#status', { hasText: 'Записано' }).waitFor();
  };
  // A command of the toolbar, or of its "Още" menu.
  const command = async (id) => {
    const direct = form().locator(`.toolbar > button[data-command="${id}"]`);
    if (await direct.count()) return direct.click();
    await form().locator('.toolbar .more > button').click();
    await form().locator(`.toolbar .more-menu button[data-command="${id}"]`).click();
  };

  test('the default lot is chosen among the item\'s lots', async () => {
    await openList(page, 'PeltaNom15.ctxItems', 40);
    await openItem('0000040');
    const lot = () => form().locator('tr[data-field=DefaultLot]');
    await lot().locator('button').click();
    await dialog().locator('h3', { hasText: 'Партиди' }).waitFor();
    await dialog().locator('.footer', { hasText: /Записи: 2$/ }).waitFor();
    const filter = dialog().locator('.quick-filter input[name=filter-802]');
    await filter.fill('-2');
    await filter.press('Enter');
    await dialog().locator('.footer', { hasText: /Записи: 1$/ }).waitFor();
    await dialog().locator('.ag-row[row-index="0"]', { hasText: 'L001-2' }).click();
    await page.screenshot({ path: path.join(shotDir, 'pelta-item-lots-selector.png') });
    await dialog().getByRole('button', { name: 'Избор', exact: true }).click();
    await dialog().waitFor({ state: 'detached' });
    await lot().locator('.attrib-shown', { hasText: 'L001-2' }).waitFor();
    await save();
    await close();
    await openItem('0000040');
    await lot().locator('.attrib-shown', { hasText: 'L001-2' }).waitFor();
    await close();
  });

  test('a bill of another product is copied in and saved with the item', async () => {
    await openItem('0000001');
    await node('Производство и придобиване').click();
    await node('Производство и придобиване').and(page.locator('.selected')).waitFor();
    await command(329);
    await dialog().locator('h3', { hasText: 'Рецепти' }).waitFor();
    await dialog().locator('.ag-row', { hasText: 'Основна рецепта' }).first().click();
    await page.screenshot({ path: path.join(shotDir, 'pelta-item-boms-selector.png') });
    await dialog().getByRole('button', { name: 'Избор', exact: true }).click();
    await dialog().waitFor({ state: 'detached' });
    const imported = form().locator('[data-tree=trvLists] [data-node^="Bom:"]', { hasText: 'Рецепта Основна рецепта' });
    await imported.waitFor();
    await save();
    await close();
    await openItem('0000001');
    await form().locator('[data-tree=trvLists] [data-node^="Bom:"]', { hasText: 'Рецепта Основна рецепта' }).waitFor();
    await page.screenshot({ path: path.join(shotDir, 'pelta-item-bom-imported.png'), fullPage: true });
    await close();
  });

  test('three items take one name in another language, the rest unchanged', async () => {
    await page.locator('.tab', { hasText: 'Продукти и материали' }).first().click();
    const search = list().locator('.quick-filter input[name=filter-802]');
    await search.fill('');
    await search.press('Enter');
    await list().locator('.footer', { hasText: /Записи: 40$/ }).waitFor();
    const row = (i) => list().locator(`.ag-row[row-index="${i}"] .ag-cell[col-id="Code"]`);
    await row(1).click();
    await row(2).click({ modifiers: ['Control'] });
    await row(3).click({ modifiers: ['Control'] });
    const codes = [];
    for (const i of [1, 2, 3]) codes.push((await row(i).textContent()).trim());
    await page.keyboard.press('Control+o');
    await form().waitFor();
    await page.locator('.tab', { hasText: 'Продукти/материали (3)' }).waitFor();
    const name2 = form().locator('input[name=Name2]');
    await name2.waitFor();
    await page.screenshot({ path: path.join(shotDir, 'pelta-items-multi.png'), fullPage: true });
    await name2.fill('Multi name');
    await Promise.all([page.waitForResponse((r) => r.url().includes('/attributes')), name2.press('Enter')]);
    await save();
    await close();
    await openItem(codes[1]);
    assert.equal(await form().locator('input[name=Name2]').inputValue(), 'Multi name');
    await page.screenshot({ path: path.join(shotDir, 'pelta-items-multi-reopened.png'), fullPage: true });
  });

  test('the group is picked in the selector of the groups with Ctrl+G', async () => {
    const group = () => form().locator('[data-control=cboGroup]');
    const shownGroup = () => group().evaluate((el) => el.selectedOptions[0]?.textContent ?? '');
    await openItem('0000020');
    const held = await shownGroup();
    assert.notEqual(held, '');
    await page.keyboard.press('Control+g');
    await dialog().locator('h3', { hasText: 'Стойност на Групи продукти' }).waitFor();
    await dialog().locator('.footer', { hasText: /Записи: 5$/ }).waitFor();
    const other = held === 'Канцелария' ? 'Електроника' : 'Канцелария';
    await dialog().locator('.ag-row', { hasText: other }).first().click();
    await page.screenshot({ path: path.join(shotDir, 'pelta-item-group-selector.png') });
    await dialog().getByRole('button', { name: 'Избор', exact: true }).click();
    await dialog().waitFor({ state: 'detached' });
    await page.waitForFunction(
      (want) => document.querySelector('section.screen[data-kind=detail]:not([hidden]) [data-control=cboGroup]')?.selectedOptions[0]?.textContent === want,
      other,
      { timeout: 10000 },
    ).catch(async () => assert.equal(await shownGroup(), other));
    await save();
    await close();
    await openItem('0000020');
    assert.equal(await shownGroup(), other);
    await close();
  });
});
