// Filters as a person uses them: a field that takes a value from a list is a
// drop-down headed by "(Всички)"; the search matches parts of words; Escape
// clears a field and its filter together; the partners' list shows its
// filter tree beside the grid; a bank is searched by typing in its field;
// the items' filter form takes several groups ticked at once, kept as a
// preset and chosen again.
import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { endShot, openList, shotDir, startPelta } from './fixture.mjs';

describe('filters', () => {
  let pelta, page;
  before(async () => {
    pelta = await startPelta('pelta-filters-');
    page = pelta.page;
  });
  after(async () => pelta?.stop());
  afterEach((t) => endShot(page, t));

  const shown = () => page.locator('section.screen:not([hidden])');
  const footer = (n) => shown().locator('.footer', { hasText: new RegExp(`Записи: ${n}$`) });
  const column = async (key) =>
    (await shown().locator(`.ag-row .ag-cell[col-id="${key}"]`).allTextContents()).map((t) => t.trim());
  // What a list shows once drawn: waits until `read` answers what is expected.
  const until = async (read, expected) => {
    let last;
    for (let frame = 0; frame < 2000; ++frame) {
      last = await read();
      if (JSON.stringify(last) === JSON.stringify(expected)) return last;
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
    }
    assert.deepEqual(last, expected);
  };
  const dialog = () => page.locator('dialog[open]').first();
  const over = () => page.locator('dialog#dialog-over[open]');
  const command = async (id) => {
    const direct = shown().locator(`.toolbar > button[data-command="${id}"]`);
    if (await direct.count()) return direct.click();
    await shown().locator('.toolbar .more > button').click();
    await shown().locator(`.toolbar .more-menu button[data-command="${id}"]`).click();
  };
  const openFilter = async () => {
    await command(506);
    await dialog().locator('h3', { hasText: 'Филтър' }).waitFor();
  };
  const picker = (control) => dialog().locator(`.modal-several[data-several="${control}"]`);
  const confirm = async () => {
    await dialog().getByRole('button', { name: 'Потвърждаване', exact: true }).click();
    await page.locator('dialog[open]').waitFor({ state: 'hidden' });
  };

  test('the items\' bands narrow beside the search: a store, a price list, a currency', async () => {
    await openList(page, 'PeltaNom15.ctxItems', 40);
    const filter = (caption) => shown().locator('.quick-filter label', { hasText: caption }).locator('select');
    // The demo's two stores after "(Всички)", and its price lists.
    await filter('Склад').locator('option').nth(2).waitFor({ state: 'attached' });
    assert.equal(await filter('Склад').locator('option').first().textContent(), '(Всички)');
    await filter('Ценова листа').locator('option').nth(1).waitFor({ state: 'attached' });
    // Prices in euro: the first item's 100,15 lev at the fixed 1,95583 are
    // 51,21 euro (100,15 / 1,95583 = 51,2058...); the default brings the lev back.
    await shown().locator('.ag-row[row-index="0"] .ag-cell[col-id="BasePrice"]', { hasText: '100,15' }).waitFor();
    const currency = filter('Валута');
    assert.equal(await currency.locator('option').first().textContent(), '(Подразбиране)');
    await currency.selectOption({ label: 'EUR' });
    await shown().locator('.ag-row[row-index="0"] .ag-cell[col-id="BasePrice"]', { hasText: '51,21' }).waitFor();
    await page.screenshot({ path: path.join(shotDir, 'filters-items-bands.png') });
    await currency.selectOption({ label: '(Подразбиране)' });
    await shown().locator('.ag-row[row-index="0"] .ag-cell[col-id="BasePrice"]', { hasText: '100,15' }).waitFor();
  });

  test('the items\' type is chosen from a drop-down headed by "(Всички)"', async () => {
    await openList(page, 'PeltaNom15.ctxItems', 40);
    const type = shown().locator('.quick-filter select[name=filter-808]');
    // The drop-down may be drawn anew while it is read: each type is waited for.
    for (const t of ['Материал', 'Продукт', 'Услуга', 'Стока'])
      await type.locator('option', { hasText: t }).waitFor({ state: 'attached' });
    assert.equal(await type.locator('option').first().textContent(), '(Всички)');
    // The demo's items take the four types in turn: ten of each.
    await type.selectOption({ label: 'Услуга' });
    await footer(10).waitFor();
    await shown().locator('.ag-row[row-index="9"]').waitFor();
    await until(async () => [...new Set(await column('ItemTypeName'))], ['Услуга']);
    const group = shown().locator('.quick-filter select[name=filter-809]');
    assert.equal(await group.locator('option').first().textContent(), '(Всички)');
    await type.selectOption({ label: '(Всички)' });
    await footer(40).waitFor();
  });

  // Answers travel over several connections: the whole list's count, read
  // before the list was narrowed, may arrive after the narrowed one.
  test('a count read before the type was chosen is not shown after it', async () => {
    const type = shown().locator('.quick-filter select[name=filter-808]');
    await type.selectOption({ label: 'Услуга' });
    await footer(10).waitFor();
    let held, release;
    const released = new Promise((r) => (release = r));
    const fetched = new Promise((resolve) => {
      page.route('**/rows?*', async (route) => {
        if (held) return route.continue();
        held = route;
        const response = await route.fetch(); // answered now, delivered late
        resolve();
        await released;
        await route.fulfill({ response });
      });
    });
    await type.selectOption({ label: '(Всички)' });
    await fetched;
    await type.selectOption({ label: 'Стока' });
    await footer(10).waitFor();
    await until(async () => [...new Set(await column('ItemTypeName'))], ['Стока']);
    const late = page.waitForResponse((r) => r.request() === held.request());
    release();
    await late;
    // The late answer has been read once a few frames have been drawn.
    for (let frame = 0; frame < 10; ++frame) await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
    await page.unroute('**/rows?*');
    assert.equal((await shown().locator('.footer').first().textContent()).trim(), 'Записи: 10');
    await type.selectOption({ label: '(Всички)' });
    await footer(40).waitFor();
  });

  test('the search finds a part of a word; Escape clears the field and the filter', async () => {
    const search = shown().locator('.quick-filter input[name=filter-802]');
    // "айт" is inside "лайт": items 4, 9, 22, 24, 26 and 28.
    await search.fill('айт');
    await search.press('Enter');
    await footer(6).waitFor();
    await shown().locator('.ag-row[row-index="5"]').waitFor();
    await until(async () => (await column('Name')).every((n) => /лайт/.test(n)), true);
    await search.press('Escape');
    assert.equal(await search.inputValue(), '');
    await footer(40).waitFor();
    // Nothing found: the empty list says why.
    await search.fill('няма такова');
    await search.press('Enter');
    await footer(0).waitFor();
    await shown().locator('.empty-note', { hasText: 'отговарят на филтъра' }).waitFor();
    await search.press('Escape');
    await footer(40).waitFor();
  });

  test('the partners\' list shows its filter tree beside the grid; a type narrows the list', async () => {
    await openList(page, 'PeltaNom15.ctxContragents', 40);
    const tree = shown().locator('.lists-trees nav.form-tree');
    await tree.waitFor();
    const grid = shown().locator('.grid[data-grid=geCtl]');
    const [t, g] = [await tree.boundingBox(), await grid.boundingBox()];
    assert.ok(t.x + t.width <= g.x, 'the tree stands left of the grid');
    assert.ok(t.y < g.y + g.height && g.y < t.y + t.height, 'beside it, not above');
    await tree.locator('button', { hasText: 'Доставчици' }).first().click();
    await shown().locator('.lists-trees button.selected', { hasText: 'Доставчици' }).waitFor();
    await shown().locator('.footer', { hasText: /Записи: \d+$/ }).waitFor();
    const count = Number((await shown().locator('.footer').textContent()).match(/\d+/)[0]);
    assert.ok(count > 0 && count < 40, String(count));
    await shown().locator(`.ag-row[row-index="${count - 1}"]`).waitFor();
    await until(async () => [...new Set(await column('CgTypeName'))], ['Доставчици']);
    await page.screenshot({ path: path.join(shotDir, 'filters-partners-tree.png') });
    await shown().locator('.lists-trees button[data-node="all"]').click();
    await footer(40).waitFor();
  });

  test('a bank is found by its description after "/"; a text that names none is refused', async () => {
    await openList(page, 'PeltaNom15.ctxRatios', 90);
    await shown().locator('.ag-row').first().click();
    await page.keyboard.press('Control+n');
    const bank = shown().locator('[data-control=cboBank]');
    await bank.waitFor();
    // The options travel with the page: the field offers every bank.
    await shown().locator('datalist option[value="БНБ – Българска народна банка"]').waitFor({ state: 'attached' });
    await bank.fill('/народна');
    await Promise.all([page.waitForResponse((r) => r.url().endsWith('/values')), bank.press('Tab')]);
    assert.equal(await bank.inputValue(), 'БНБ – Българска народна банка');
    await bank.fill('Няма такава банка');
    await bank.press('Tab');
    assert.notEqual(await bank.evaluate((el) => el.validationMessage), '');
  });

  test('two groups ticked in the items\' filter form narrow the list; a preset brings them back', async () => {
    await openList(page, 'PeltaNom15.ctxItems', 40);
    await openFilter();
    // The demo's items take its five groups in turn: eight of each.
    const groups = picker('cboDimensions');
    const button = groups.locator('button.several-shown');
    assert.equal((await button.textContent()).trim(), '(Всички)');
    await button.click();
    await groups.getByRole('checkbox', { name: 'Групи продукти\\Храни' }).check();
    await groups.getByRole('checkbox', { name: 'Групи продукти\\Напитки' }).check();
    const both = 'Групи продукти\\Напитки, Групи продукти\\Храни';
    await page.screenshot({ path: path.join(shotDir, 'filters-several-ticked.png') });
    // Escape closes the ticks, not the form; the choice reaches the form.
    await Promise.all([page.waitForResponse((r) => r.url().endsWith('/values')), page.keyboard.press('Escape')]);
    await groups.locator('button.several-shown', { hasText: both }).waitFor();
    assert.ok(await dialog().isVisible());
    await dialog().getByRole('button', { name: 'Запис като готов', exact: true }).click();
    await over().locator('input[name=value]').fill('Храни и напитки');
    await over().getByRole('button', { name: 'OK', exact: true }).click();
    await dialog().locator('label.modal-field[data-control="cboPreset"] option', { hasText: 'Храни и напитки' }).waitFor({ state: 'attached' });
    await page.screenshot({ path: path.join(shotDir, 'filters-several-preset.png') });
    await confirm();
    await footer(16).waitFor();
    await shown().locator('.ag-row[row-index="15"]').waitFor();
    await page.screenshot({ path: path.join(shotDir, 'filters-several-narrowed.png') });

    // Opened again: both ticked; cleared with the keyboard (the groups in
    // their order: Битова химия, Електроника, Канцелария, Напитки, Храни),
    // Tab leaving the ticks: every item.
    await openFilter();
    await picker('cboDimensions').locator('button.several-shown', { hasText: both }).waitFor();
    await picker('cboDimensions').locator('button.several-shown').focus();
    await page.keyboard.press('Enter');
    await picker('cboDimensions').getByRole('checkbox', { name: 'Групи продукти\\Битова химия' }).and(page.locator(':focus')).waitFor();
    for (let i = 0; i < 3; ++i) await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Space');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Space');
    await picker('cboDimensions').locator('button.several-shown', { hasText: '(Всички)' }).waitFor();
    await Promise.all([page.waitForResponse((r) => r.url().endsWith('/values')), page.keyboard.press('Tab')]);
    await picker('cboDimensions').locator('button.several-shown', { hasText: '(Всички)' }).waitFor();
    await confirm();
    await footer(40).waitFor();

    // The preset chosen: both come back, and the list narrows again.
    await openFilter();
    await dialog().locator('label.modal-field[data-control="cboPreset"] select').selectOption({ label: 'Храни и напитки' });
    await picker('cboDimensions').locator('button.several-shown', { hasText: both }).waitFor();
    await confirm();
    await footer(16).waitFor();
  });

  test('two partner types ticked in the partners\' filter form narrow the list to both', async () => {
    await openList(page, 'PeltaNom15.ctxContragents', 40);
    await openFilter();
    // The demo's forty partners: eight suppliers and two stores.
    const types = picker('cboType');
    await types.locator('button.several-shown').click();
    await types.getByRole('checkbox', { name: 'Доставчици' }).check();
    await types.getByRole('checkbox', { name: 'Обекти' }).check();
    await Promise.all([page.waitForResponse((r) => r.url().endsWith('/values')), page.keyboard.press('Escape')]);
    await types.locator('button.several-shown', { hasText: 'Доставчици, Обекти' }).waitFor();
    await page.screenshot({ path: path.join(shotDir, 'filters-partners-form.png') });
    await confirm();
    await footer(10).waitFor();
    await shown().locator('.ag-row[row-index="9"]').waitFor();
    await until(async () => [...new Set(await column('CgTypeName'))].sort(), ['Доставчици', 'Обекти']);
    await openFilter();
    await picker('cboType').locator('button.several-shown', { hasText: 'Доставчици, Обекти' }).waitFor();
    await dialog().getByRole('button', { name: 'Отказ', exact: true }).click();
    await page.locator('dialog[open]').waitFor({ state: 'hidden' });
    await footer(10).waitFor();
  });

  test('a product of a purchase price narrows the partners; its preset is renamed and deleted', async () => {
    await openFilter();
    // Back to every partner first: the types the last test ticked are cleared.
    const types = picker('cboType');
    await types.locator('button.several-shown').click();
    await types.getByRole('checkbox', { name: 'Доставчици' }).uncheck();
    await types.getByRole('checkbox', { name: 'Обекти' }).uncheck();
    await Promise.all([page.waitForResponse((r) => r.url().endsWith('/values')), page.keyboard.press('Escape')]);
    await types.locator('button.several-shown', { hasText: '(Всички)' }).waitFor();
    // The demo's delivery prices: "Кафе био 1" from Алфа Трейд ЕООД and
    // Весела Димитрова 10; only products some partner prices are offered.
    const product = picker('cboPriceListItem');
    await product.locator('button.several-shown').click();
    await product.getByRole('checkbox', { name: 'Кафе био 1', exact: true }).check();
    // "Олио лайт 9" has no partner's price.
    await product.getByRole('checkbox', { name: 'Батерия класик 8', exact: true }).waitFor();
    assert.equal(await product.getByRole('checkbox', { name: 'Олио лайт 9', exact: true }).count(), 0);
    await Promise.all([page.waitForResponse((r) => r.url().endsWith('/values')), page.keyboard.press('Escape')]);
    await product.locator('button.several-shown', { hasText: 'Кафе био 1' }).waitFor();
    const preset = dialog().locator('label.modal-field[data-control="cboPreset"] select');
    await dialog().getByRole('button', { name: 'Запис като готов', exact: true }).click();
    await over().locator('input[name=value]').fill('Кафе');
    await over().getByRole('button', { name: 'OK', exact: true }).click();
    await preset.locator('option', { hasText: 'Кафе' }).waitFor({ state: 'attached' });
    // Renamed: the old name is gone, the new one chosen.
    await dialog().getByRole('button', { name: 'Преименуване на готов', exact: true }).click();
    await over().locator('input[name=value]').fill('Доставчици на кафе');
    await over().getByRole('button', { name: 'OK', exact: true }).click();
    await preset.locator('option', { hasText: 'Доставчици на кафе' }).waitFor({ state: 'attached' });
    assert.deepEqual((await preset.locator('option').allTextContents()).filter((t) => t === 'Кафе'), []);
    await page.screenshot({ path: path.join(shotDir, 'filters-partners-product.png') });
    await confirm();
    await footer(2).waitFor();
    await shown().locator('.ag-row[row-index="1"]').waitFor();
    await until(async () => (await column('Name')).sort(), ['Алфа Трейд ЕООД', 'Весела Димитрова 10']);

    // Opened again: the product is still there; the preset is deleted after the question.
    await openFilter();
    await picker('cboPriceListItem').locator('button.several-shown', { hasText: 'Кафе био 1' }).waitFor();
    await preset.selectOption({ label: 'Доставчици на кафе' });
    await dialog().getByRole('button', { name: 'Изтриване на готов', exact: true }).click();
    await over().locator('text=Да се изтрие ли готовият филтър \'Доставчици на кафе\'?').waitFor();
    await page.screenshot({ path: path.join(shotDir, 'filters-partners-preset-delete.png') });
    await over().getByRole('button', { name: 'Да', exact: true }).click();
    await until(async () => (await preset.locator('option').allTextContents()).includes('Доставчици на кафе'), false);
    await dialog().getByRole('button', { name: 'Отказ', exact: true }).click();
    await page.locator('dialog[open]').waitFor({ state: 'hidden' });
    await footer(2).waitFor();
  });

  test('a supplier picked in the items\' filter form narrows them to what it delivers', async () => {
    // A list opened anew: no filter of its own yet.
    await openList(page, 'PeltaNom15.ctxItems', 40);
    await openFilter();
    const groups = picker('cboDimensions');
    // The demo's Алфа Трейд ЕООД gives delivery prices of the first eight products.
    const supplier = picker('cboSupplier');
    await supplier.locator('button.several-shown').click();
    await supplier.getByRole('checkbox', { name: 'Алфа Трейд ЕООД', exact: true }).check();
    await Promise.all([page.waitForResponse((r) => r.url().endsWith('/values')), page.keyboard.press('Escape')]);
    await supplier.locator('button.several-shown', { hasText: 'Алфа Трейд ЕООД' }).waitFor();
    await groups.locator('button.several-shown', { hasText: '(Всички)' }).waitFor();
    await page.screenshot({ path: path.join(shotDir, 'filters-items-supplier.png') });
    await confirm();
    await footer(8).waitFor();
    await shown().locator('.ag-row[row-index="7"]').waitFor();
    await until(async () => (await column('Code')).sort(),
      ['0000001', '0000002', '0000003', '0000004', '0000005', '0000006', '0000007', '0000008']);
  });
});
