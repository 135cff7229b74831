// A dimension's values under `pelta serve`: a value opened from the
// dimensions screen in its own editor, renamed, saved and found again after
// a reopen; the default value of a dimension chosen in the selector of its
// list's values, saved and read again.
import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { endShot, shotDir, startPelta } from './fixture.mjs';

describe('pelta serve: dimension values', () => {
  let pelta, page;
  before(async () => {
    pelta = await startPelta('pelta-dimvalues-');
    ({ page } = pelta);
  });
  after(async () => pelta?.stop());
  afterEach((t) => endShot(page, t));

  const list = () => page.locator('section.screen[data-kind=list]:not([hidden])');
  const form = () => page.locator('section.screen[data-kind=detail]:not([hidden])');
  const rows = () => list().locator('.grid.rows-table');
  const node = (text) => list().locator('[data-tree=tvLists] button', { hasText: new RegExp(`^${text}$`) });
  // The row of the value or dimension named so (the names are in fields).
  const row = async (name) => {
    const index = (await names()).indexOf(name);
    assert.notEqual(index, -1, `no row ${name}`);
    return rows().locator('tbody tr').filter({ has: page.locator('input[name=Name]') }).nth(index);
  };
  const names = () => rows().locator('tbody tr input[name=Name]').evaluateAll((inputs) => inputs.map((i) => i.value));
  const waitNames = async (expected) => {
    await page
      .waitForFunction(
        (want) => JSON.stringify([...document.querySelectorAll('section.screen[data-kind=list]:not([hidden]) tbody tr input[name=Name]')].map((i) => i.value)) === want,
        JSON.stringify(expected),
        { timeout: 10000 },
      )
      .catch(async () => assert.deepEqual(await names(), expected));
  };
  // The dimension's default as the person reads it (a field of its row).
  const shownDefault = async (text) => {
    await page
      .waitForFunction(
        (want) => document.querySelector('section.screen[data-kind=list]:not([hidden]) tbody tr input[name=DefValueText]')?.value === want,
        text,
        { timeout: 10000 },
      )
      .catch(async () => assert.equal(await rows().locator('tbody tr input[name=DefValueText]').first().inputValue(), text));
  };
  const open = async () => {
    await page.locator('#lists a[data-list="PeltaNom15.ctxDimensions"]').click();
    await node('Групи продукти').waitFor();
  };
  const close = async (screen) => {
    await screen.locator('.toolbar button.close').click();
    await screen.waitFor({ state: 'detached' });
  };
  // A command of the toolbar, or of its "Още" menu.
  const command = async (screen, id) => {
    const direct = screen.locator(`.toolbar > button[data-command="${id}"]`);
    if (await direct.count()) return direct.click();
    await screen.locator('.toolbar .more > button').click();
    await screen.locator(`.toolbar .more-menu button[data-command="${id}"]`).click();
  };
  const editValue = async (name) => {
    await (await row(name)).locator('input[name=Name]').click();
    await page.keyboard.press('Control+o');
    await form().locator('[data-control=txtName]').waitFor();
  };

  test('a value is edited in its own editor and the dimensions screen follows', async () => {
    await open();
    await waitNames(['Битова химия', 'Електроника', 'Канцелария', 'Напитки', 'Храни']);
    await editValue('Напитки');
    assert.equal(await form().locator('[data-control=txtName]').inputValue(), 'Напитки');
    await form().locator('[data-control=txtName]').fill('Напитки и сокове');
    await form().locator('[data-control=txtCode]').fill('NAP');
    await form().locator('[data-control=txtCode]').press('Tab');
    await page.screenshot({ path: path.join(shotDir, 'pelta-dimvalue-editor.png'), fullPage: true });
    await page.keyboard.press('Control+s');
    await page.locator('#status', { hasText: 'Записано' }).waitFor();
    await close(form());
    await waitNames(['Битова химия', 'Електроника', 'Канцелария', 'Напитки и сокове', 'Храни']);
  });

  test('reopened, the value has its new name and code', async () => {
    await close(list());
    await open();
    await waitNames(['Битова химия', 'Електроника', 'Канцелария', 'Напитки и сокове', 'Храни']);
    await editValue('Напитки и сокове');
    assert.equal(await form().locator('[data-control=txtName]').inputValue(), 'Напитки и сокове');
    assert.equal(await form().locator('[data-control=txtCode]').inputValue(), 'NAP');
    await close(form());
  });

  test('the value\'s editor shows the products and the partners that carry it', async () => {
    await editValue('Храни');
    const nav = form().locator('nav.form-tree button');
    await form().locator('nav.form-tree button[data-node="#1"]').waitFor();
    assert.deepEqual(await nav.allTextContents(), ['Списъци', 'Връзки от продукти', 'Връзки от контрагенти']);
    // As many products as the value counts, the last of them drawn too.
    const products = form().locator('.grid[data-grid=geItems]');
    await products.locator('.ag-row[row-index="0"]').first().waitFor();
    const shown = Number(await form().locator('[data-control=txtNumItems]').inputValue());
    assert.ok(shown > 1, String(shown));
    await products.locator(`.ag-row[row-index="${shown - 1}"]`).first().waitFor();
    assert.equal(await products.locator(`.ag-row[row-index="${shown}"]`).count(), 0);
    assert.equal(await form().locator('[data-control=txtNumCgs]').inputValue(), '0');
    await page.screenshot({ path: path.join(shotDir, 'pelta-dimvalue-links.png'), fullPage: true });
    await form().locator('nav.form-tree button[data-node="#2"]').click();
    await form().locator('.grid[data-grid=geContragents]').waitFor();
    await form().locator('.grid[data-grid=geItems]').waitFor({ state: 'hidden' });
    await close(form());
  });

  test('the default value of a dimension is chosen in the selector of its values', async () => {
    await node('Продукти и материали').click();
    await waitNames(['Групи продукти', 'Описание за уеб магазин']);
    await (await row('Групи продукти')).locator('input[name=Name]').click();
    await command(list(), 10504);
    const dialog = page.locator('dialog[open][data-kind=selector]');
    await dialog.locator('h3', { hasText: 'Стойност на Групи продукти' }).waitFor();
    await dialog.locator('.footer', { hasText: /Записи: 5$/ }).waitFor();
    await dialog.locator('.ag-row', { hasText: 'Храни' }).click();
    await page.screenshot({ path: path.join(shotDir, 'pelta-dimvalue-selector.png'), fullPage: true });
    await dialog.getByRole('button', { name: 'Избор', exact: true }).click();
    await dialog.waitFor({ state: 'detached' });
    // The dimension's row shows the chosen value at once.
    await shownDefault('Храни');
    // The choice is saved with the screen's other edits and read back.
    await Promise.all([page.waitForResponse((r) => r.url().includes('/execute')), page.keyboard.press('Control+s')]);
    await page.waitForFunction(() => !document.querySelector('.tab.active')?.classList.contains('modified'));
    await close(list());
    await open();
    await node('Продукти и материали').click();
    await shownDefault('Храни');
    await page.screenshot({ path: path.join(shotDir, 'pelta-dimvalue-default.png'), fullPage: true });
  });

  test('several values are ticked in the selector with a click, Space and Insert', async () => {
    await node('Продукти и материали').click();
    await waitNames(['Групи продукти', 'Описание за уеб магазин']);
    const dimension = await row('Групи продукти');
    await dimension.locator('select[name=ValueType]').selectOption({ label: 'Множество' });
    await dimension.locator('input[name=Name]').click();
    await command(list(), 10504);
    // The screen's edit is saved first, when the person agrees.
    const question = page.locator('dialog[open]', { hasText: 'запишете' });
    await question.getByRole('button', { name: 'Да', exact: true }).click();
    const dialog = page.locator('dialog[open][data-kind=selector]');
    await dialog.locator('h3', { hasText: 'Стойности на Групи продукти' }).waitFor();
    const valueRow = (name) => dialog.locator('.ag-row', { hasText: name });
    const tickOf = async (name) => valueRow(name).locator('input[type=checkbox]');
    // The value held (Храни) opens ticked.
    await page.waitForFunction(() => document.querySelectorAll('dialog[open] .ag-row input[type=checkbox]').length === 5);
    assert.equal(await (await tickOf('Храни')).isChecked(), true);
    // A click on a box ticks its row; Space and Insert the row stood on.
    await (await tickOf('Напитки')).click();
    await valueRow('Електроника').locator('[col-id=FullName]').click();
    await page.keyboard.press('Space');
    await valueRow('Храни').locator('[col-id=FullName]').click();
    await page.keyboard.press('Insert');
    await page.waitForFunction(() => {
      const ticked = [...document.querySelectorAll('dialog[open] .ag-row')].filter((r) => r.querySelector('input[type=checkbox]')?.checked);
      return ticked.length === 2;
    });
    assert.equal(await (await tickOf('Храни')).isChecked(), false);
    assert.equal(await (await tickOf('Напитки')).isChecked(), true);
    assert.equal(await (await tickOf('Електроника')).isChecked(), true);
    await page.screenshot({ path: path.join(shotDir, 'pelta-dimvalue-ticks.png'), fullPage: true });
    await dialog.getByRole('button', { name: 'Избор', exact: true }).click();
    await dialog.waitFor({ state: 'detached' });
    // In the order ticked, at once, and after a save and a reopen.
    await shownDefault('Напитки и сокове; Електроника');
    await Promise.all([page.waitForResponse((r) => r.url().includes('/execute')), page.keyboard.press('Control+s')]);
    await page.waitForFunction(() => !document.querySelector('.tab.active')?.classList.contains('modified'));
    await close(list());
    await open();
    await node('Продукти и материали').click();
    await shownDefault('Напитки и сокове; Електроника');
    // Typed by the names, as the row shows it.
    const typed = rows().locator('tbody tr input[name=DefValueText]').first();
    await typed.fill('Канцелария; Храни');
    await Promise.all([page.waitForResponse((r) => r.url().includes('/cells')), typed.press('Tab')]);
    await shownDefault('Канцелария; Храни');
    await Promise.all([page.waitForResponse((r) => r.url().includes('/execute')), page.keyboard.press('Control+s')]);
    await page.waitForFunction(() => !document.querySelector('.tab.active')?.classList.contains('modified'));
    await close(list());
    await open();
    await node('Продукти и материали').click();
    await shownDefault('Канцелария; Храни');
    await page.screenshot({ path: path.join(shotDir, 'pelta-dimvalue-typed-default.png'), fullPage: true });
  });
});
