// The category master lists and the working periods under `pelta serve`:
// categories added, hidden and restored with the initial values, saved and
// reopened; a working period created, saved, copied, and both found in the
// list reopened.
import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { answerDialog, endShot, shotDir, startPelta } from './fixture.mjs';

describe('pelta serve: categories and working periods', () => {
  let pelta, page;
  before(async () => {
    pelta = await startPelta('pelta-periods-');
    ({ page } = pelta);
  });
  after(async () => pelta?.stop());

  afterEach((t) => endShot(page, t));
  const detail = () => page.locator('section.screen[data-kind=detail]:not([hidden])');
  const categories = () => detail().locator('.grid.rows-table');
  const names = async () => categories().locator('tbody tr input[name=Name]').evaluateAll((inputs) => inputs.map((i) => i.value));
  const openCategories = async () => {
    await page.locator('#lists a[data-list="PeltaNom15.frmCategoriesMasterList:1"]').click();
    await categories().waitFor();
  };
  const command = (id) => detail().locator(`.toolbar button[data-command="${id}"]`);

  test('categories are added, hidden, restored with the initial values and kept', async () => {
    await openCategories();
    assert.equal(await page.locator('.tab.active').textContent(), 'Списък категории');
    assert.deepEqual(await names(), ['Материали', 'Продукция', 'Стоки', 'Услуги', 'Промоционални', 'Сезонни']);
    // A category of the person's own.
    await categories().locator('button[data-action=addrow]').click();
    // The new row is typed into once it is there: before, the last row is still "Сезонни".
    await page.waitForFunction(() => document.querySelectorAll('section.screen[data-kind=detail]:not([hidden]) tbody tr input[name=Name]').length === 7);
    const added = categories().locator('tbody tr').last();
    await added.locator('input[name=Name]').fill('Зимни');
    await added.locator('input[name=Name]').press('Tab');
    // A system category hidden: it leaves the list.
    const services = categories().locator('tbody tr', { has: page.locator('input[name=Name]') }).nth(3);
    await services.locator('input[name=Name]').click();
    await command(10302).click();
    await page.waitForFunction(() => ![...document.querySelectorAll('section.screen[data-kind=detail] tbody tr input[name=Name]')].some((i) => i.value === 'Услуги'));
    assert.deepEqual(await names(), ['Материали', 'Продукция', 'Стоки', 'Промоционални', 'Сезонни', 'Зимни']);
    await page.screenshot({ path: path.join(shotDir, 'pelta-categories.png'), fullPage: true });
    await page.keyboard.press('Control+s');
    await page.locator('#status', { hasText: 'Записано' }).waitFor();

    // The initial values: exactly the system's, all shown again.
    await command(10301).click();
    await answerDialog(page, 'Главният списък с категории ще бъде инициализиран', 'Да');
    await page.waitForFunction(() => document.querySelectorAll('section.screen[data-kind=detail]:not([hidden]) tbody tr input[name=Name]').length === 4);
    assert.deepEqual(await names(), ['Материали', 'Продукция', 'Стоки', 'Услуги']);
    await page.keyboard.press('Control+s');
    await page.locator('#status', { hasText: 'Записано' }).waitFor();
  });

  test('reopened, the categories are as they were saved', async () => {
    await detail().locator('.toolbar button.close').click();
    await detail().waitFor({ state: 'detached' });
    await openCategories();
    assert.deepEqual(await names(), ['Материали', 'Продукция', 'Стоки', 'Услуги']);
    await page.screenshot({ path: path.join(shotDir, 'pelta-categories-reopened.png'), fullPage: true });
  });
});

describe('pelta serve: working periods', () => {
  let pelta, page;
  before(async () => {
    pelta = await startPelta('pelta-locks-');
    ({ page } = pelta);
  });
  after(async () => pelta?.stop());

  afterEach((t) => endShot(page, t));
  const list = () => page.locator('section.screen[data-kind=list]:not([hidden])');
  const form = () => page.locator('section.screen[data-kind=detail]:not([hidden])');
  const footer = (n) => list().locator('.footer', { hasText: new RegExp(`Записи: ${n}$`) });
  const open = async () => {
    await page.locator('#lists a[data-list="PeltaNom15.ctxLocks"]').click();
    await list().waitFor();
  };

  test('a working period is created, saved and copied', async () => {
    await open();
    assert.equal(await page.locator('.tab.active').textContent(), 'Работни периоди');
    await footer(2).waitFor();
    await list().locator('.ag-row', { hasText: 'Текуща година' }).waitFor();
    await list().locator('.ag-row').first().click();
    await page.keyboard.press('Control+n');
    await form().waitFor();
    // Each field is left as the person leaves it, so that the form holds it.
    const enter = async (name, value) => {
      await form().locator(`[data-control=${name}]`).fill(value);
      await Promise.all([page.waitForResponse((r) => r.url().includes('/values')), form().locator(`[data-control=${name}]`).press('Tab')]);
    };
    const choose = async (name, label) => {
      await Promise.all([page.waitForResponse((r) => r.url().includes('/values')), form().locator(`[data-control=${name}]`).selectOption({ label })]);
    };
    await choose('dtpFDType', 'Дата');
    await enter('dtpFD', '01.01.2025');
    await choose('dtpTDType', 'Дата');
    await enter('dtpTD', '31.03.2025');
    await enter('txtName', 'Първо тримесечие');
    await page.screenshot({ path: path.join(shotDir, 'pelta-period-new.png'), fullPage: true });
    await page.keyboard.press('Control+s');
    await page.locator('#status', { hasText: 'Записано' }).waitFor();

    // The copy goes on as a new period of its own.
    await form().locator('.toolbar button[data-command="318"]').click();
    await page.waitForFunction(() => document.querySelector('section.screen[data-kind=detail]:not([hidden]) [data-control=txtName]')?.value === 'Първо тримесечие');
    await enter('txtName', 'Второ тримесечие');
    await page.keyboard.press('Control+s');
    await page.locator('#status', { hasText: 'Записано' }).waitFor();
  });

  test('reopened, the list holds both periods', async () => {
    await form().locator('.toolbar button.close').click();
    await page.locator('.tab', { hasText: 'Работни периоди' }).click();
    await list().locator('.toolbar button.close').click();
    await list().waitFor({ state: 'detached' });
    await open();
    await footer(4).waitFor();
    for (const name of ['Първо тримесечие', 'Второ тримесечие']) await list().locator('.ag-row', { hasText: name }).waitFor();
    await page.screenshot({ path: path.join(shotDir, 'pelta-periods.png') });
  });
});
