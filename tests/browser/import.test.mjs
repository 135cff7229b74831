// The items import from the items list: the person uploads a workbook from
// their own computer, maps its columns in place, sees the row the trial
// rejects with its reason, mends the workbook, commits, opens the imported
// item, and a second import of the same workbook updates the item instead
// of adding another; pictures uploaded on the wizard's pictures page become
// the imported item's picture; a column of a dimension's media content is
// filed in the media folder chosen on its page and shown in the items list.
import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { PNG, endShot, openList, shotDir, startPelta, valueOnceDrawn } from './fixture.mjs';

// ---- a small .xlsx: a zip of stored parts, one sheet of inline strings ----

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function zip(files) {
  const parts = [];
  const central = [];
  let offset = 0;
  for (const [name, text] of Object.entries(files)) {
    const data = Buffer.from(text, 'utf8');
    const nameBytes = Buffer.from(name, 'utf8');
    const crc = crc32(data);
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0);
    local.writeUInt16LE(20, 4);
    local.writeUInt32LE(crc, 14);
    local.writeUInt32LE(data.length, 18);
    local.writeUInt32LE(data.length, 22);
    local.writeUInt16LE(nameBytes.length, 26);
    const entry = Buffer.alloc(46);
    entry.writeUInt32LE(0x02014b50, 0);
    entry.writeUInt16LE(20, 4);
    entry.writeUInt16LE(20, 6);
    entry.writeUInt32LE(crc, 16);
    entry.writeUInt32LE(data.length, 20);
    entry.writeUInt32LE(data.length, 24);
    entry.writeUInt16LE(nameBytes.length, 28);
    entry.writeUInt32LE(offset, 42);
    parts.push(local, nameBytes, data);
    central.push(entry, nameBytes);
    offset += local.length + nameBytes.length + data.length;
  }
  const size = central.reduce((n, b) => n + b.length, 0);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(Object.keys(files).length, 8);
  end.writeUInt16LE(Object.keys(files).length, 10);
  end.writeUInt32LE(size, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...parts, ...central, end]);
}
const xml = (s) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;');
// A workbook whose first sheet holds `rows` (texts, and numbers as numbers).
function workbook(rows) {
  const col = (i) => String.fromCharCode(65 + i);
  const sheetRows = rows.map((r, y) => `<row r="${y + 1}">${r.map((v, x) => typeof v === 'number'
    ? `<c r="${col(x)}${y + 1}"><v>${v}</v></c>`
    : `<c r="${col(x)}${y + 1}" t="inlineStr"><is><t>${xml(v)}</t></is></c>`).join('')}</row>`).join('');
  return zip({
    '[Content_Types].xml': '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>',
    '_rels/.rels': '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>',
    'xl/workbook.xml': '<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Продукти" sheetId="1" r:id="rId1"/></sheets></workbook>',
    'xl/_rels/workbook.xml.rels': '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>',
    'xl/worksheets/sheet1.xml': `<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>${sheetRows}</sheetData></worksheet>`,
  });
}

describe('the items import', () => {
  let pelta, page;
  before(async () => {
    pelta = await startPelta('pelta-import-');
    page = pelta.page;
  });
  after(async () => pelta?.stop());
  afterEach((t) => endShot(page, t));

  const wizard = () => page.locator('dialog#dialog[open][data-kind=form]');
  const message = () => page.locator('dialog#dialog-over[open]');
  const save = (name, rows) => {
    const file = path.join(pelta.work, name);
    writeFileSync(file, workbook(rows));
    return file;
  };
  const next = () => wizard().getByRole('button', { name: 'Напред', exact: true }).click();
  async function answerMessage(text) {
    await message().getByText(text, { exact: false }).waitFor();
    await message().getByRole('button', { name: 'OK', exact: true }).click();
    await message().waitFor({ state: 'hidden' });
  }
  async function openWizard(list) {
    await list.getByRole('button', { name: /Още/ }).click();
    await list.getByRole('menuitem', { name: 'Импорт...' }).click();
    await wizard().waitFor();
  }

  test('a rejected row shows its reason; the mended workbook is imported and its item opens', async () => {
    const list = await openList(page, 'PeltaNom15.ctxItems', 40);
    const bad = save('bad.xlsx', [
      ['Код', 'Име', 'Мярка', 'Цена'],
      ['IMP-1', 'Мед акациев', 'бр', 12.4],
      ['IMP-2', 'Кафе на зърна', 'торба', 20],
    ]);
    await openWizard(list);
    await wizard().getByText('Добре дошли в помощник за импорт в номенклатура Продукти').waitFor();
    await page.screenshot({ path: path.join(shotDir, 'import-welcome.png') });
    await next();

    // The file page: nothing chosen is refused, then the workbook is uploaded.
    await wizard().getByText('Посочете Excel файл с редовете на номенклатура Продукти.', { exact: false }).waitFor();
    await next();
    await answerMessage('Не е попълнено име на файл.');
    await wizard().locator('input[type=file]').setInputFiles(bad);
    await wizard().getByText('bad.xlsx').waitFor();
    // The keyboard moves on: Enter on "Напред".
    await wizard().getByRole('button', { name: 'Напред', exact: true }).focus();
    await page.keyboard.press('Enter');

    // The content page: each column mapped in place.
    const columns = wizard().locator('table[data-grid=geColumns]');
    await columns.waitFor();
    const row = (heading) => columns.locator('tr').filter({ has: page.locator('td', { hasText: new RegExp(`^${heading}$`) }) });
    const pick = (heading, field) => row(heading).locator('select').selectOption({ label: field });
    await pick('Код', 'Код');
    await pick('Име', 'Име');
    await pick('Мярка', 'Мярка');
    await pick('Цена', 'Цена Дребно');
    await row('Цена').locator('select option:checked', { hasText: 'Цена Дребно' }).waitFor({ state: 'attached' });
    await page.screenshot({ path: path.join(shotDir, 'import-content.png') });
    // Straight to the trial: no vendor, pictures or files are mapped.
    await next();
    await answerMessage("В колона 'Грешки при импорт' са описани причините за отхвърляне на съответния запис.");
    const data = wizard().locator('table[data-grid=geData]');
    await data.locator('th', { hasText: 'Грешки при импорт' }).waitFor();
    await data.locator('tr', { hasText: 'IMP-2' }).getByText("Няма мярка 'торба' в колона 'Мярка'.").waitFor();
    assert.equal(await data.locator('tr', { hasText: 'IMP-1' }).locator('td').last().textContent(), '');
    await page.screenshot({ path: path.join(shotDir, 'import-rejected.png') });

    // The person mends the workbook and uploads it again; the mapping stays.
    const good = save('good.xlsx', [
      ['Код', 'Име', 'Мярка', 'Цена'],
      ['IMP-1', 'Мед акациев', 'бр', 12.4],
      ['IMP-2', 'Кафе на зърна', 'кг', 20],
    ]);
    await wizard().getByRole('button', { name: 'Назад', exact: true }).click();
    await wizard().locator('input[type=file]').setInputFiles(good);
    await wizard().getByText('good.xlsx').waitFor();
    await next();
    await row('Цена').locator('select option:checked', { hasText: 'Цена Дребно' }).waitFor({ state: 'attached' });
    await next();
    const summary = wizard().locator('[data-control=lblSummary]');
    await summary.getByText('Готовност за запис на данни за:', { exact: false }).waitFor();
    assert.match(await summary.textContent(), /2 продукта[\s\S]*2 ред\(а\) в ценови листи/);
    await page.screenshot({ path: path.join(shotDir, 'import-ready.png') });
    const commit = wizard().getByLabel('Запис на импортирани данни');
    await commit.focus();
    await page.keyboard.press('Space');
    await wizard().locator('[data-control=chkCommit] input:checked').waitFor();
    // Every text the status line shows while the import runs is kept.
    await page.evaluate(() => {
      window.statusSeen = [];
      new MutationObserver((records) => {
        for (const r of records) for (const n of r.addedNodes) window.statusSeen.push(n.textContent);
      }).observe(document.getElementById('status'), { childList: true });
    });
    await wizard().getByRole('button', { name: 'Потвърждаване', exact: true }).click();
    await answerMessage('Успешно са импортирани:');
    await wizard().waitFor({ state: 'hidden' });
    await list.locator('.footer', { hasText: /Записи: 42$/ }).waitFor();
    // The page's status line tells how far the run has come while it runs,
    // then its outcome.
    await page.locator('#status', { hasText: 'Импортът е записан.' }).waitFor();
    const seen = await page.evaluate(() => window.statusSeen);
    assert.ok(seen.includes('Импорт на продукти... 0 от 2 реда'), seen.join(' | '));
    assert.ok(seen.includes('Импорт на продукти... 2 от 2 реда'), seen.join(' | '));
    assert.ok(seen.indexOf('Импорт на продукти... 2 от 2 реда') < seen.lastIndexOf('Импортът е записан.'), seen.join(' | '));

    // The imported item opens with its fields.
    const filter = list.locator('.quick-filter input[name=filter-802]');
    await filter.fill('/IMP-2');
    await filter.press('Enter');
    await list.locator('.footer', { hasText: /Записи: 1$/ }).waitFor();
    await list.locator('.ag-row', { hasText: 'IMP-2' }).dblclick();
    const form = page.locator('section.screen[data-kind=detail]:not([hidden])');
    assert.equal(await valueOnceDrawn(form.locator('[data-control=txtName]'), 'Кафе на зърна'), 'Кафе на зърна');
    assert.equal(await valueOnceDrawn(form.locator('[data-control=txtCode]'), 'IMP-2'), 'IMP-2');
    await page.screenshot({ path: path.join(shotDir, 'import-item.png') });
    await page.keyboard.press('Escape');
    await form.waitFor({ state: 'detached' });
  });

  test('importing the workbook again updates its items instead of adding them', async () => {
    const list = page.locator('section.screen[data-kind=list]:not([hidden])');
    const again = save('again.xlsx', [
      ['Код', 'Име', 'Мярка', 'Цена'],
      ['IMP-1', 'Мед липов', 'бр', 13],
    ]);
    await openWizard(list);
    await next();
    await wizard().locator('input[type=file]').setInputFiles(again);
    await wizard().getByText('again.xlsx').waitFor();
    await next();
    await next();
    await wizard().locator('[data-control=lblSummary]').getByText('Един продукт', { exact: false }).waitFor();
    await wizard().getByLabel('Запис на импортирани данни').check();
    await wizard().getByRole('button', { name: 'Потвърждаване', exact: true }).click();
    await answerMessage('Успешно са импортирани:');
    await wizard().waitFor({ state: 'hidden' });
    const filter = list.locator('.quick-filter input[name=filter-802]');
    await filter.fill('/IMP-1');
    await filter.press('Enter');
    await list.locator('.footer', { hasText: /Записи: 1$/ }).waitFor();
    await list.locator('.ag-row', { hasText: 'Мед липов' }).waitFor();
    await filter.fill('');
    await filter.press('Enter');
    await list.locator('.footer', { hasText: /Записи: 42$/ }).waitFor();
  });

  test('pictures uploaded from the computer become the imported item\'s picture', async () => {
    const list = page.locator('section.screen[data-kind=list]:not([hidden])');
    const pictures = save('pictures.xlsx', [
      ['Код', 'Име', 'Снимка'],
      ['IMP-P', 'Мед с восък', 'пчела.png'],
    ]);
    await openWizard(list);
    await next();
    await wizard().locator('input[type=file]').setInputFiles(pictures);
    await wizard().getByText('pictures.xlsx').waitFor();
    await next();
    const columns = wizard().locator('table[data-grid=geColumns]');
    const row = (heading) => columns.locator('tr').filter({ has: page.locator('td', { hasText: new RegExp(`^${heading}$`) }) });
    await row('Снимка').locator('select').selectOption({ label: 'Снимки' });
    await row('Снимка').locator('select option:checked', { hasText: 'Снимки' }).waitFor({ state: 'attached' });
    await next();

    // The pictures page: the picture comes from the person's computer.
    await wizard().getByText('При импорт на снимки трябва да се укаже път до файловете', { exact: false }).waitFor();
    await next();
    await message().locator('p', { hasText: 'Невалидна папка' }).waitFor();
    await message().getByRole('button', { name: 'OK', exact: true }).click();
    await message().waitFor({ state: 'hidden' });
    const uploads = wizard().locator('[data-files=geImageFiles]');
    await uploads.getByRole('button', { name: 'Прикачи файлове…' }).waitFor();
    await uploads.locator('input[type=file]').setInputFiles({ name: 'пчела.png', mimeType: 'image/png', buffer: PNG });
    await uploads.locator('tr', { hasText: 'пчела.png' }).getByText(String(PNG.length)).waitFor();
    await wizard().getByLabel('Папка:').selectOption({ label: 'Снимки на продукти' });
    await wizard().getByLabel('Папка:').locator('option:checked', { hasText: 'Снимки на продукти' }).waitFor({ state: 'attached' });
    await page.screenshot({ path: path.join(shotDir, 'import-pictures.png') });
    await next();
    const summary = wizard().locator('[data-control=lblSummary]');
    await summary.getByText('1 ред(а) в списък прикачени файлове', { exact: false }).waitFor();
    await wizard().getByLabel('Запис на импортирани данни').check();
    await wizard().getByRole('button', { name: 'Потвърждаване', exact: true }).click();
    await answerMessage('Успешно са импортирани:');
    await wizard().waitFor({ state: 'hidden' });

    // The item opens with the picture as its own.
    const filter = list.locator('.quick-filter input[name=filter-802]');
    await filter.fill('/IMP-P');
    await filter.press('Enter');
    await list.locator('.footer', { hasText: /Записи: 1$/ }).waitFor();
    await list.locator('.ag-row', { hasText: 'IMP-P' }).dblclick();
    const form = page.locator('section.screen[data-kind=detail]:not([hidden])');
    const width = await form.locator('[data-control=imgPicture]').evaluate(
      (img) =>
        new Promise((resolve) => {
          const done = () => (img.src && img.complete && img.naturalWidth ? resolve(img.naturalWidth) : setTimeout(done, 50));
          done();
        }),
    );
    assert.equal(width, 48);
    await page.screenshot({ path: path.join(shotDir, 'import-picture-item.png'), fullPage: true });
    await page.keyboard.press('Escape');
    await form.waitFor({ state: 'detached' });
  });

  test('a column of media content is filed in the folder chosen and shown in the items list', async () => {
    const list = page.locator('section.screen[data-kind=list]:not([hidden])');
    const described = save('described.xlsx', [
      ['Код', 'Име', 'Описание'],
      ['IMP-W', 'Мед с прополис', '<p>Мед с <b>прополис</b></p>'],
    ]);
    await openWizard(list);
    await next();
    await wizard().locator('input[type=file]').setInputFiles(described);
    await wizard().getByText('described.xlsx').waitFor();
    await next();
    const columns = wizard().locator('table[data-grid=geColumns]');
    const row = (heading) => columns.locator('tr').filter({ has: page.locator('td', { hasText: new RegExp(`^${heading}$`) }) });
    await row('Описание').locator('select').selectOption({ label: 'Описание за уеб магазин' });
    await row('Описание').locator('select option:checked', { hasText: 'Описание за уеб магазин' }).waitFor({ state: 'attached' });
    await next();

    // The media folder's page: no folder is refused, then one is chosen.
    await wizard().getByText('При импорт на дименсии от тип медия съдържание трябва да се укаже', { exact: false }).waitFor();
    await next();
    await message().locator('p', { hasText: 'Невалидна папка' }).waitFor();
    await message().getByRole('button', { name: 'OK', exact: true }).click();
    await message().waitFor({ state: 'hidden' });
    await wizard().getByLabel('Папка:').selectOption({ label: 'Продукти' });
    await wizard().getByLabel('Папка:').locator('option:checked', { hasText: 'Продукти' }).waitFor({ state: 'attached' });
    await page.screenshot({ path: path.join(shotDir, 'import-media-folder.png') });
    await next();
    const summary = wizard().locator('[data-control=lblSummary]');
    await summary.getByText('1 ред(а) в медия съдържание за дименсии', { exact: false }).waitFor();
    await wizard().getByLabel('Запис на импортирани данни').check();
    await wizard().getByRole('button', { name: 'Потвърждаване', exact: true }).click();
    await answerMessage('1 ред(а) в медия съдържание за дименсии');
    await wizard().waitFor({ state: 'hidden' });

    // The items list shows the item's file in the dimension's column, which
    // the person chooses to show.
    const filter = list.locator('.quick-filter input[name=filter-802]');
    await filter.fill('/IMP-W');
    await filter.press('Enter');
    await list.locator('.footer', { hasText: /Записи: 1$/ }).waitFor();
    await list.locator('button[data-action=columns]').click();
    const chooser = list.locator('.column-panel');
    await chooser.getByRole('checkbox', { name: 'Описание за уеб магазин', exact: true }).check();
    await chooser.getByRole('button', { name: 'Затваряне', exact: true }).click();
    await chooser.waitFor({ state: 'hidden' });
    await list.locator('.ag-body-horizontal-scroll-viewport').evaluate((el) => {
      el.scrollLeft = el.scrollWidth;
    });
    await list.locator('.ag-header-cell', { hasText: 'Описание за уеб магазин' }).waitFor();
    await list.locator('.ag-row[row-index="0"] .ag-cell[col-id="Dim1"]', { hasText: 'IMP-W Описание за уеб магазин.html' }).waitFor();
    await page.screenshot({ path: path.join(shotDir, 'import-media-list.png') });
  });
});
