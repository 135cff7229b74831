// A price list of more rows than a page under `pelta serve`: its form draws
// the first rows at once, the rest follow on their own, and the person
// scrolling down reaches the last row.
import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { buildDir, endShot, openList, shotDir, startPelta } from './fixture.mjs';

describe('pelta serve: a price list longer than a page', () => {
  let pelta, page;
  before(async () => {
    pelta = await startPelta('pelta-pricelist-pages-', {
      prepare: (work) => {
        // 250 items (codes 0000001 to 0000250), every one in the first
        // supplier's delivery prices and so in the dealers' list formed on them.
        const db = path.join(work, 'shop.db');
        execFileSync(path.join(buildDir, 'bin/pelta-demo'), [db, '--items', '250', '--price-lists', '1', '--price-list-items', '250']);
        return ['--db', db];
      },
    });
    ({ page } = pelta);
  });
  after(async () => pelta?.stop());
  afterEach((t) => endShot(page, t));

  const list = () => page.locator('section.screen[data-kind=list]:not([hidden])');
  const form = () => page.locator('section.screen[data-kind=detail]:not([hidden])');
  const rows = () => form().locator('[data-grid="geCtl"]');
  const footer = () => rows().locator('xpath=following-sibling::div[contains(@class,"grid-tools")][1]/div[contains(@class,"footer")]');

  test('the dealers list opens with its first rows and the rest follow to its end', async () => {
    await openList(page, 'PeltaNom15.ctxPriceLists', 6);
    await list().locator('[data-tree] button[data-node="#1"]').click();
    await list().locator('.footer', { hasText: /Записи: 4$/ }).waitFor();
    await list().locator('.ag-row', { hasText: 'Дилъри' }).first().click();
    // The form's rows answer that says more follow (the list's grid answers too).
    const firstRows = page.waitForResponse(
      async (r) => r.url().includes('/rows?') && r.url().includes('grid=geCtl') && (await r.json()).more === true,
    );
    await page.keyboard.press('Control+o');
    // That answer holds the first rows alone.
    const first = await (await firstRows).json();
    assert.equal(first.rows.length, 100);
    assert.equal(first.total, 100);
    await rows().locator('tbody tr').first().waitFor();
    // The rest follows without a click: the footer counts every row.
    await footer().filter({ hasText: /^Записи: 250$/ }).waitFor();
    await page.screenshot({ path: path.join(shotDir, 'pricelist-pages-first.png') });
    // Scrolled to its end, the form draws the rows after the first and
    // shows the last product's row.
    const last = rows().locator('tbody tr', { hasText: '0000250' });
    for (let i = 0; i < 50 && !(await last.count()); i++) {
      await rows().evaluate((table) => { table.scrollTop = table.scrollHeight; });
      await page.waitForTimeout(100);
    }
    await last.first().waitFor();
    assert.equal(await rows().locator('tbody tr').count(), 250);
    assert.equal(await rows().locator('.rows-end').isHidden(), true);
    await last.first().scrollIntoViewIfNeeded();
    await page.screenshot({ path: path.join(shotDir, 'pricelist-pages-end.png') });
  });
});
