// `pelta serve` on a demo database it creates in a temporary data folder,
// in Debian's Chromium (headless): the library's lists as navigation, the
// currency-rate list and its detail form over the real framework and service,
// Yes/No questions, the items list and editor with its barcode preview and
// download, an item's producer chosen in the partners' list shown as a modal
// selector, and a closed tab's screens terminated.
import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { answerDialog, buildDir, endShot, launchBrowser, shotDir, startServer, stopServer, valueOnceDrawn, webDir } from './fixture.mjs';

describe('pelta serve', () => {
  let work, server, browser, page;
  before(async () => {
    work = mkdtempSync(path.join(tmpdir(), 'pelta-serve-'));
    // No --db: the demo database is made in the data folder.
    server = await startServer(path.join(buildDir, 'bin/pelta'), ['serve', '--port', '0', '--web', webDir],
      { PELTA_REGISTRY: path.join(work, 'registry.ini'), XDG_DATA_HOME: work, PELTA_LOG_FOLDER: path.join(work, 'logs') });
    browser = await launchBrowser();
    page = await browser.context.newPage();
    await page.goto(server.url);
    await page.locator('body[data-ready=true]').waitFor();
  });
  after(async () => {
    await browser?.close();
    if (server) await stopServer(server);
    rmSync(work, { recursive: true, force: true });
  });

  afterEach((t) => endShot(page, t));
  const list = () => page.locator('section.screen[data-kind=list]');
  const form = () => page.locator('section.screen[data-kind=detail]');
  const footer = (n) => list().locator('.footer', { hasText: new RegExp(`Записи: ${n}$`) });
  // An attribute of the shown detail form typed and sent with Enter.
  const commitAttribute = async (field, value) => {
    const input = page.locator(`section.screen[data-kind=detail]:not([hidden]) input[name=${field}]`);
    await input.fill(value);
    await Promise.all([page.waitForResponse((r) => r.url().includes('/attributes')), input.press('Enter')]);
  };

  test('the navigation offers the library\'s lists; one not made yet is shown disabled', async () => {
    const ratios = page.locator('#lists a[data-list="PeltaNom15.ctxRatios"]');
    assert.equal(await ratios.textContent(), 'Валутни курсове');
    assert.ok(!(await ratios.getAttribute('class'))?.includes('unavailable'));
    const items = page.locator('#lists a[data-list="PeltaNom15.ctxItems"]');
    assert.equal(await items.textContent(), 'Продукти и материали');
    assert.ok(!(await items.getAttribute('class'))?.includes('unavailable'));
    // A list the library does not offer yet: its caption, disabled, no link to follow.
    const machines = page.locator('#lists [data-list="PeltaNom15.ctxMachines"]');
    assert.equal(await machines.textContent(), 'Машини');
    assert.equal(await machines.getAttribute('aria-disabled'), 'true');
    assert.equal(await machines.evaluate((el) => el.tagName), 'SPAN');
    assert.equal(await page.locator('#lists a:not([href])').count(), 0);
  });

  test('the currency-rate list shows the demo rates, grouped by bank', async () => {
    await page.locator('#lists a[data-list="PeltaNom15.ctxRatios"]').click();
    await list().locator('.ag-row', { hasText: 'БНБ' }).first().waitFor();
    await footer(90).waitFor();
    assert.equal(await page.locator('.tab.active').textContent(), 'Валутни курсове');
    // The group filter is applied on the server.
    await list().locator('select[name=group]').selectOption('БНБ');
    await footer(30).waitFor();
    await list().locator('select[name=group]').selectOption('(Всички)');
    await footer(90).waitFor();
  });

  test('a new rate is entered in the detail form, saved and shown in the list', async () => {
    await list().locator('.ag-row').first().click();
    await page.keyboard.press('Control+n');
    await form().waitFor();
    // The bank is typed: its first letters pick the one bank they begin.
    const bank = form().locator('[data-control=cboBank]');
    assert.equal(await bank.getAttribute('placeholder'), 'Изберете банка');
    await bank.fill('БНБ');
    await bank.press('Tab');
    assert.equal(await bank.inputValue(), 'БНБ – Българска народна банка');
    await form().locator('[data-control=dtpDate]').fill('04.05.2031');
    await form().locator('button[data-action=addrow]').click();
    const row = form().locator('.rows-table tbody tr').last();
    await row.locator('select[name=Currency_ID]').selectOption({ label: 'USD – Щатски долар' });
    await row.locator('input[name=Units]').fill('1');
    await row.locator('input[name=Rate]').fill('1.812345');
    await page.keyboard.press('Control+s');
    await page.locator('#status', { hasText: 'Записано' }).waitFor();
    // The saved record comes back: its row now shows the currency's code.
    await form().locator('.rows-table td[data-column=CurrencyCode]', { hasText: 'USD' }).waitFor();
    await page.screenshot({ path: path.join(shotDir, 'pelta-rate-form.png') });

    await page.locator('.tab', { hasText: 'Валутни курсове' }).first().click();
    await footer(91).waitFor();
    // Sorted on the server by date, newest first, the new rate heads the list.
    const date = list().locator('.ag-header-cell', { hasText: 'Дата' });
    await date.click(); // ascending
    await date.click(); // descending
    await list().locator('.ag-row[row-index="0"]', { hasText: '04.05.2031' }).waitFor();
    await page.screenshot({ path: path.join(shotDir, 'pelta-rates.png') });
  });

  test('Del asks whether to delete the inactive rates; "Не" keeps them', async () => {
    await list().locator('.ag-row[row-index="0"]').click();
    await page.keyboard.press('Delete');
    await answerDialog(page, 'Желаете ли да изтриете избраните неактивни номенклатури?', 'Не');
    await footer(91).waitFor();
  });

  test('deleting from the form asks, deletes and closes the form', async () => {
    await page.locator('.tab', { hasText: 'Валутни курсове' }).last().click();
    await form().locator('button[data-command="118"]').click();
    await answerDialog(page, 'Желаете ли да изтриете номенклатурата?', 'Да');
    await form().waitFor({ state: 'detached' });
    await footer(90).waitFor();
  });

  test('the items list shows the demo catalogue with its computed prices', async () => {
    await page.locator('#lists a[data-list="PeltaNom15.ctxItems"]').click();
    const items = page.locator('section.screen[data-kind=list]', { hasText: 'Записи: 40' });
    await items.waitFor();
    await items.locator('.ag-row').first().waitFor();
    // Quick find by code ("/" prefix) leaves the one item.
    const search = page.locator('section.screen[data-kind=list] .quick-filter input[name=filter-802]');
    await search.fill('/0000007');
    await search.press('Enter');
    await page.locator('section.screen[data-kind=list]', { hasText: 'Записи: 1' }).waitFor();
    await search.fill('');
    await search.press('Enter');
    await items.waitFor();
    await page.screenshot({ path: path.join(shotDir, 'pelta-items.png') });
  });

  test('the items list shows the price, measure, currency and rate of every row', async () => {
    const items = page.locator('section.screen[data-kind=list]:not([hidden])');
    // Wide and tall enough for every row and the first columns at once.
    const size = page.viewportSize();
    await page.setViewportSize({ width: 3200, height: 2400 });
    try {
      const rows = items.locator('.ag-row');
      await items.locator('.ag-row[row-index="39"] .ag-cell[col-id="BasePrice"]').waitFor();
      assert.equal(await rows.count(), 40);
      for (let i = 0; i < 40; i++) {
        const row = items.locator(`.ag-row[row-index="${i}"]`);
        for (const column of ['BasePrice', 'BasePriceWithVat', 'Rate']) {
          const text = (await row.locator(`.ag-cell[col-id="${column}"]`).textContent()).trim();
          assert.match(text, /^[0-9]/, `row ${i} ${column}: "${text}"`);
        }
        for (const column of ['MeasureCode', 'CurrencyCode']) {
          const text = (await row.locator(`.ag-cell[col-id="${column}"]`).textContent()).trim();
          assert.ok(text.length > 0, `row ${i} ${column} is empty`);
        }
      }
      await page.screenshot({ path: path.join(shotDir, 'pelta-items-prices.png') });
    } finally {
      await page.setViewportSize(size);
    }
  });

  test('an item is opened from the list, changed, saved and found by its new second name', async () => {
    const items = page.locator('section.screen[data-kind=list]:not([hidden])');
    const search = items.locator('.quick-filter input[name=filter-802]');
    const find = async (text) => {
      await search.fill(text);
      await search.press('Enter');
    };
    const itemsFooter = (n) => items.locator('.footer', { hasText: new RegExp(`Записи: ${n}$`) });
    const field = (name) => form().locator(`[data-control=${name}]`);
    await find('/0000007');
    await itemsFooter(1).waitFor();
    // The footer counts the filtered rows before the grid has drawn them.
    const row = items.locator('.ag-row[row-index="0"]', { hasText: '0000007' });
    await row.waitFor();
    const name = (await row.locator('.ag-cell[col-id="Name"]').textContent()).trim();
    await row.dblclick();
    await form().waitFor();
    assert.equal(await field('txtName').inputValue(), name);
    assert.equal(await field('txtCode').inputValue(), '0000007');
    await field('txtName').fill(`${name} (нов)`);
    await commitAttribute('Name2', 'Браузърно второ име');
    await page.screenshot({ path: path.join(shotDir, 'pelta-item-form.png'), fullPage: true });
    await page.keyboard.press('Control+s');
    await page.locator('#status', { hasText: 'Записано' }).waitFor();

    // The list shows the change and its quick find searches the second name.
    await page.locator('.tab', { hasText: 'Продукти и материали' }).click();
    await items.locator('.ag-row[row-index="0"]', { hasText: `${name} (нов)` }).waitFor();
    await find('Браузърно второ');
    await itemsFooter(1).waitFor();
    await items.locator('.ag-row', { hasText: `${name} (нов)` }).waitFor();

    await find('');
    await itemsFooter(40).waitFor();
  });

  test('a new product is refused without a name, then saved with a barcode and found', async () => {
    const items = page.locator('section.screen[data-kind=list]:not([hidden])');
    await page.locator('.tab', { hasText: 'Продукти и материали' }).click();
    await items.locator('.ag-row').first().click();
    await page.keyboard.press('Control+n');
    const detail = page.locator('section.screen[data-kind=detail]:not([hidden])');
    await detail.locator('[data-control=txtCode]').waitFor();
    // The form the list reuses is drawn anew for the new product.
    assert.equal(await valueOnceDrawn(detail.locator('[data-control=txtCode]'), ''), '');
    // The defaults of a new product: VAT group "Б" among the attributes.
    assert.equal(await detail.locator('select[name=TaxGroup] option:checked').textContent(), 'Б');
    await commitAttribute('Name2', 'Second name');
    await page.keyboard.press('Control+s');
    await answerDialog(page, 'Невалидно име', 'OK');
    await detail.locator('[data-control=txtName]').fill('Браузърен продукт');
    await detail.locator('nav.form-tree button[data-node="Баркодове"]').click();
    const barcodes = detail.locator('.grid[data-grid=geBarCodes]');
    await barcodes.waitFor();
    await barcodes.locator('button[data-action=addrow]').click();
    await barcodes.locator('tbody tr').last().locator('input[name=Code]').fill('3800000000997');
    // A row added by mistake is deleted from the grid before the save.
    await barcodes.locator('button[data-action=addrow]').click();
    await barcodes.locator('tbody tr').nth(1).waitFor();
    const deleteRow = barcodes.locator('button[data-action=deleterow]');
    assert.equal(await deleteRow.isEnabled(), true, 'the new row is the one stood on');
    await deleteRow.click();
    await barcodes.locator('tbody tr').nth(1).waitFor({ state: 'detached' });
    assert.equal(await barcodes.locator('tbody tr input[name=Code]').inputValue(), '3800000000997');
    await page.screenshot({ path: path.join(shotDir, 'pelta-item-new.png'), fullPage: true });
    await page.keyboard.press('Control+s');
    await page.locator('#status', { hasText: 'Записано' }).waitFor();
    // The saved state comes back with the code the service gave it.
    let code = '';
    for (let i = 0; i < 100 && code === ''; i++) {
      code = await detail.locator('[data-control=txtCode]').inputValue();
      if (code === '') await page.waitForTimeout(50);
    }
    assert.match(code, /^\d+$/, 'the service numbered it');

    await page.locator('.tab', { hasText: 'Продукти и материали' }).click();
    const search = items.locator('.quick-filter input[name=filter-802]');
    await search.fill('Браузърен');
    await search.press('Enter');
    await items.locator('.footer', { hasText: /Записи: 1$/ }).waitFor();
    await items.locator('.ag-row', { hasText: 'Браузърен продукт' }).waitFor();
    await search.fill('');
    await search.press('Enter');
  });

  test('choosing a barcode row shows its image in the preview, which is saved as a download', async () => {
    const items = page.locator('section.screen[data-kind=list]:not([hidden])');
    await page.locator('.tab', { hasText: 'Продукти и материали' }).click();
    const search = items.locator('.quick-filter input[name=filter-802]');
    await search.fill('/0000007');
    await search.press('Enter');
    await items.locator('.footer', { hasText: /Записи: 1$/ }).waitFor();
    // The footer counts the filtered rows before the grid has drawn them.
    await items.locator('.ag-row[row-index="0"]', { hasText: '0000007' }).dblclick();
    const detail = page.locator('section.screen[data-kind=detail]:not([hidden])');
    const txtCode = detail.locator('[data-control=txtCode]');
    for (let i = 0; i < 100 && (await txtCode.inputValue()) !== '0000007'; i++) await page.waitForTimeout(50);
    await detail.locator('nav.form-tree button[data-node="Баркодове"]').click();
    const preview = detail.locator('img[data-control=imgBarCode]');
    await preview.waitFor();
    const first = await preview.getAttribute('src');
    assert.match(first, /^data:image\/svg\+xml/);
    assert.ok((await preview.evaluate((img) => img.complete && img.naturalWidth)) > 0, 'the image is drawn');

    // Another row: the options and the image follow it.
    const rows = detail.locator('.grid[data-grid=geBarCodes] tbody tr');
    const second = await rows.nth(1).locator('input[name=Code]').inputValue();
    await rows.nth(1).locator('input[name=Note]').click();
    const code = detail.locator('input[data-control=txtBarCode]');
    for (let i = 0; i < 100 && (await code.inputValue()) !== second; i++) await page.waitForTimeout(50);
    assert.equal(await code.inputValue(), second);
    assert.notEqual(await preview.getAttribute('src'), first);
    await page.screenshot({ path: path.join(shotDir, 'pelta-item-barcode.png'), fullPage: true });

    // Saved as a metafile (a rarer command, under "Още"): the browser receives it as a download.
    await detail.locator('button[data-action=more]').click();
    const [saved] = await Promise.all([
      page.waitForEvent('download'),
      detail.locator('button[data-command="10006"]').click(),
    ]);
    assert.equal(saved.suggestedFilename(), `${second}.wmf`);
    const bytes = readFileSync(await saved.path());
    assert.equal(bytes.readUInt32LE(0), 0x9ac6cdd7, 'a placeable metafile');

    await page.locator('.tab', { hasText: 'Продукти и материали' }).click();
    await search.fill('');
    await search.press('Enter');
  });

  test('the producer of an item is chosen in the partners\' list shown in a dialog', async () => {
    const items = page.locator('section.screen[data-kind=list]:not([hidden])');
    const detail = page.locator('section.screen[data-kind=detail]:not([hidden])');
    const openItem = async () => {
      await page.locator('.tab', { hasText: 'Продукти и материали' }).click();
      const search = items.locator('.quick-filter input[name=filter-802]');
      await search.fill('/0000005');
      await search.press('Enter');
      await items.locator('.footer', { hasText: /Записи: 1$/ }).waitFor();
      await items.locator('.ag-row[row-index="0"]', { hasText: '0000005' }).dblclick();
      await detail.locator('[data-control=txtCode]').waitFor();
      assert.equal(await valueOnceDrawn(detail.locator('[data-control=txtCode]'), '0000005'), '0000005');
    };
    await openItem();
    const producer = () => detail.locator('tr[data-field=ProducerCg_ID]');
    await producer().locator('button').click();

    // The partners' list in a modal dialog, filtered by a name.
    const dialog = page.locator('dialog[open][data-kind=selector]');
    await dialog.locator('h3', { hasText: 'Производител' }).waitFor();
    await dialog.locator('.footer', { hasText: /Записи: \d+$/ }).waitFor();
    const cell = dialog.locator('.ag-row[row-index="3"] .ag-cell[col-id="Name"]');
    let name = '';
    for (let i = 0; i < 100 && name === ''; i++) {
      name = ((await cell.textContent()) ?? '').trim();
      if (name === '') await page.waitForTimeout(50);
    }
    assert.ok(name.length > 3, name);
    const filter = dialog.locator('.quick-filter input');
    await filter.fill(name);
    await filter.press('Enter');
    await dialog.locator('.footer', { hasText: /Записи: 1$/ }).waitFor();
    await dialog.locator('.ag-row[row-index="0"]', { hasText: name }).click();
    await page.screenshot({ path: path.join(shotDir, 'pelta-item-selector.png') });
    await dialog.getByRole('button', { name: 'Избор', exact: true }).click();
    await dialog.waitFor({ state: 'detached' });
    await producer().locator('.attrib-shown', { hasText: name }).waitFor();
    await Promise.all([page.waitForResponse((r) => r.url().endsWith('/save')), page.keyboard.press('Control+s')]);
    await page.locator('#status', { hasText: 'Записано' }).waitFor();

    // "Отказ" leaves the importer as it was.
    const importer = detail.locator('tr[data-field=ImporterCg_ID]');
    await importer.locator('button').click();
    await dialog.locator('.ag-row').first().waitFor();
    await dialog.getByRole('button', { name: 'Отказ', exact: true }).click();
    await dialog.waitFor({ state: 'detached' });
    assert.equal((await importer.locator('.attrib-shown').textContent()).trim(), '');

    // Closed and opened again, the item reads its producer from the database.
    await detail.locator('button.close').click();
    await detail.waitFor({ state: 'detached' });
    await openItem();
    await producer().locator('.attrib-shown', { hasText: name }).waitFor();
  });

  test('a closed tab releases its session and terminates its screens', async () => {
    await page.close({ runBeforeUnload: true });
    await assert.doesNotReject(async () => {
      for (let i = 0; i < 200 && !/released: \d+ screens terminated/.test(server.errors()); i++)
        await new Promise((r) => setTimeout(r, 50));
    });
    const m = server.errors().match(/released: (\d+) screens terminated/);
    assert.ok(m, server.errors());
    assert.equal(Number(m[1]), 3); // the two lists and the item form; the rate's form had closed
    const output = await stopServer(server);
    server = null;
    assert.match(output, /library objects released: yes/);
  });
});
