// The printed price lists under `pelta serve`: opened from the navigation,
// the filter filled, the rows shown on screen, the PDF downloaded and read
// back.
import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { endShot, openList, shotDir, startPelta, valueOnceDrawn } from './fixture.mjs';

describe('pelta serve: price list printing', () => {
  let pelta, page;
  before(async () => {
    pelta = await startPelta('pelta-reports-');
    ({ page } = pelta);
  });
  after(async () => pelta?.stop());
  afterEach((t) => endShot(page, t));

  const detail = () => page.locator('section.screen[data-kind=detail]:not([hidden])');
  const rows = () => detail().locator('.grid[data-grid=grdReport] .ag-row');
  // A command of the toolbar, from the "Още" menu when it is there.
  const run = async (id) => {
    const button = detail().locator(`.toolbar button[data-command="${id}"]`);
    if (!(await button.isVisible())) await detail().locator('button[data-action=more]').click();
    await button.click();
  };

  test('a person fills the filter, sees the rows and downloads the PDF', async () => {
    await page.locator('#lists a[data-list="PeltaNom15.cRepPriceListPrint:1"]').click();
    await detail().locator('[data-control=cboPriceList1]').waitFor();
    assert.equal(await page.locator('.tab.active').textContent(), 'Печат на ценови листи');
    // A report's filter shows and prints; it offers no save.
    assert.equal(await detail().locator('.toolbar button[data-command=save]').count(), 0);
    await detail().locator('[data-control=cboPriceList1]').selectOption({ label: 'Дребно' });
    await detail().locator('[data-control=txtPriceListName1]').fill('Цени на дребно');
    await detail().locator('[data-control=txtPriceListName1]').press('Tab');
    await detail().locator('[data-control=cboDimValue]').selectOption({ label: 'Напитки' });
    await run(10101);
    await rows().first().waitFor();
    const shown = await rows().count();
    assert.ok(shown > 0);
    const headers = await detail().locator('.grid[data-grid=grdReport] .ag-header-cell-text').allTextContents();
    assert.ok(headers.includes('Цени на дребно'), headers.join());
    assert.ok(!headers.includes('Цена 2'), headers.join());
    await page.screenshot({ path: path.join(shotDir, 'reports-rows.png'), fullPage: true });
    // A double click on a row opens its product in a form of its own.
    const productColumn = await detail()
      .locator('.grid[data-grid=grdReport] .ag-header-cell')
      .filter({ has: page.locator('.ag-header-cell-text', { hasText: /^Продукт\/Материал$/ }) })
      .getAttribute('col-id');
    const product = (await rows().first().locator(`[col-id="${productColumn}"]`).textContent()).trim();
    assert.notEqual(product, '');
    await rows().first().locator(`[col-id="${productColumn}"]`).dblclick();
    await page.locator('.tab.active', { hasText: product }).waitFor();
    await page.screenshot({ path: path.join(shotDir, 'reports-product.png'), fullPage: true });
    await page.locator('.tab', { hasText: 'Печат на ценови листи' }).click();
    await rows().first().waitFor();

    const [saved] = await Promise.all([page.waitForEvent('download'), run(10102)]);
    assert.match(saved.suggestedFilename(), /\.pdf$/);
    const file = await saved.path();
    assert.equal(readFileSync(file).subarray(0, 5).toString(), '%PDF-');
    const text = execFileSync('pdftotext', ['-raw', file, '-']).toString();
    assert.match(text, /ЦЕНОВА ЛИСТА/);
    assert.match(text, /Цени на\s+дребно/); // the column's title, wrapped in its box
    assert.match(text, /Напитки/);
    assert.doesNotMatch(text, /Цена 2/);
    assert.match(text, /Стр\. 1 от 1/);
  });

  test('products chosen in their list, a logo from the computer and the period reach the PDF', async () => {
    // One product chosen with the field's button "…"; the group left empty.
    await detail().locator('[data-control=cboDimValue]').selectOption({ index: 0 });
    await detail().locator('button[data-press=selItems]').click();
    const dialog = page.locator('dialog[open][data-kind=selector]');
    await dialog.locator('h3', { hasText: 'Продукти' }).waitFor();
    await dialog.locator('.ag-row', { hasText: '0000004' }).first().click();
    await dialog.getByRole('button', { name: 'Избор', exact: true }).click();
    await dialog.waitFor({ state: 'detached' });
    const chosen = detail().locator('[data-control=selItems]');
    await page.waitForFunction((el) => el.value !== '', await chosen.elementHandle());
    const product = await chosen.inputValue();
    // The logo view with a picture uploaded from the person's computer.
    await detail().locator('[data-control=cboView]').selectOption({ label: 'Ценова листа с лого' });
    const png = path.join(os.tmpdir(), `pelta-logo-${process.pid}.png`);
    writeFileSync(
      png,
      Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==', 'base64'),
    );
    const logo = detail().locator('input[type=file][data-upload=selLogo]');
    assert.equal(await logo.getAttribute('accept'), '.png');
    await Promise.all([page.waitForResponse((r) => r.url().includes('/upload') && r.ok()), logo.setInputFiles(png)]);
    await detail().locator('.field-upload .field-file', { hasText: path.basename(png) }).waitFor();
    rmSync(png, { force: true });
    await detail().locator('[data-control=txtLogoDPI]').fill('300');
    await detail().locator('[data-control=txtLogoDPI]').press('Tab');
    await detail().locator('[data-control=dtpValidFrom]').fill('01.03.2026');
    await detail().locator('[data-control=dtpValidFrom]').press('Tab');
    await detail().locator('[data-control=dtpValidTo]').fill('31.03.2026');
    await detail().locator('[data-control=dtpValidTo]').press('Tab');
    await run(10101);
    await detail().getByText('Записи: 1', { exact: true }).waitFor();
    assert.equal(await rows().count(), 1);
    await page.screenshot({ path: path.join(shotDir, 'reports-filter-fields.png'), fullPage: true });

    const [saved] = await Promise.all([page.waitForEvent('download'), run(10102)]);
    const file = await saved.path();
    const text = execFileSync('pdftotext', ['-raw', file, '-']).toString();
    assert.ok(text.includes(product), text);
    assert.match(text, /Валидност на цените от 01\.03\.2026 до 31\.03\.2026/);
    // The logo is in the PDF as its one picture.
    const images = execFileSync('pdfimages', ['-list', file]).toString().trim().split('\n');
    assert.equal(images.length, 3, images.join('\n'));
  });

  test('a person saves the filter as a preset, changes the fields and picks the preset back', async () => {
    const field = (control) => detail().locator(`[data-control=${control}]`);
    const type = async (control, text) => {
      await field(control).fill(text);
      await field(control).press('Tab');
    };
    await field('cboView').selectOption({ label: 'Клиентска оферта' });
    await field('cboPriceList1').selectOption({ label: 'Дребно' });
    await type('txtPriceListName1', 'Цени за оферта');
    await type('txtOfferNo', '42');
    await type('txtCaption', 'Оферта за Иван');
    await run(10103);
    const box = page.locator('dialog[open]');
    await box.locator('input[name=value]').fill('Оферта 42');
    await page.screenshot({ path: path.join(shotDir, 'reports-preset-name.png'), fullPage: true });
    await box.getByRole('button', { name: 'OK', exact: true }).click();
    await field('cboPreset').locator('option', { hasText: 'Оферта 42' }).waitFor({ state: 'attached' });

    // Every field changed, then the preset picked: the fields come back.
    await field('cboView').selectOption({ label: 'Ценова листа с наличности' });
    await field('cboPriceList1').selectOption({ index: 0 });
    await type('txtPriceListName1', '');
    await type('txtCaption', '');
    await type('txtOfferNo', '7');
    await field('cboPreset').selectOption({ label: 'Оферта 42' });
    assert.equal(await valueOnceDrawn(field('txtOfferNo'), '42'), '42');
    assert.equal(await valueOnceDrawn(field('txtCaption'), 'Оферта за Иван'), 'Оферта за Иван');
    assert.equal(await valueOnceDrawn(field('txtPriceListName1'), 'Цени за оферта'), 'Цени за оферта');
    assert.equal(await field('cboView').locator('option:checked').textContent(), 'Клиентска оферта');
    assert.equal(await field('cboPriceList1').locator('option:checked').textContent(), 'Дребно');
    await page.screenshot({ path: path.join(shotDir, 'reports-preset-chosen.png'), fullPage: true });
  });
  test('a price list previewed from its form shows its rows, opens a product and prints', async () => {
    const list = await openList(page, 'PeltaNom15.ctxPriceLists', 6);
    await list.locator('[data-tree] button[data-node="#1"]').click();
    await list.locator('.footer', { hasText: /Записи: 4$/ }).waitFor();
    await list.locator('.ag-row', { hasText: 'Дилъри' }).first().click();
    await page.keyboard.press('Control+o');
    await detail().locator('[data-grid="geCtl"] tbody tr').first().waitFor();
    await run(107);
    await page.locator('.tab.active', { hasText: 'Ценова листа: Дилъри' }).waitFor();
    await rows().first().waitFor();
    const headers = await detail().locator('.grid[data-grid=grdReport] .ag-header-cell-text').allTextContents();
    for (const caption of ['Продукт/материал', 'Валута', 'Мярка', 'Цена', 'Цена ДДС'])
      assert.ok(headers.includes(caption), headers.join());
    await page.screenshot({ path: path.join(shotDir, 'reports-pricelist-preview.png'), fullPage: true });
    const product = (await rows().first().locator('[col-id=ItemName]').textContent()).trim();
    await rows().first().locator('[col-id=ItemName]').dblclick();
    await page.locator('.tab.active', { hasText: product }).waitFor();
    await page.locator('.tab', { hasText: 'Ценова листа: Дилъри' }).click();
    await rows().first().waitFor();
    const [saved] = await Promise.all([page.waitForEvent('download'), run(10102)]);
    const text = execFileSync('pdftotext', ['-raw', await saved.path(), '-']).toString();
    assert.match(text, /Ценова листа: Дилъри/);
    assert.ok(text.includes(product), text.slice(0, 400));
  });
});
