// Client price lists under `pelta serve`: a person makes a new one from the
// list of client price lists (Ctrl+N), gives it a code and a name, adds a
// product from the products' list, types a margin of 20 for everything and sees the
// mark-up of 25 and the price it forms on the product's last delivery
// price; saved, closed and opened again, all of it is kept.
import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { endShot, openList, shotDir, startPelta } from './fixture.mjs';

describe('pelta serve: client price lists', () => {
  let pelta, page;
  before(async () => {
    pelta = await startPelta('pelta-clientpl-');
    ({ page } = pelta);
  });
  after(async () => pelta?.stop());
  afterEach((t) => endShot(page, t));

  const list = () => page.locator('section.screen[data-kind=list]:not([hidden])');
  const form = () => page.locator('section.screen[data-kind=detail]:not([hidden])');
  const field = (name) => form().locator(`[data-control=${name}]`);
  const grid = (name) => form().locator(`.grid[data-grid=${name}]`);
  const node = (key) => form().locator(`nav.form-tree button[data-node="${key}"]`);
  const cellText = (row, column) => row.locator(`td[data-column="${column}"]`).textContent();
  const rowText = async () => (await grid('geCtl').locator('tbody tr').first().textContent()) ?? '';
  const saved = async () => {
    await page.keyboard.press('Control+s');
    await page.locator('#status', { hasText: 'Записано' }).waitFor();
  };

  test('a new client price list is made with a product and a margin, and saved', async () => {
    await openList(page, 'PeltaNom15.ctxPriceLists', 6);
    await list().locator('.ag-row').first().click();
    await page.keyboard.press('Control+n');
    await field('txtName').waitFor();
    // The attributes on their tabs, each with its description; a new price
    // list is formed on the last delivery prices.
    const tabs = form().locator('.form-tabs[role=tablist]');
    const attribs = form().locator('.attrib-grid');
    assert.deepEqual(await tabs.locator('[role=tab]').allTextContents(), ['Основни', 'Ценообразуване', 'Транспорт', 'Други']);
    await attribs.locator('tr[data-field=Name2]').waitFor();
    assert.equal(await attribs.locator('tr[data-field=PriceFormType]').count(), 0);
    await tabs.locator('[role=tab]', { hasText: 'Ценообразуване' }).click();
    await attribs.locator('tr[data-field=PriceFormType]').waitFor();
    assert.equal(await attribs.locator('tr[data-field=PriceFormType] select option:checked').textContent(), 'Последни доставни цени');
    await page.screenshot({ path: path.join(shotDir, 'pelta-clientpl-forming.png'), fullPage: true });
    // The arrows on the strip go on to the landed cost.
    await tabs.locator('[role=tab][aria-selected=true]').focus();
    await page.keyboard.press('ArrowRight');
    await attribs.locator('tr[data-field=ContainerOcean]').click();
    await form().locator('.attrib-help', { hasText: 'Указва цена на морски транспорт' }).waitFor();

    await field('txtCode').fill('77');
    await field('txtName').fill('Браузърни цени');
    await Promise.all([page.waitForResponse((r) => r.url().includes('/values')), field('txtName').press('Tab')]);

    // The sixth product, chosen in the products' list through a new row's
    // product cell.
    const prices = grid('geCtl');
    await prices.locator('button[data-action=addrow]').click();
    await prices.locator('tbody tr').last().locator('button.cell-button').click();
    const dialog = page.locator('dialog[open][data-kind=selector]');
    await dialog.locator('h3', { hasText: 'Продукти/материали' }).waitFor();
    await dialog.locator('.ag-row', { hasText: '0000006' }).click();
    await dialog.getByRole('button', { name: 'Избор', exact: true }).click();
    await dialog.waitFor({ state: 'detached' });
    await prices.locator('tbody tr td[data-column=ItemCode]', { hasText: '0000006' }).waitFor();
    await saved();

    // A margin of 20 % for everything is a mark-up of 25 %.
    await node('#2').click();
    const values = grid('geDimValues');
    await values.locator('button[data-action=addrow]').click();
    const margin = values.locator('tbody tr').last().locator('input[name=CoefficientMarge]');
    await margin.fill('20');
    await Promise.all([page.waitForResponse((r) => r.url().includes('/cells')), margin.press('Tab')]);
    // The row shows the mark-up its margin made as soon as the margin is taken.
    await page.waitForFunction(() =>
      document.querySelector('section.screen[data-kind=detail]:not([hidden]) .grid[data-grid=geDimValues] tbody tr:last-child input[name=CoefficientA]')?.value.startsWith('25'),
    );
    await page.screenshot({ path: path.join(shotDir, 'pelta-clientpl-markup.png'), fullPage: true });
    await saved();
    // The price formed: the last delivery price 3,05 with 25 %, 3,8125; the
    // product's prices include VAT, so with VAT it is the same to the cent.
    const row = prices.locator('tbody tr').first();
    await page.waitForFunction(() =>
      document.querySelector('section.screen[data-kind=detail]:not([hidden]) .grid[data-grid=geCtl] tbody tr td[data-column=FinalPrice]')?.textContent.includes('3,8125'),
    );
    assert.equal((await cellText(row, 'CoefficientMarge')).trim(), '20,00');
    assert.equal((await cellText(row, 'CoefficientA')).trim(), '25,00');
    assert.equal((await cellText(row, 'FinalPriceWithVat')).trim(), '3,81');
    await page.screenshot({ path: path.join(shotDir, 'pelta-clientpl-new.png'), fullPage: true });
  });

  test('closed and opened again, the price list keeps its product, margin and price', async () => {
    await form().locator('.toolbar button.close').click();
    await form().waitFor({ state: 'detached' });
    await page.locator('.tab', { hasText: 'Ценови листи' }).click();
    await list().locator('.footer', { hasText: /Записи: 7$/ }).waitFor();
    await list().locator('.ag-row', { hasText: 'Браузърни цени' }).click();
    await page.keyboard.press('Control+o');
    await page.waitForFunction(() => document.querySelector('section.screen[data-kind=detail]:not([hidden]) [data-control=txtName]')?.value === 'Браузърни цени');
    assert.equal(await field('txtCode').inputValue(), '77');
    await grid('geCtl').locator('tbody tr').first().waitFor();
    assert.equal(await grid('geCtl').locator('tbody tr').count(), 1);
    assert.match(await rowText(), /0000006/);
    assert.match(await rowText(), /3,8125/);
    await node('#2').click();
    const margin = grid('geDimValues').locator('tbody tr').first().locator('input[name=CoefficientMarge]');
    await margin.waitFor();
    assert.match(await margin.inputValue(), /^20/);
    await page.screenshot({ path: path.join(shotDir, 'pelta-clientpl-reopened.png'), fullPage: true });
  });

  // A price list formed on the retail list: the mark-up of 25 % typed shows
  // the margin of 20 %; the container's costs on the "Транспорт" tab change
  // the forming price at once, and are kept when saved.
  test('on the retail list a mark-up of 25 shows a margin of 20, and the container costs form the price', async () => {
    await form().locator('.toolbar button.close').click();
    await form().waitFor({ state: 'detached' });
    await page.locator('.tab', { hasText: 'Ценови листи' }).click();
    await list().locator('.ag-row', { hasText: 'Браузърни цени' }).click();
    await page.keyboard.press('Control+n');
    await page.waitForFunction(() => document.querySelector('section.screen[data-kind=detail]:not([hidden]) [data-control=txtName]')?.value === '');
    await field('txtCode').fill('78');
    await field('txtName').fill('Внос захар');
    await Promise.all([page.waitForResponse((r) => r.url().includes('/values')), field('txtName').press('Tab')]);

    const tabs = form().locator('.form-tabs[role=tablist]');
    const attribs = form().locator('.attrib-grid');
    const choose = async (name, label) => {
      const select = attribs.locator(`tr[data-field=${name}] select`);
      await Promise.all([page.waitForResponse((r) => r.url().includes('/attributes')), select.selectOption({ label })]);
    };
    const type = async (name, value) => {
      const input = attribs.locator(`input[name=${name}]`);
      await input.fill(value);
      await Promise.all([page.waitForResponse((r) => r.url().includes('/attributes')), input.press('Enter')]);
    };
    await tabs.locator('[role=tab]', { hasText: 'Ценообразуване' }).click();
    await choose('PriceFormType', 'Основна ценова листа');
    await choose('ParentPlType_ID', 'Дребно');
    await choose('RoundType_ID', 'Без закръгляване');

    // The sixth product, priced 124,24 a piece in the retail list.
    const prices = grid('geCtl');
    await prices.locator('button[data-action=addrow]').click();
    await prices.locator('tbody tr').last().locator('button.cell-button').click();
    const dialog = page.locator('dialog[open][data-kind=selector]');
    await dialog.locator('.ag-row', { hasText: '0000006' }).click();
    await dialog.getByRole('button', { name: 'Избор', exact: true }).click();
    await dialog.waitFor({ state: 'detached' });
    await prices.locator('tbody tr td[data-column=ItemCode]', { hasText: '0000006' }).waitFor();
    await saved();
    const row = prices.locator('tbody tr').first();
    await row.locator('td[data-column=ParentPlPrice]', { hasText: '124,24' }).waitFor();

    // 25 % for everything: its margin is 20 %, and the price 124,24 x 1,25.
    await node('#2').click();
    const values = grid('geDimValues');
    await values.locator('button[data-action=addrow]').click();
    const markup = values.locator('tbody tr').last().locator('input[name=CoefficientA]');
    await markup.fill('25');
    await Promise.all([page.waitForResponse((r) => r.url().includes('/cells')), markup.press('Tab')]);
    await page.waitForFunction(() =>
      document.querySelector('section.screen[data-kind=detail]:not([hidden]) .grid[data-grid=geDimValues] tbody tr:last-child input[name=CoefficientMarge]')?.value.startsWith('20'),
    );
    const finalPrice = row.locator('td[data-column=FinalPrice]');
    await row.locator('td[data-column=FinalPrice]', { hasText: '155,30' }).waitFor();
    assert.equal((await cellText(row, 'CoefficientMarge')).trim(), '20,00');

    // A container of six pieces (a box) insured at 2 %, its sea freight 60:
    // 124,24 x 1,02 = 126,7248; + 60 x 1 / 6 = 136,7248; x 1,25 = 170,906.
    await tabs.locator('[role=tab]', { hasText: 'Транспорт' }).click();
    await choose('ContainerMeasure_ID', 'каш');
    await type('ContainerInsurancePrc', '2');
    await type('ContainerOcean', '60');
    await row.locator('td[data-column=FinalPrice]', { hasText: '170,906' }).waitFor();
    assert.equal((await cellText(row, 'FinalPriceWithVat')).trim(), '170,91');
    await finalPrice.scrollIntoViewIfNeeded();
    await page.screenshot({ path: path.join(shotDir, 'pelta-clientpl-landed.png'), fullPage: true });
    await saved();

    // Closed and opened again: the costs are kept and form the same price.
    await form().locator('.toolbar button.close').click();
    await form().waitFor({ state: 'detached' });
    await page.locator('.tab', { hasText: 'Ценови листи' }).click();
    await list().locator('.ag-row', { hasText: 'Внос захар' }).click();
    await page.keyboard.press('Control+o');
    await page.waitForFunction(() => document.querySelector('section.screen[data-kind=detail]:not([hidden]) [data-control=txtName]')?.value === 'Внос захар');
    await grid('geCtl').locator('tbody tr td[data-column=FinalPrice]', { hasText: '170,906' }).waitFor();
    await tabs.locator('[role=tab]', { hasText: 'Транспорт' }).click();
    assert.equal(await attribs.locator('tr[data-field=ContainerMeasure_ID] select option:checked').textContent(), 'каш');
    assert.match(await attribs.locator('input[name=ContainerOcean]').inputValue(), /^60/);
    assert.match(await attribs.locator('input[name=ContainerInsurancePrc]').inputValue(), /^2/);
  });
});
