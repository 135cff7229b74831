// The quantities sold to a partner beside its minimum and maximum quantities
// under `pelta serve`: the document nodes show the partner's numbers of
// documents, the sold quantities are read with "Обнови", and the period of
// the filter "Филтър" narrows them.
import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { endShot, openList, shotDir, startPelta } from './fixture.mjs';

describe('pelta serve: the partner\'s sold quantities', () => {
  let pelta, page;
  before(async () => {
    pelta = await startPelta('pelta-partner-minquo-');
    ({ page } = pelta);
  });
  after(async () => pelta?.stop());
  afterEach((t) => endShot(page, t));

  const form = () => page.locator('section.screen[data-kind=detail]:not([hidden])');
  const node = (key) => form().locator(`[data-tree=tvLists] button[data-node="${key}"]`);
  const grid = () => form().locator('.grid[data-grid=geCgMinQuo]');
  const sold = () => grid().locator('tbody td[data-column=SellQuo]').allTextContents();
  const run = async (id) => {
    const button = form().locator(`.toolbar button[data-command="${id}"]`);
    if (!(await button.isVisible())) await form().locator('button[data-action=more]').click();
    await button.click();
  };

  test('the sold quantities are read and narrowed to the period of the filter', async () => {
    // The demo's partner 40 has documents of every module and sales of its products.
    const list = await openList(page, 'PeltaNom15.ctxContragents', 40);
    const search = list.locator('.quick-filter input[name^=filter-]');
    await search.fill('/40');
    await search.press('Enter');
    await list.locator('.footer', { hasText: /Записи: 1$/ }).waitFor();
    await list.locator('.ag-row').first().dblclick();
    await form().waitFor();
    assert.match(await node('#12').textContent(), /^Документи за продажба \(\d+\)$/);
    assert.match(await node('#23').textContent(), /^Договори \(\d+\)$/);

    await Promise.all([page.waitForResponse((r) => r.url().includes('/activate')), node('#9').click()]);
    await grid().locator('tbody tr').first().waitFor();
    assert.deepEqual(
      (await sold()).filter((t) => t.trim() !== ''),
      [],
      'nothing read before it is asked',
    );
    await run(207);
    await page.waitForFunction(() =>
      [...document.querySelectorAll('.grid[data-grid=geCgMinQuo] tbody td[data-column=SellQuo]')].every(
        (td) => td.textContent.trim() !== '',
      ),
    );
    const all = (await sold()).map((t) => Number(t.replace(/\s|,/g, '')));
    assert.ok(all.every((n) => n > 0), all.join());
    await page.screenshot({ path: path.join(shotDir, 'pelta-partner-sold.png'), fullPage: true });

    // A period after every sale: nothing sold in it.
    await run(506);
    const dialog = page.locator('dialog[open]');
    await dialog.locator('h3', { hasText: 'Филтър' }).waitFor();
    await dialog.locator('label', { hasText: 'От дата' }).locator('input').fill('01.01.2030');
    await dialog.locator('label', { hasText: 'От дата' }).locator('input').press('Tab');
    await page.screenshot({ path: path.join(shotDir, 'pelta-partner-sold-filter.png'), fullPage: true });
    await dialog.getByRole('button', { name: 'Потвърждаване', exact: true }).click();
    await dialog.waitFor({ state: 'detached' });
    await page.waitForFunction(() =>
      [...document.querySelectorAll('.grid[data-grid=geCgMinQuo] tbody td[data-column=SellQuo]')].every(
        (td) => td.textContent.trim() === '0',
      ),
    );
    // Reading them changed nothing: the partner closes without a question.
    await form().locator('button.close').click();
    await form().waitFor({ state: 'detached' });
  });
});
