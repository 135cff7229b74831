// The shell over its fixture screens (shell_fixture_server): a list of a
// million rows paged from the server, sorting, shortcuts, a detail form with
// its validation message, questions and input boxes as modal dialogs, and the
// release of a closed tab's session.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { answerDialog, buildDir, launchBrowser, shotDir, startServer, stopServer, webDir } from './fixture.mjs';

describe('the shell over its fixture screens', () => {
  let server, browser, page;
  const pages = [];
  before(async () => {
    server = await startServer(path.join(buildDir, 'bin/shell_fixture_server'),
      ['--port', '0', '--rows', '1000000', '--web', webDir, '--session-timeout', '5'], {});
    browser = await launchBrowser();
    page = await browser.context.newPage();
    page.on('request', (r) => {
      const u = new URL(r.url());
      if (u.pathname.endsWith('/rows')) pages.push(Number(u.searchParams.get('count')));
    });
    await page.goto(server.url);
    await page.locator('body[data-ready=true]').waitFor();
  });
  after(async () => {
    await browser?.close();
    if (server) await stopServer(server);
  });

  const list = () => page.locator('section.screen[data-kind=list]');
  const rowWith = (text) => list().locator('.ag-row', { hasText: text }).first();

  test('a million rows page from the server, only the visible ones travel', async () => {
    await page.locator('#lists a', { hasText: 'Числа' }).click();
    await rowWith('Ред 1').waitFor();
    await assert.doesNotReject(list().locator('.footer', { hasText: /1\D?000\D?000/ }).waitFor());
    // To the end of the list and back: the grid asks only for the blocks in view.
    const viewport = list().locator('.ag-grid-viewport');
    await viewport.evaluate((el) => (el.scrollTop = el.scrollHeight));
    await rowWith('Ред 1000000').waitFor();
    await viewport.evaluate((el) => (el.scrollTop = 0));
    await rowWith('Ред 1').waitFor();
    const travelled = pages.reduce((a, b) => a + b, 0);
    assert.ok(pages.every((n) => n <= 100), `page sizes ${pages}`);
    assert.ok(travelled < 2000, `${travelled} rows travelled`);
  });

  test('sorting happens on the server', async () => {
    const code = list().locator('.ag-header-cell', { hasText: 'Код' });
    await code.click(); // ascending
    await code.click(); // descending
    await list().locator('.ag-row[row-index="0"]', { hasText: 'Ред 1000000' }).waitFor({ timeout: 60000 });
    await code.click(); // back to the server's own order
    await list().locator('.ag-row[row-index="0"]', { hasText: 'Ред 1' }).waitFor({ timeout: 60000 });
  });

  test('Ctrl+N opens a detail form; saving checks it and adds the row', async () => {
    await rowWith('Ред 1').click();
    await page.keyboard.press('Control+n');
    const form = page.locator('section.screen[data-kind=detail]');
    await form.waitFor();
    assert.equal(await form.locator('[data-control=txtName]').getAttribute('placeholder'), 'Въведете име');
    // Without a name the form refuses with a message at the name field.
    await page.keyboard.press('Control+s');
    await answerDialog(page, 'Моля въведете име', 'OK');
    await form.locator('[data-control=txtName]').fill('Тестово число');
    await form.locator('[data-control=txtAmount]').fill('12.50');
    await page.keyboard.press('Control+s');
    await page.locator('#status', { hasText: 'Записано' }).waitFor();
    await page.locator('.tab', { hasText: 'Числа' }).click();
    await list().locator('.footer', { hasText: /1\D?000\D?001/ }).waitFor();
    const viewport = list().locator('.ag-grid-viewport');
    await viewport.evaluate((el) => (el.scrollTop = el.scrollHeight));
    await rowWith('Тестово число').waitFor();
  });

  test('Del asks a Yes/No question; the answer decides', async () => {
    await rowWith('Тестово число').click();
    await page.keyboard.press('Delete');
    await answerDialog(page, 'Желаете ли да изтриете избраните числа?', 'Не');
    await list().locator('.footer', { hasText: /1\D?000\D?001/ }).waitFor();
    await rowWith('Тестово число').click();
    await page.keyboard.press('Delete');
    await answerDialog(page, 'Желаете ли да изтриете избраните числа?', 'Да');
    await list().locator('.footer', { hasText: /1\D?000\D?000$/ }).waitFor();
  });

  test('an input box carries the text typed into the page', async () => {
    const viewport = list().locator('.ag-grid-viewport');
    await viewport.evaluate((el) => (el.scrollTop = 0));
    await rowWith('Ред 2').click();
    await list().locator('button[data-command="300"]').click();
    const dialog = page.locator('dialog[open][data-kind=input]');
    await dialog.locator('input[name=value]').fill('Преименуван ред');
    await page.screenshot({ path: path.join(shotDir, 'shell-input-box.png') });
    await dialog.getByRole('button', { name: 'OK', exact: true }).click();
    await rowWith('Преименуван ред').waitFor();
    await page.screenshot({ path: path.join(shotDir, 'shell-list.png') });
  });

  test('a closed tab releases its session and terminates its screens', async () => {
    await page.close({ runBeforeUnload: true });
    let output = '';
    // The beacon of the closing tab ends the session; the server reports on exit.
    await new Promise((r) => setTimeout(r, 1000));
    output = await stopServer(server);
    server = null;
    const m = output.match(/sessions terminated: (\d+), screens terminated: (\d+)/);
    assert.ok(m, output);
    assert.equal(Number(m[1]), 1);
    assert.ok(Number(m[2]) >= 2, output); // the list and its detail form
  });
});
