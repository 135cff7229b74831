// The items list of more items than a page under `pelta serve`: its first
// page is drawn first, the rest follows on its own and is counted, scrolled
// to and searched like the rest of the list.
import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { buildDir, endShot, shotDir, startPelta } from './fixture.mjs';

describe('pelta serve: an items list longer than a page', () => {
  let pelta, page;
  before(async () => {
    pelta = await startPelta('pelta-item-pages-', {
      prepare: (work) => {
        // 250 items, codes 0000001 to 0000250, each name ending with its number.
        const db = path.join(work, 'shop.db');
        execFileSync(path.join(buildDir, 'bin/pelta-demo'), [db, '--items', '250']);
        return ['--db', db];
      },
    });
    ({ page } = pelta);
  });
  after(async () => pelta?.stop());
  afterEach((t) => endShot(page, t));

  const shown = () => page.locator('section.screen[data-kind=list]:not([hidden])');
  const footer = (n) => shown().locator('.footer', { hasText: new RegExp(`Записи: ${n}$`) });

  test('the first page is drawn first, then every item is counted and reached', async () => {
    // Every count the footer shows, as it changes.
    await page.evaluate(() => {
      window.counts = [];
      new MutationObserver(() => {
        for (const f of document.querySelectorAll('section.screen .footer'))
          if (window.counts.at(-1) !== f.textContent) window.counts.push(f.textContent);
      }).observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    const firstRows = page.waitForResponse((r) => r.url().includes('/rows?'));
    await page.locator('#lists [data-list="PeltaNom15.ctxItems"]').click();
    // The first answer holds the first page alone, and says more follow.
    const first = await (await firstRows).json();
    assert.equal(first.total, 100);
    assert.equal(first.rows.length, 100);
    assert.equal(first.more, true);
    // The rest follows without a click.
    await footer('250').waitFor();
    await shown().locator('.ag-row', { hasText: '0000001' }).first().waitFor();
    await page.screenshot({ path: path.join(shotDir, 'item-pages-whole.png') });
    const counts = await page.evaluate(() => window.counts);
    assert.deepEqual(counts.slice(-2), ['Записи: 100, зареждат се още…', 'Записи: 250']);

    // Scrolled to its end, the list shows its last item.
    await shown().locator('.ag-grid-viewport').first().evaluate((v) => { v.scrollTop = v.scrollHeight; });
    await shown().locator('.ag-row', { hasText: '0000250' }).first().waitFor();
    await page.screenshot({ path: path.join(shotDir, 'item-pages-end.png') });
  });

  test('the search finds an item past the first page', async () => {
    const search = shown().locator('.quick-filter input[name=filter-802]');
    await search.fill('екстра 249');
    await search.press('Enter');
    await footer('1').waitFor();
    await shown().locator('.ag-row', { hasText: '0000249' }).first().waitFor();
    await search.press('Escape');
    await footer('250').waitFor();
  });

  test('the items chosen from an item\'s editor come the same way, in the dialog', async () => {
    await shown().locator('.ag-row[row-index="0"]', { hasText: '0000001' }).dblclick();
    const detail = page.locator('section.screen[data-kind=detail]:not([hidden])');
    await detail.locator('[data-control=txtCode]').waitFor();
    await detail.locator('tr[data-field=SecItm_ID] button').click();
    const dialog = page.locator('dialog[open][data-kind=selector]');
    await dialog.locator('.footer', { hasText: /Записи: 250$/ }).waitFor();
    const filter = dialog.locator('.quick-filter input[name=filter-802]');
    await filter.fill('екстра 249');
    await filter.press('Enter');
    await dialog.locator('.footer', { hasText: /Записи: 1$/ }).waitFor();
    await dialog.locator('.ag-row[row-index="0"]', { hasText: '0000249' }).click();
    await page.screenshot({ path: path.join(shotDir, 'item-pages-selector.png') });
    await dialog.getByRole('button', { name: 'Избор', exact: true }).click();
    await dialog.waitFor({ state: 'detached' });
    await detail.locator('tr[data-field=SecItm_ID] .attrib-shown', { hasText: 'Папка екстра 249' }).waitFor();
  });
});
