// The dimensions under `pelta serve`: a new list named by the screen, values
// typed into it, dragged onto another list's node with the mouse and moved
// back with Ctrl+M, saved, and found where they were left after a reopen;
// the tab strip and the tree choosing the same, and the quick find.
import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { answerDialog, endShot, shotDir, startPelta } from './fixture.mjs';

describe('pelta serve: dimensions', () => {
  let pelta, page;
  before(async () => {
    pelta = await startPelta('pelta-dimensions-');
    ({ page } = pelta);
  });
  after(async () => pelta?.stop());

  afterEach((t) => endShot(page, t));
  const list = () => page.locator('section.screen[data-kind=list]:not([hidden])');
  const rows = () => list().locator('.grid.rows-table');
  const node = (text) => list().locator('[data-tree=tvLists] button', { hasText: new RegExp(`^${text.replace(/[[\]]/g, '\\$&')}$`) });
  const names = async () => rows().locator('tbody tr input[name=Name]').evaluateAll((inputs) => inputs.map((i) => i.value));
  const open = async () => {
    await page.locator('#lists a[data-list="PeltaNom15.ctxDimensions"]').click();
    await node('Групи продукти').waitFor();
  };
  const waitNames = async (expected) => {
    await page
      .waitForFunction(
        (want) => JSON.stringify([...document.querySelectorAll('section.screen[data-kind=list]:not([hidden]) tbody tr input[name=Name]')].map((i) => i.value)) === want,
        JSON.stringify(expected),
        { timeout: 10000 },
      )
      .catch(async () => assert.deepEqual(await names(), expected));
  };
  const newList = async (proposed) => {
    await page.keyboard.press('Control+n');
    const dialog = page.locator('dialog[open]');
    await dialog.getByText('Име на нов списък').waitFor();
    assert.equal(await dialog.locator('input[name=value]').inputValue(), proposed);
    await dialog.getByRole('button', { name: 'OK', exact: true }).click();
    await dialog.waitFor({ state: 'hidden' });
    await node(proposed).and(list().locator('button.selected')).waitFor();
  };
  const addValue = async (name) => {
    // The new row is typed in once it is drawn, not in the last row before it.
    const before = await rows().locator('tbody tr').count();
    await rows().locator('button[data-action=addrow]').click();
    await rows().locator('tbody tr').nth(before).waitFor();
    const added = rows().locator('tbody tr').nth(before);
    await added.locator('input[name=Name]').fill(name);
    await Promise.all([page.waitForResponse((r) => r.url().includes('/cells')), added.locator('input[name=Name]').press('Tab')]);
  };

  // The list saves with Ctrl+S (its command "Запис"); the tab is then no
  // longer marked as changed.
  const saveList = async () => {
    await Promise.all([page.waitForResponse((r) => r.url().includes('/execute')), page.keyboard.press('Control+s')]);
    await page.waitForFunction(() => !document.querySelector('.tab.active')?.classList.contains('modified'));
  };

  test('lists are named in turn, values are dragged onto another list and moved back by the keyboard', async () => {
    await open();
    assert.equal(await page.locator('.tab.active').textContent(), 'Потребителски дименсии');
    await waitNames(['Битова химия', 'Електроника', 'Канцелария', 'Напитки', 'Храни']);
    await newList('Нов списък');
    await addValue('Червен');
    await addValue('Син');
    await newList('Нов списък [2]');
    await node('Нов списък').click();
    await waitNames(['Червен', 'Син']);

    // Both values marked and dragged by a handle onto the other list's node.
    const red = rows().locator('tbody tr', { has: page.locator('input[name=Name]') }).nth(0);
    const blue = rows().locator('tbody tr', { has: page.locator('input[name=Name]') }).nth(1);
    await red.locator('.drag-handle').click({ modifiers: ['Control'] });
    await blue.locator('.drag-handle').click({ modifiers: ['Control'] });
    await blue.locator('.drag-handle').dragTo(node('Нов списък [2]'));
    await node('Нов списък [2]').and(list().locator('button.selected')).waitFor();
    await waitNames(['Червен', 'Син']);
    await page.screenshot({ path: path.join(shotDir, 'pelta-dimensions-dropped.png'), fullPage: true });

    // One back by the keyboard: Ctrl+M asks for the list by name.
    await rows().locator('tbody tr input[name=Name]').first().click();
    await page.keyboard.press('Control+m');
    const dialog = page.locator('dialog[open]');
    await dialog.getByText('Преместване в списък').waitFor();
    await dialog.locator('input[name=value]').fill('Нов списък');
    await dialog.getByRole('button', { name: 'OK', exact: true }).click();
    await node('Нов списък').and(list().locator('button.selected')).waitFor();
    await waitNames(['Червен']);
    await saveList();
  });

  test('a value name taken in another list is refused with the list named', async () => {
    await node('Нов списък [2]').click();
    await addValue('Напитки');
    // Leaving the row (the save does) checks it.
    const executed = page.waitForResponse((r) => r.url().includes('/execute'));
    await page.keyboard.press('Control+s');
    await answerDialog(page, "Стойност с това име вече е въведена в списък 'Групи продукти'.", 'OK');
    await executed;
    // The rows read again after the refused save are the same rows: they take
    // their values in place and leave the cell being typed in alone.
    await rows().locator('tbody tr input[name=Name]').last().fill('Зелен');
    await rows().locator('tbody tr input[name=Name]').last().press('Tab');
    // The name is the row's once the screen holds it (sent on leaving the
    // cell, or at once when the rows were drawn anew while it was typed).
    await page.waitForFunction(() =>
      [...document.querySelectorAll('section.screen[data-kind=list]:not([hidden]) input[name=Name]')].some((i) => i.value === 'Зелен' && i.dataset.held === 'Зелен'),
    );
    await saveList();
  });

  test('reopened, the values are in the lists they were moved to', async () => {
    await list().locator('.toolbar button.close').click();
    await list().waitFor({ state: 'detached' });
    await open();
    await node('Нов списък [2]').click();
    await waitNames(['Зелен', 'Син']);
    await node('Продукти и материали').click();
    // The dimensions of products: the demo's group of products and its
    // description for the web shop.
    await waitNames(['Групи продукти', 'Описание за уеб магазин']);
    await page.screenshot({ path: path.join(shotDir, 'pelta-dimensions-reopened.png'), fullPage: true });
  });

  test('the tab strip and the tree choose the same, and the quick find looks in descriptions after a slash', async () => {
    const tabs = list().locator('.form-tabs[role=tablist]');
    const shownTab = () => tabs.locator('[role=tab][aria-selected=true]');
    const search = () => list().locator('.quick-filter input[name^=filter-]');
    assert.deepEqual(await tabs.locator('[role=tab]').allTextContents(),
      ['Списъци', 'Контрагенти', 'Продукти и материали', 'Договори', 'Поделения', 'Машини']);
    await shownTab().filter({ hasText: 'Продукти и материали' }).waitFor();
    assert.equal(await list().locator('.quick-filter .hint').textContent(), "(префикс '/' за описание)");
    // The lists' tab goes back to the list last shown.
    await tabs.locator('[role=tab]', { hasText: 'Списъци' }).click();
    await node('Нов списък [2]').and(list().locator('button.selected')).waitFor();
    await waitNames(['Зелен', 'Син']);
    // The tree's node turns the tab; the arrows move along the strip.
    await node('Контрагенти').click();
    await shownTab().filter({ hasText: 'Контрагенти' }).waitFor();
    await shownTab().press('ArrowRight');
    await node('Продукти и материали').and(list().locator('button.selected')).waitFor();
    await waitNames(['Групи продукти', 'Описание за уеб магазин']);
    // A description typed into the dimension's row is found after a "/".
    const description = rows().locator('tbody tr input[name=Description]').first();
    await description.fill('Основна класификация');
    await Promise.all([page.waitForResponse((r) => r.url().includes('/cells')), description.press('Tab')]);
    await search().fill('/класиф');
    await search().press('Enter');
    await waitNames(['Групи продукти']);
    await search().fill('класиф');
    await search().press('Enter');
    await waitNames([]);
    await page.screenshot({ path: path.join(shotDir, 'pelta-dimensions-tabs.png'), fullPage: true });
    await search().fill('');
    await search().press('Enter');
    await waitNames(['Групи продукти', 'Описание за уеб магазин']);
    await saveList();
    await list().locator('.toolbar button.close').click();
    await list().waitFor({ state: 'detached' });
    await open();
    await shownTab().filter({ hasText: 'Продукти и материали' }).waitFor();
    await waitNames(['Групи продукти', 'Описание за уеб магазин']);
    assert.equal(await rows().locator('tbody tr input[name=Description]').first().inputValue(), 'Основна класификация');
  });
});
