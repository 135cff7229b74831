// The partner's region under `pelta serve`: a partner opened, the selector of
// the regions opened with Ctrl+G and with the toolbar's button on the region
// held, another picked, saved, and found again when the partner is opened anew.
import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { endShot, shotDir, startPelta, valueOnceDrawn } from './fixture.mjs';

describe('pelta serve: the partner\'s region', () => {
  let pelta, page;
  before(async () => {
    pelta = await startPelta('pelta-partner-dimension-');
    ({ page } = pelta);
  });
  after(async () => pelta?.stop());
  afterEach((t) => endShot(page, t));

  const list = () => page.locator('section.screen[data-kind=list]:not([hidden])');
  const form = () => page.locator('section.screen[data-kind=detail]:not([hidden])');
  const dialog = () => page.locator('dialog[open][data-kind=selector]');
  const region = () => form().locator('[data-control=cboCgDimension]');
  const shownRegion = () => region().evaluate((el) => el.selectedOptions?.[0]?.textContent ?? '');
  const waitRegion = async (want) => {
    await page
      .waitForFunction(
        (name) => document.querySelector('section.screen[data-kind=detail]:not([hidden]) [data-control=cboCgDimension]')?.selectedOptions?.[0]?.textContent === name,
        want,
        { timeout: 10000 },
      )
      .catch(async () => assert.equal(await shownRegion(), want));
  };
  const openPartner = async (code) => {
    await page.locator('.tab', { hasText: 'Контрагенти' }).first().click();
    const search = list().locator('.quick-filter input[name^=filter-]');
    await search.fill(`/${code}`);
    await search.press('Enter');
    await list().locator('.footer', { hasText: /Записи: 1$/ }).waitFor();
    await list().locator('.ag-row[row-index="0"]').dblclick();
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
  // The region chosen in the selector's list and confirmed.
  const choose = async (name, shot) => {
    await dialog().locator('h3', { hasText: 'Стойност на Регион' }).waitFor();
    await dialog().locator('.footer', { hasText: /Записи: 5$/ }).waitFor();
    await dialog().locator('.ag-row', { hasText: name }).first().click();
    if (shot) await page.screenshot({ path: path.join(shotDir, shot) });
    await dialog().getByRole('button', { name: 'Избор', exact: true }).click();
    await dialog().waitFor({ state: 'detached' });
    await waitRegion(name);
  };

  test('the region is picked in the selector by keyboard and by mouse, saved and found again', async () => {
    await page.locator('#lists a[data-list="PeltaNom15.ctxContragents"]').click();
    await list().locator('.footer', { hasText: /Записи: 40$/ }).waitFor();
    await openPartner('13');
    const held = await shownRegion();
    assert.notEqual(held, '');
    // The grid of several values is not the region's.
    assert.equal(await form().locator('[data-grid=geCgDimension]').isVisible(), false);
    await page.screenshot({ path: path.join(shotDir, 'pelta-partner-region.png'), fullPage: true });

    // Ctrl+G: the selector of the regions, the one held marked.
    await page.keyboard.press('Control+g');
    await dialog().locator('.ag-row.held', { hasText: held }).waitFor();
    assert.equal(await dialog().locator('.ag-row.held').count(), 1);
    const first = held === 'Варна' ? 'Бургас' : 'Варна';
    await choose(first, 'pelta-partner-region-selector.png');

    // The toolbar's button: another region.
    const second = [first, held].includes('Русе') ? 'Пловдив' : 'Русе';
    await command(10412);
    await dialog().locator('.ag-row.held', { hasText: first }).waitFor();
    await choose(second);
    await save();
    await close();

    await openPartner('13');
    await waitRegion(second);
    await page.screenshot({ path: path.join(shotDir, 'pelta-partner-region-saved.png'), fullPage: true });
    await close();
  });
});
