// The import of settlements and streets from a courier's service under
// `pelta serve`, against the local courier service: a person stands on
// Bulgaria among the countries, runs the import, picks the courier, watches
// the progress window count the settlements whose streets came, and finds
// the new settlements among the settlements, kept after the page is opened
// anew.
import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { answerDialog, buildDir, endShot, shotDir, startPelta, startServer, stopServer } from './fixture.mjs';

describe('pelta serve: courier import', () => {
  let courier, pelta, page;
  before(async () => {
    courier = await startServer(path.join(buildDir, 'bin/pelta-courier-server'), ['--port', '0', '--settlements', '1000']);
    pelta = await startPelta('pelta-courier-', { env: { PELTA_COURIER_ENDPOINT: courier.url } });
    ({ page } = pelta);
  });
  after(async () => {
    await pelta?.stop();
    if (courier) await stopServer(courier);
  });

  afterEach((t) => endShot(page, t));
  const list = () => page.locator('section.screen[data-kind=list]:not([hidden])');
  // The footer's count, written with spaces between thousands.
  const footerCount = async () => Number((await list().locator('.footer').textContent()).match(/Записи: ([\d\s]+)/)[1].replace(/\s/g, ''));
  const node = (key) => list().locator(`[data-tree] button[data-node="${key}"]`);
  const open = async () => {
    await page.locator('#lists a[data-list="PeltaNom15.ctxFlat"]').click();
    await list().locator('[data-tree]').waitFor();
  };
  const settlements = async () => {
    await node('52#').click();
    await list().locator('.footer', { hasText: /Записи: [\d\s]+$/ }).waitFor();
    await list().locator('.ag-row', { hasText: 'Асеновград' }).waitFor();
    return footerCount();
  };

  test('a person imports Bulgaria from the courier, watching its progress, and finds the settlements kept', async () => {
    await open();
    const before = await settlements();
    await node('34#').click();
    await list().locator('.footer', { hasText: /Записи: 40$/ }).waitFor();
    await list().locator('.ag-row', { hasText: 'България' }).first().click();
    const command = list().locator('.toolbar button[data-command="329"]');
    assert.equal(await command.textContent(), 'Импорт от SOAP услуга');
    await command.click();

    // The pick of the courier: both demo couriers, the first one chosen.
    const dialog = page.locator('dialog[open]');
    await dialog.locator('h3', { hasText: 'Импорт от SOAP услуга' }).waitFor();
    const rows = dialog.locator('.modal-table tbody tr');
    await rows.nth(1).waitFor();
    assert.deepEqual(await dialog.locator('.modal-table th').allTextContents(), ['Активен', 'На куриер']);
    assert.deepEqual(await rows.locator('td:nth-child(2)').allTextContents(), ['Рапидо Демо', 'Спиди Демо']);
    assert.equal(await rows.nth(0).getAttribute('aria-selected'), 'true');
    // The arrow key moves to Speedy; a click on it keeps it chosen.
    await rows.nth(0).focus();
    await page.keyboard.press('ArrowDown');
    await dialog.locator('tr[aria-selected=true]', { hasText: 'Спиди Демо' }).waitFor();
    await rows.nth(1).click();
    await page.screenshot({ path: path.join(shotDir, 'pelta-courier-pick.png') });
    await dialog.getByRole('button', { name: 'Потвърждаване', exact: true }).click();

    // The progress window counts the settlements whose streets came.
    await dialog.locator('h3', { hasText: 'Импорт от SOAP услуга от Спиди Демо към България' }).waitFor();
    const status = dialog.locator('.modal-status');
    await status.filter({ hasText: /Получаване улици\/квартали: \d+ - 1,000/ }).waitFor();
    const first = Number((await status.textContent()).match(/: ([\d,]+) - 1,000/)[1].replace(',', ''));
    await dialog.locator('.modal-table td', { hasText: 'Получаване населени места' }).waitFor();
    await page.screenshot({ path: path.join(shotDir, 'pelta-courier-progress.png') });
    await answerDialog(page, 'Импорт от SOAP услуга на куриер приключи успешно', 'OK');
    assert.ok(first < 1000, `the count was seen on its way (${first})`);

    // 1,000 settlements, the five towns the demo holds matched.
    assert.equal(await settlements(), before + 995);
    await list().locator('.ag-row', { hasText: 'Белица' }).first().waitFor();
    await page.screenshot({ path: path.join(shotDir, 'pelta-courier-settlements.png') });

    // Opened anew: kept.
    await page.reload();
    await page.locator('body[data-ready=true]').waitFor();
    await open();
    assert.equal(await settlements(), before + 995);
    await list().locator('.ag-row', { hasText: 'Белица' }).first().waitFor();
  });
});
