// Lists as a newcomer meets them: the start page says where to begin; a
// list opens with its default columns, and the columns a person shows, hides
// and orders are kept for that person, in a new session too; the toolbar
// offers each command once, with a caption, and drops what does nothing here.
import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { endShot, openList, shotDir, startPelta } from './fixture.mjs';

describe('lists and their toolbars', () => {
  let pelta, page;
  before(async () => {
    pelta = await startPelta('pelta-grids-');
    page = pelta.page;
  });
  after(async () => pelta?.stop());
  afterEach((t) => endShot(page, t));

  const list = () => page.locator('section.screen[data-kind=list]:not([hidden])');
  const chooser = () => list().locator('.column-panel');
  const offered = async () =>
    chooser().locator('li').evaluateAll((lis) =>
      lis.map((li) => ({ caption: li.querySelector('label').textContent.trim(), shown: li.querySelector('input').checked })),
    );
  // The first headers from left to right. Moved headers slide to their
  // places, so the order is read again until it is the one awaited, or time
  // runs out and the order then standing is told.
  const headers = async (awaited) => {
    const read = () =>
      list().locator('.ag-header-cell').evaluateAll((cells) =>
        cells
          .map((c) => ({ x: c.getBoundingClientRect().left, text: c.querySelector('.ag-header-cell-text')?.textContent.trim() ?? '' }))
          .sort((a, b) => a.x - b.x)
          .map((c) => c.text),
      );
    let now = (await read()).slice(0, awaited.length);
    for (let i = 0; i < 50 && JSON.stringify(now) !== JSON.stringify(awaited); i++) {
      await page.waitForTimeout(100);
      now = (await read()).slice(0, awaited.length);
    }
    return now;
  };

  test('the start page tells where to begin and opens a list', async () => {
    const start = page.locator('#start');
    await start.waitFor();
    assert.match(await start.textContent(), /Започнете от номенклатура/);
    assert.deepEqual(await start.locator('button').allTextContents(), ['Програми за лоялност', 'Контрагенти', 'Потребителски дименсии', 'Търговски отстъпки', 'Референтни номенклатури', 'Продукти и материали', 'Запазени количества', 'Работни периоди', 'Ценови листи', 'Валутни курсове', 'Категории на продукти', 'Категории на контрагенти', 'Печат на ценови листи', 'Печат на етикети', 'Достигнати мин/макс количества по складове', 'Себестойност през рецепти', 'Справка върху запазените количества']);
    await page.screenshot({ path: path.join(shotDir, 'grids-start.png') });
    await start.locator('button', { hasText: 'Продукти и материали' }).click();
    await list().locator('.footer', { hasText: /Записи: 40$/ }).waitFor();
    assert.ok(await start.isHidden());
  });

  test('the items open with their default columns; the chooser offers the rest', async () => {
    await list().locator('.ag-row').first().waitFor();
    await list().locator('button[data-action=columns]').click();
    const all = await offered();
    const shown = all.filter((c) => c.shown).map((c) => c.caption);
    assert.deepEqual(shown, ['Код', 'Име', 'Тип', 'Група', 'Разполагаемо кол.', 'Осн. мярка', 'Цена', 'Цена с ДДС', 'Мярка', 'Валута', 'Курс', 'Активен']);
    assert.ok(all.length > 50, String(all.length));
    assert.ok(all.some((c) => c.caption === 'Баркодове' && !c.shown));
  });

  test('a column hidden and one moved stay so for the person in a new session', async () => {
    // The layouts sent to the server, and those it answered.
    const sent = { asked: 0, answered: 0 };
    page.on('request', (r) => r.url().endsWith('/layout') && sent.asked++);
    page.on('response', (r) => r.url().endsWith('/layout') && sent.answered++);
    const entry = (caption) => chooser().locator('li').filter({ has: page.locator('label', { hasText: new RegExp(`^\\s*${caption}$`) }) });
    await entry('Група').locator('input').uncheck();
    // "Цена" one place up: before "Осн. мярка".
    await entry('Цена').locator('button[data-move="-1"]').click();
    await page.keyboard.press('Escape');
    const expected = ['Код', 'Име', 'Тип', 'Разполагаемо кол.', 'Цена', 'Осн. мярка', 'Цена с ДДС', 'Мярка', 'Валута', 'Курс', 'Активен'];
    // The grid's first headers, and every shown column in the chooser's order.
    const check = async () => {
      assert.deepEqual(await headers(expected.slice(0, 6)), expected.slice(0, 6));
      await list().locator('button[data-action=columns]').click();
      assert.deepEqual((await offered()).filter((c) => c.shown).map((c) => c.caption), expected);
      await page.keyboard.press('Escape');
    };
    await check();
    // Kept on the server: the page read anew is a new session of the same person.
    for (let i = 0; i < 100 && (sent.asked === 0 || sent.answered < sent.asked); i++) await page.waitForTimeout(50);
    assert.ok(sent.asked > 0 && sent.answered === sent.asked, JSON.stringify(sent));
    await page.reload();
    await page.locator('body[data-ready=true]').waitFor();
    await openList(page, 'PeltaNom15.ctxItems', 40);
    await list().locator('.ag-row').first().waitFor();
    await check();
    await page.screenshot({ path: path.join(shotDir, 'grids-items-columns.png') });
  });

  test('a column shown from the chooser shows what the items hold: packed weight and shelf', async () => {
    await list().locator('button[data-action=columns]').click();
    const entry = (caption) => chooser().locator('li').filter({ has: page.locator('label', { hasText: new RegExp(`^\\s*${caption}$`) }) });
    await entry('Бруто тегло').locator('input').check();
    await entry('Стелажи').locator('input').check();
    await page.keyboard.press('Escape');
    // The columns shown last stand at the far right; the rows are in the
    // order of their codes, 0000004 the fourth.
    await list().locator('.ag-center-cols-viewport, .ag-body-horizontal-scroll-viewport').evaluateAll((views) => views.forEach((v) => { v.scrollLeft = v.scrollWidth; }));
    const cell = (row, field) => list().locator(`.ag-row[row-index="${row}"] [col-id=${field}]`);
    await cell(3, 'WeightBruto').waitFor();
    assert.equal((await cell(3, 'WeightBruto').textContent()).trim(), '0,270');
    assert.equal((await cell(3, 'Shelves').textContent()).trim(), 'Стелаж 2');
    // An item of no shelf shows none.
    assert.equal((await cell(4, 'Shelves').textContent()).trim(), '');
    await page.screenshot({ path: path.join(shotDir, 'grids-items-weight-shelf.png') });
  });

  test('the toolbar offers each command once, with a caption; rare ones under "Още"', async () => {
    const bar = list().locator('.toolbar').first();
    const captions = (await bar.locator(':scope > button, :scope > .more > button').evaluateAll((bs) => bs.map((b) => b.firstChild?.textContent?.trim() ?? ''))).filter((c) => c !== '✕');
    assert.deepEqual(captions.filter((c) => c === ''), [], 'no empty button');
    const all = [...captions, ...(await bar.locator('.more-menu button').evaluateAll((bs) => bs.map((b) => b.firstChild.textContent.trim())))];
    assert.equal(new Set(all).size, all.length, all.join(' | '));
    for (const b of await bar.locator('button[data-command]').all()) assert.notEqual(await b.getAttribute('title'), '');
    assert.ok(captions.includes('Нов продукт...') && captions.includes('Още ▾'), captions.join(' | '));
    assert.ok(all.includes('Свързани продукти...'));
    for (const inert of ['Печат...', 'Експорт...', 'Свойства...']) assert.ok(!all.includes(inert), inert);
  });

  test('a command that does nothing here leaves the toolbar once tried, for later sessions too', async () => {
    const copy = list().locator('.toolbar button[data-command="318"]');
    await list().locator('.ag-row[row-index="0"]').click();
    await copy.click();
    await page.locator('#status', { hasText: 'Командата не е налична' }).waitFor();
    await copy.waitFor({ state: 'detached' });
    await page.reload();
    await page.locator('body[data-ready=true]').waitFor();
    await openList(page, 'PeltaNom15.ctxItems', 40);
    assert.equal(await list().locator('.toolbar button[data-command="318"]').count(), 0);
    await page.screenshot({ path: path.join(shotDir, 'grids-items-toolbar.png') });
  });
});
