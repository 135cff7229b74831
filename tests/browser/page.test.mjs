// The page orders what the person enters against what it reads back: a
// description of the form read before a value was sent and acknowledged, but
// answered after it, never puts the older value back into the field; a form
// drawn anew while the person types in a row's cell keeps the text and sends it,
// also what is typed before the cell is back.
import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { answerDialog, endShot, fieldText, openList, startPelta, valueOnceDrawn } from './fixture.mjs';

describe('the page keeps what the person entered', () => {
  let pelta, page;
  before(async () => {
    pelta = await startPelta('pelta-page-');
    page = pelta.page;
  });
  after(async () => pelta?.stop());
  afterEach((t) => endShot(page, t));

  const form = () => page.locator('section.screen[data-kind=detail]:not([hidden])');

  // The partners' list and its first partner's addresses; reopen() closes
  // the partner and opens it again on its addresses.
  async function openAddresses() {
    const list = await openList(page, 'PeltaNom15.ctxContragents', 40);
    const node = form().locator('[data-tree=tvLists] button[data-node="#1"]');
    const show = async () => {
      await list.locator('.ag-row', { hasText: 'Алфа Трейд' }).first().dblclick();
      await Promise.all([page.waitForResponse((r) => r.url().includes('/activate')), node.click()]);
    };
    await show();
    const reopen = async () => {
      await form().locator('button.close').click();
      await form().waitFor({ state: 'detached' });
      await show();
    };
    return { list, reopen };
  }

  // The first address's key and its cells.
  async function firstAddress() {
    const first = form().locator('.grid[data-grid=geAddresses] tbody tr').first();
    await first.waitFor();
    const key = await first.getAttribute('data-row');
    const cell = (name) => form().locator(`.grid[data-grid=geAddresses] tr[data-row="${key}"] input[name=${name}]`);
    return { key, cell };
  }

  // From now on the form's descriptions come in another shape (a field's
  // caption changed), so that each draws the whole form anew; each is held
  // until `shown` is settled. Answers what to unroute.
  async function reshapeForm(shown) {
    const described = /\/api\/screens\/\d+$/;
    await page.route(described, async (route) => {
      if (route.request().method() !== 'GET') return route.fallback();
      const response = await route.fetch();
      const d = await response.json();
      d.controls[0].caption += ' ';
      await shown;
      await route.fulfill({ response, json: d });
    });
    return described;
  }

  // The partner saved (the status tells of the last save until this one is
  // answered), opened anew, and the names of its addresses once `shown`
  // of them are there.
  async function namesSavedAndReopened(reopen, shown = 1) {
    await Promise.all([page.waitForResponse((r) => r.url().endsWith('/save')), page.keyboard.press('Control+s')]);
    await page.locator('#status', { hasText: 'Записано' }).waitFor();
    await reopen();
    await form().locator('.grid[data-grid=geAddresses] input[name=Name]').nth(shown - 1).waitFor();
    return form().locator('.grid[data-grid=geAddresses] input[name=Name]').evaluateAll((els) => els.map((e) => e.value));
  }

  // The partner and the partners' list closed: the next test finds its rows
  // in the one list shown.
  async function closeAll(list) {
    await form().locator('button.close').click();
    await form().waitFor({ state: 'detached' });
    await list.locator('button.close').click();
    await page.locator('.tab', { hasText: 'Контрагенти' }).waitFor({ state: 'detached' });
  }

  // Holds the answers of the form's description (not its rows) until released:
  // each is read from the server when asked, so it is as old as its request.
  async function holdReads() {
    const held = [];
    let release;
    const released = new Promise((r) => (release = r));
    const answered = [];
    const handler = async (route) => {
      const response = await route.fetch();
      held.push(response);
      await released;
      await route.fulfill({ response });
    };
    const pattern = /\/api\/screens\/\d+$/;
    await page.route(pattern, (route) => {
      if (route.request().method() !== 'GET') return route.fallback();
      const done = handler(route);
      answered.push(done);
      return done;
    });
    return {
      held,
      // Lets the held answers go and waits until the page has taken them.
      release: async (view) => {
        const reads = Number((await view.getAttribute('data-reads')) ?? 0);
        release();
        await Promise.all(answered);
        await page.unroute(pattern);
        for (let i = 0; i < 100 && Number(await view.getAttribute('data-reads')) < reads + held.length; i++)
          await page.waitForTimeout(20);
      },
    };
  }

  test('a note typed while an older redraw is on its way stays, is saved and read back', async () => {
    const list = await openList(page, 'PeltaNom15.ctxRatios', 90);
    await list.locator('.ag-row[row-index="0"]').dblclick();
    // The note is on the form's second tab.
    await form().locator('.form-tabs [role=tab]', { hasText: 'Допълнителни' }).click();
    const note = form().locator('[data-control=rchNoteRtf] .rich-text');
    await note.waitFor();
    assert.equal(await valueOnceDrawn(note, ''), '');

    // F5 reads the record again; the form's description then asked is held back.
    const reads = await holdReads();
    await page.keyboard.press('F5');
    for (let i = 0; i < 100 && reads.held.length === 0; i++) await page.waitForTimeout(50);
    assert.ok(reads.held.length > 0, 'the refresh asked for the form');
    // Meanwhile the person types a note and leaves the field: it is sent and taken.
    await note.fill('Бележка от браузъра');
    await Promise.all([page.waitForResponse((r) => r.url().endsWith('/values')), note.press('Tab')]);
    // The older description arrives last.
    await reads.release(form());
    assert.equal(await fieldText(note), 'Бележка от браузъра');

    await page.keyboard.press('Control+s');
    await page.locator('#status', { hasText: 'Записано' }).waitFor();
    // Closed and opened again, the rate reads its note from the database.
    await form().locator('button.close').click();
    await form().waitFor({ state: 'detached' });
    await list.locator('.ag-row[row-index="0"]').dblclick();
    await form().locator('.form-tabs [role=tab]', { hasText: 'Допълнителни' }).click();
    assert.equal(await valueOnceDrawn(form().locator('[data-control=rchNoteRtf] .rich-text'), 'Бележка от браузъра'), 'Бележка от браузъра');
    await form().locator('button.close').click();
    await form().waitFor({ state: 'detached' });
  });

  test('a cell typed in while the form is drawn anew keeps its text, is sent and saved', async () => {
    const { list, reopen } = await openAddresses();
    const rows = form().locator('.grid[data-grid=geAddresses] tbody tr');
    await rows.first().waitFor();
    assert.equal(await rows.count(), 1);
    const added = page.waitForResponse((r) => r.url().includes('/addrow'));
    await form().locator('.grid[data-grid=geAddresses] button[data-action=addrow]').click();
    const { key } = await (await added).json();
    const cell = (k, name) => form().locator(`.grid[data-grid=geAddresses] tr[data-row="${k}"] input[name=${name}]`);
    await page.waitForFunction((k) => document.activeElement?.closest(`tr[data-row="${k}"]`), key);

    // The form drawn anew from now on; the first descriptions are held.
    let release;
    const pattern = await reshapeForm(new Promise((r) => (release = r)));
    // A cell sent asks for the form again; the person types in the next one meanwhile.
    const postal = cell(key, 'PostalCode');
    await postal.fill('1000');
    await Promise.all([page.waitForResponse((r) => r.url().includes('/cells')), postal.press('Tab')]);
    await cell(key, 'Name').click();
    await cell(key, 'Name').fill('Склад при прерисуване');
    await form().locator('.grid[data-grid=geAddresses]').evaluate((el) => (el.dataset.before = 'yes'));
    const sent = page.waitForRequest((r) => r.url().includes('/cells') && r.postDataJSON().value === 'Склад при прерисуване');
    release();
    await sent;
    await page.unroute(pattern);
    assert.equal(await cell(key, 'Name').inputValue(), 'Склад при прерисуване');
    // The cell keeps the focus, through the rows drawn again after the text was taken.
    await page.waitForFunction((k) => {
      const el = document.activeElement;
      return el?.name === 'Name' && el.closest('.grid[data-grid=geAddresses] tr')?.dataset.row === k;
    }, key);
    assert.equal(await form().locator('.grid[data-grid=geAddresses]').getAttribute('data-before'), null, 'the form was drawn anew');

    const names = await namesSavedAndReopened(reopen, 2);
    assert.ok(names.includes('Склад при прерисуване'), names.join(', '));
    await closeAll(list);
  });

  test('a cell whose text was selected when the form was drawn anew takes what is typed next in its place', async () => {
    const { list, reopen } = await openAddresses();
    const { key, cell } = await firstAddress();
    const before = await cell('Name').inputValue();
    assert.notEqual(before, '');

    // The form drawn anew, its first description held until the person has
    // selected the name.
    let release;
    const pattern = await reshapeForm(new Promise((r) => (release = r)));
    await cell('PostalCode').fill('9000');
    await Promise.all([page.waitForResponse((r) => r.url().includes('/cells')), cell('PostalCode').press('Tab')]);
    await cell('Name').click();
    await cell('Name').evaluate((el) => el.select());
    await form().locator('.grid[data-grid=geAddresses]').evaluate((el) => (el.dataset.before = 'yes'));
    release();
    // Drawn anew, the cell has the focus back with its text still selected.
    await page.waitForFunction(
      (k) => {
        const el = document.activeElement;
        return el?.name === 'Name' && el.closest('.grid[data-grid=geAddresses]:not([data-before]) tr')?.dataset.row === k;
      },
      key,
    );
    await page.unroute(pattern);
    await page.keyboard.type('Склад Изток');
    assert.equal(await cell('Name').inputValue(), 'Склад Изток');
    await Promise.all([page.waitForResponse((r) => r.url().includes('/cells')), cell('Name').press('Tab')]);
    const names = await namesSavedAndReopened(reopen);
    assert.ok(names.includes('Склад Изток'), names.join(', '));
    assert.ok(!names.some((n) => n.includes(before + 'Склад')), names.join(', '));
    await closeAll(list);
  });

  test('what is typed while a cell waits for its rows drawn anew goes into the cell', async () => {
    const { list, reopen } = await openAddresses();
    const { key, cell } = await firstAddress();

    // The form comes back in another shape, drawing it anew, and its rows
    // are held while the person types into where the name's cell was.
    let showForm, showRows;
    const rowsShown = new Promise((r) => (showRows = r));
    const described = await reshapeForm(new Promise((r) => (showForm = r)));
    const rows = /\/api\/screens\/\d+\/rows/;
    await cell('PostalCode').fill('9010');
    await Promise.all([page.waitForResponse((r) => r.url().includes('/cells')), cell('PostalCode').press('Tab')]);
    await cell('Name').click();
    await cell('Name').evaluate((el) => el.select());
    await page.route(rows, async (route) => {
      await rowsShown;
      await route.fallback();
    });
    await form().locator('.grid[data-grid=geAddresses]').evaluate((el) => (el.dataset.before = 'yes'));
    showForm();
    // The form drawn anew, its rows not yet there.
    await form().locator('.grid[data-grid=geAddresses]:not([data-before])').waitFor({ state: 'attached' });
    await page.keyboard.type('Склад Запад');
    await page.unroute(described);
    showRows();
    await page.waitForFunction(
      (k) => {
        const el = document.activeElement;
        return el?.name === 'Name' && el.closest('tr')?.dataset.row === k;
      },
      key,
    );
    await page.unroute(rows);
    assert.equal(await cell('Name').inputValue(), 'Склад Запад');
    // The caret after what was typed: the next key joins it.
    await page.keyboard.type(' 2');
    await Promise.all([page.waitForResponse((r) => r.url().includes('/cells')), cell('Name').press('Tab')]);
    const names = await namesSavedAndReopened(reopen);
    assert.ok(names.includes('Склад Запад 2'), names.join(', '));
    await closeAll(list);
  });

  test('a new record\'s name typed after a refused save is the name saved', async () => {
    const list = await openList(page, 'PeltaNom15.ctxItems', 40);
    await list.locator('.ag-row').first().click();
    await page.keyboard.press('Control+n');
    const name = form().locator('[data-control=txtName]');
    await name.waitFor();
    const second = form().locator('input[name=Name2]');
    await second.fill('Второ име');
    await Promise.all([page.waitForResponse((r) => r.url().includes('/attributes')), second.press('Enter')]);
    await page.keyboard.press('Control+s');
    await answerDialog(page, 'Невалидно име', 'OK');
    // Typed at once, while the form is drawn again after the refusal.
    await name.fill('Продукт след отказ');
    await page.keyboard.press('Control+s');
    await page.locator('#status', { hasText: 'Записано' }).waitFor();
    assert.equal(await name.inputValue(), 'Продукт след отказ');
    await page.locator('.tab', { hasText: 'Продукти и материали' }).click();
    await list.locator('.footer', { hasText: /Записи: 41$/ }).waitFor();
    const search = list.locator('.quick-filter input[name=filter-802]');
    await search.fill('след отказ');
    await search.press('Enter');
    await list.locator('.footer', { hasText: /Записи: 1$/ }).waitFor();
    await list.locator('.ag-row', { hasText: 'Продукт след отказ' }).waitFor();
  });
});
