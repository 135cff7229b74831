// The price lists under `pelta serve`: the delivery price lists chosen in the
// tree and on the tab strip (mouse and keyboard), one opened, its rounding
// changed and the forming columns following, forming prices copied into
// prices, saved and reopened; the parent's price changed and one child
// generated anew through the generation dialog.
import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { answerDialog, endShot, openList, shotDir, startPelta, valueOnceDrawn } from './fixture.mjs';

describe('pelta serve: price lists', () => {
  let pelta, page;
  before(async () => {
    pelta = await startPelta('pelta-pricelists-');
    ({ page } = pelta);
  });
  after(async () => pelta?.stop());
  afterEach((t) => endShot(page, t));

  const list = () => page.locator('section.screen[data-kind=list]:not([hidden])');
  const form = () => page.locator('section.screen[data-kind=detail]:not([hidden])');
  const rows = () => form().locator('[data-grid="geCtl"]');
  const firstRowText = async () => (await rows().locator('tbody tr').first().textContent()) ?? '';
  // A command of the toolbar, or of its "Още" menu.
  const command = async (id) => {
    const direct = form().locator(`.toolbar > button[data-command="${id}"]`);
    if (await direct.count()) return direct.click();
    await form().locator('.toolbar .more > button').click();
    await form().locator(`.toolbar .more-menu button[data-command="${id}"]`).click();
  };
  const waitValues = () => page.waitForResponse((r) => r.url().includes('/values'));
  const openDelivery = async (name) => {
    await list().locator('[data-tree] button[data-node="#1"]').click();
    await list().locator('.footer', { hasText: /Записи: 4$/ }).waitFor();
    await list().locator('.ag-row', { hasText: name }).first().click();
    await page.keyboard.press('Control+o');
    await form().waitFor();
    await rows().locator('tbody tr').first().waitFor();
  };

  test('the delivery price lists have their node with their count', async () => {
    await openList(page, 'PeltaNom15.ctxPriceLists', 6);
    const delivery = list().locator('[data-tree] button[data-node="#1"]');
    assert.equal((await delivery.textContent()).trim(), 'Доставни ценови листи (4)');
    await delivery.click();
    await list().locator('.footer', { hasText: /Записи: 4$/ }).waitFor();
    await list().locator('.ag-row', { hasText: 'Дилъри' }).waitFor();
    await page.screenshot({ path: path.join(shotDir, 'pelta-pricelists.png'), fullPage: true });
  });

  test('the tab strip chooses the kind of price lists by mouse and keyboard', async () => {
    const tabs = list().locator('.form-tabs[role=tablist]');
    const shown = () => tabs.locator('[role=tab][aria-selected=true]');
    const count = (n) => list().locator('.footer', { hasText: new RegExp(`Записи: ${n}$`) }).waitFor();
    // The tree chose the delivery price lists: the strip shows it.
    assert.deepEqual(await tabs.locator('[role=tab]').allTextContents(), ['Клиентски ценови листи', 'Доставни ценови листи']);
    assert.equal(await shown().textContent(), 'Доставни ценови листи');
    await tabs.locator('[role=tab]', { hasText: 'Клиентски ценови листи' }).click();
    await count(6);
    assert.equal(await shown().textContent(), 'Клиентски ценови листи');
    assert.equal(await list().locator('[data-tree] button.selected').getAttribute('data-node'), '#0');
    await page.screenshot({ path: path.join(shotDir, 'pelta-pricelists-tabs.png'), fullPage: true });
    // The arrows on the strip, and Ctrl+PgUp/Ctrl+PgDn anywhere in the screen.
    await shown().focus();
    await page.keyboard.press('ArrowRight');
    await count(4);
    assert.equal(await shown().textContent(), 'Доставни ценови листи');
    await list().locator('.ag-row').first().click();
    await page.keyboard.press('Control+PageUp');
    await count(6);
    await page.keyboard.press('Control+PageDown');
    await count(4);
    assert.equal(await shown().textContent(), 'Доставни ценови листи');
  });

  test('a price list is formed anew as its settings change, and the prices kept', async () => {
    await openDelivery('Дилъри');
    assert.match(await firstRowText(), /1,50/);
    // Without rounding 1,20 x 1,2 = 1,44.
    await Promise.all([waitValues(), form().locator('[data-control=cobRoundType]').selectOption({ label: 'Без закръгляване' })]);
    await page.waitForFunction(() => document.querySelector('section.screen[data-kind=detail]:not([hidden]) [data-grid="geCtl"] tbody tr')?.textContent.includes('1,44'));
    await page.screenshot({ path: path.join(shotDir, 'pelta-pricelist-forming.png'), fullPage: true });
    // The forming price becomes the first row's price.
    await rows().locator('tbody tr').first().locator('td').first().click();
    await command(338);
    await answerDialog(page, 'Желаете ли за избраните редове да копирате', 'Да');
    await page.keyboard.press('Control+s');
    await page.locator('#status', { hasText: 'Записано' }).waitFor();
  });

  test('reopened, the price list holds the copied price and its rounding', async () => {
    await form().locator('.toolbar button.close').click();
    await form().waitFor({ state: 'detached' });
    await page.locator('.tab', { hasText: 'Ценови листи' }).click();
    await openDelivery('Дилъри');
    const price = rows().locator('tbody tr').first().locator('input[name=BasePrice]');
    assert.match(await price.inputValue(), /^1,44/);
    assert.equal(await form().locator('[data-control=cobRoundType] option:checked').textContent(), 'Без закръгляване');
    await page.screenshot({ path: path.join(shotDir, 'pelta-pricelist-reopened.png'), fullPage: true });
  });

  test('the parent dearer, the dealers are generated anew through the dialog', async () => {
    await form().locator('.toolbar button.close').click();
    await form().waitFor({ state: 'detached' });
    await page.locator('.tab', { hasText: 'Ценови листи' }).click();
    await openDelivery('Доставни цени');
    const price = rows().locator('tbody tr').first().locator('input[name=BasePrice]');
    assert.match(await valueOnceDrawn(price, '1,20'), /^1,2/);
    // Standing on the row draws its rows anew: the price is typed once that is over.
    await rows().locator('tbody tr').first().locator('td').first().click();
    for (let i = 0; i < 10; i++) {
      await price.fill('2');
      await page.waitForTimeout(300);
      if ((await price.inputValue()) === '2') break;
    }
    assert.equal(await price.inputValue(), '2');
    await Promise.all([page.waitForResponse((r) => r.url().includes('/cells')), price.press('Tab')]);
    await command(319);
    const dialog = page.locator('dialog[open]');
    await dialog.locator('h3', { hasText: 'Генерация' }).waitFor();
    const child = (name) => dialog.locator('table[data-grid=lstPriceLists] tr', { hasText: name }).locator('input[type=checkbox]');
    await child('Дистрибутори').waitFor();
    assert.equal(await child('Дилъри').isChecked(), true);
    assert.equal(await child('Дистрибутори').isChecked(), true);
    const operation = (name) => dialog.locator('label', { hasText: name }).locator('input[type=checkbox]');
    assert.equal(await operation('Ценообразуване').isChecked(), true);
    assert.equal(await operation('Добавяне нови продукти').isChecked(), true);
    assert.equal(await operation('Премахване липсващи').isChecked(), false);
    // The distributors left out with the mouse; no operation at all is refused.
    await Promise.all([page.waitForResponse((r) => r.url().includes('/cells')), child('Дистрибутори').click()]);
    for (const name of ['Ценообразуване', 'Добавяне нови продукти'])
      await Promise.all([page.waitForResponse((r) => r.url().includes('/values')), operation(name).click()]);
    await dialog.getByRole('button', { name: 'Потвърждаване', exact: true }).click();
    await dialog.locator('.modal-status', { hasText: 'Невалидна операция' }).waitFor();
    await page.screenshot({ path: path.join(shotDir, 'pelta-pricelists-generation.png'), fullPage: true });
    // Re-pricing chosen with the keyboard, and confirmed.
    await operation('Ценообразуване').focus();
    await Promise.all([page.waitForResponse((r) => r.url().includes('/values')), page.keyboard.press('Space')]);
    assert.equal(await operation('Ценообразуване').isChecked(), true);
    await dialog.getByRole('button', { name: 'Потвърждаване', exact: true }).click();
    await dialog.waitFor({ state: 'hidden' });
    // The dealers: 2,00 x 1,2 without rounding.
    await form().locator('.toolbar button.close').click();
    await form().waitFor({ state: 'detached' });
    await page.locator('.tab', { hasText: 'Ценови листи' }).click();
    await openDelivery('Дилъри');
    assert.match(await rows().locator('tbody tr').first().locator('input[name=BasePrice]').inputValue(), /^2,40/);
  });
});
