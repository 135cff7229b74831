// What a person reads when the server refuses: a Bulgarian text with a code
// for the page, never the server's own words, whatever the request did wrong.
import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { endShot, launchBrowser, serveDemo } from './fixture.mjs';

describe('pelta serve: refusals in Bulgarian', () => {
  let demo, browser, page;
  before(async () => {
    demo = await serveDemo('pelta-errors-');
    browser = await launchBrowser();
    page = await browser.context.newPage();
    await page.goto(demo.server.url);
    await page.locator('body[data-ready=true]').waitFor();
  });
  after(async () => {
    await browser?.close();
    await demo?.stop();
  });
  afterEach((t) => endShot(page, t));

  // A request from the page, in its session (the session's cookie goes with it).
  const ask = (method, path, body) => page.evaluate(async ([method, path, body]) => {
    const r = await fetch(path, {
      method,
      headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
      body,
      credentials: 'same-origin',
    });
    return { status: r.status, ...(await r.json()).error };
  }, [method, path, body]);

  test('every refusal of the interface carries a code and a Bulgarian text', async () => {
    await page.locator('#lists a[data-list="PeltaNom15.ctxItems"]').click();
    await page.locator('section.screen[data-kind=list] .ag-row[row-index="0"]').dblclick();
    const form = page.locator('section.screen[data-kind=detail]:not([hidden])');
    await form.locator('nav.form-tree').waitFor();
    const screen = await form.getAttribute('data-screen');
    await form.locator('nav.form-tree button[data-node="Баркодове"]').click();
    await form.locator('.grid[data-grid=geBarCodes]').waitFor();

    const cases = [
      ['POST', `/api/screens/${screen}/activate`, '{"tree":"trvNone","key":"x"}', 400, 'unknown-tree', 'Дървото вече не е на екрана. Отворете формата отново.'],
      ['POST', `/api/screens/${screen}/activate`, '{"tree":"trvLists","key":"Няма го"}', 400, 'unknown-node', 'Този възел вече не е в дървото.'],
      ['POST', '/api/screens/9999/save', '{}', 404, 'no-screen', 'Екранът вече е затворен.'],
      ['POST', `/api/screens/${screen}/values`, '{"control":"txtNone","value":"1"}', 400, 'unknown-control', 'Полето вече не е на екрана.'],
      ['POST', `/api/screens/${screen}/save`, '{bad', 400, 'bad-body', 'Заявката не е валидна.'],
      ['POST', `/api/screens/${screen}/current`, '{"grid":"geBarCodes","row":"999999"}', 422, 'unknown-row', 'Редът вече не е в таблицата. Опреснете списъка.'],
      ['GET', '/api/nothing', undefined, 404, 'not-found', 'Няма такава страница.'],
      ['PUT', '/api/navigation', undefined, 405, 'method-not-allowed', 'Заявката не е позволена.'],
    ];
    for (const [method, path, body, status, code, message] of cases) {
      const answer = await ask(method, path, body);
      assert.deepEqual([answer.status, answer.code, answer.message], [status, code, message], `${method} ${path} ${body}`);
      assert.doesNotMatch(answer.message, /[A-Za-z]/, 'no word of the server');
    }
  });

  test('an ended session is told in Bulgarian', async () => {
    await ask('DELETE', '/api/session');
    const answer = await ask('GET', '/api/navigation');
    assert.deepEqual([answer.status, answer.code, answer.message],
      [401, 'no-session', 'Сесията е приключила. Заредете страницата отново.']);
  });
});
