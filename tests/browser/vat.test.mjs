// The check of a partner's VAT number under `pelta serve`, against a local
// server that answers as the service does: the number typed in the partner
// editor is checked, the answer shown while the page stays usable, confirmed
// with the button and with Alt+S, saved and found again; a service that is
// down is told in Bulgarian and fills nothing.
import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import path from 'node:path';
import { endShot, shotDir, startPelta, valueOnceDrawn } from './fixture.mjs';

const ANSWER =
  '<env:Envelope xmlns:env="http://schemas.xmlsoap.org/soap/envelope/"><env:Header/><env:Body>' +
  '<ns2:checkVatResponse xmlns:ns2="urn:ec.europa.eu:taxud:vies:services:checkVat:types">' +
  '<ns2:countryCode>BG</ns2:countryCode><ns2:vatNumber>123456786</ns2:vatNumber>' +
  '<ns2:requestDate>2026-12-07+01:00</ns2:requestDate><ns2:valid>true</ns2:valid>' +
  '<ns2:name>БРАУЗЪР ПРОВЕРКА - ООД</ns2:name><ns2:address>гр. Русе, ул. &quot;Дунав&quot; 7</ns2:address>' +
  '</ns2:checkVatResponse></env:Body></env:Envelope>';

// The service's stand-in: answers every check with ANSWER, holding it back
// while `held` is set until release().
function serviceStandIn() {
  const bodies = [];
  let held = false;
  let waiting = [];
  const server = http.createServer((req, res) => {
    let body = '';
    req.on('data', (c) => (body += c));
    req.on('end', () => {
      bodies.push(body);
      const answer = () => {
        res.writeHead(200, { 'Content-Type': 'text/xml; charset=UTF-8' });
        res.end(ANSWER);
      };
      if (held) waiting.push(answer);
      else answer();
    });
  });
  return {
    bodies,
    hold: () => (held = true),
    release: () => {
      held = false;
      for (const w of waiting) w();
      waiting = [];
    },
    listen: () => new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server.address().port))),
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

describe('pelta serve: the check of a VAT number', () => {
  let pelta, page, service;
  before(async () => {
    service = serviceStandIn();
    const port = await service.listen();
    pelta = await startPelta('pelta-vat-', { env: { PELTA_VAT_SERVICE_URL: `http://127.0.0.1:${port}/checkVatService` } });
    ({ page } = pelta);
  });
  after(async () => {
    await pelta?.stop();
    await service?.close().catch(() => {});
  });
  afterEach((t) => endShot(page, t));

  const list = () => page.locator('section.screen[data-kind=list]');
  const form = () => page.locator('section.screen[data-kind=detail]');
  const field = (name) => form().locator(`[data-control=${name}]`);
  const check = () => page.locator('dialog[open][data-kind=form]');
  const confirm = () => check().getByRole('button', { name: 'Потвърждаване', exact: true });
  const search = () => list().locator('.quick-filter input[name^=filter-]');

  test('the number typed is checked, the answer confirmed fills the partner, which keeps it', async () => {
    await page.locator('#lists a[data-list="PeltaNom15.ctxContragents"]').click();
    await list().locator('.ag-row[row-index="3"]').waitFor();
    await list().locator('.ag-row[row-index="3"]').dblclick();
    await form().waitFor();
    const code = await field('txtCode').inputValue();
    await field('txtTaxNo').fill('123 456 786');
    service.hold();
    await form().locator('button[data-press=txtTaxNo]').click();
    // While the service is silent the check says so and offers nothing to confirm.
    await check().locator('.modal-status', { hasText: 'Получаване на данни...' }).waitFor();
    assert.equal(await confirm().isDisabled(), true);
    assert.equal(await check().locator('h3').textContent(), 'Проверка на ДДС номер');
    await page.screenshot({ path: path.join(shotDir, 'pelta-vat-waiting.png') });
    service.release();
    await check().locator('.modal-status', { hasText: 'Номерът е регистриран.' }).waitFor();
    const rows = await check().locator('tbody tr').evaluateAll((trs) => trs.map((tr) => [...tr.cells].map((td) => td.textContent)));
    assert.deepEqual(rows, [
      ['ns2:countryCode', 'BG'],
      ['ns2:vatNumber', '123456786'],
      ['ns2:requestDate', '2026-12-07+01:00'],
      ['ns2:valid', 'true'],
      ['ns2:name', 'БРАУЗЪР ПРОВЕРКА - ООД'],
      ['ns2:address', 'гр. Русе, ул. "Дунав" 7'],
    ]);
    assert.deepEqual(await check().locator('thead th').allTextContents(), ['Елемент', 'Стойност']);
    assert.match(service.bodies[0], /<f:countryCode>BG<\/f:countryCode>/);
    assert.match(service.bodies[0], /<f:vatNumber>123456786<\/f:vatNumber>/);
    await page.screenshot({ path: path.join(shotDir, 'pelta-vat-answer.png') });
    await confirm().click();
    await check().waitFor({ state: 'hidden' });

    assert.equal(await valueOnceDrawn(field('txtName'), 'БРАУЗЪР ПРОВЕРКА ООД'), 'БРАУЗЪР ПРОВЕРКА ООД');
    assert.equal(await field('txtAddress').inputValue(), 'гр. Русе, ул. "Дунав" 7');
    assert.equal(await field('txtTaxNo').inputValue(), 'BG123456786');
    assert.equal(await field('txtBulstat').inputValue(), '123456786');
    await page.screenshot({ path: path.join(shotDir, 'pelta-vat-filled.png'), fullPage: true });
    await page.keyboard.press('Control+s');
    await page.locator('#status', { hasText: 'Записано' }).waitFor();

    // Closed and found again in the list: the partner kept what the check gave.
    await page.keyboard.press('Escape');
    await form().waitFor({ state: 'detached' });
    await search().fill(`/${code}`);
    await search().press('Enter');
    await list().locator('.ag-row', { hasText: 'БРАУЗЪР ПРОВЕРКА ООД' }).first().dblclick();
    await form().waitFor();
    assert.equal(await valueOnceDrawn(field('txtName'), 'БРАУЗЪР ПРОВЕРКА ООД'), 'БРАУЗЪР ПРОВЕРКА ООД');
    assert.equal(await field('txtAddress').inputValue(), 'гр. Русе, ул. "Дунав" 7');
    assert.equal(await field('txtTaxNo').inputValue(), 'BG123456786');
    assert.equal(await field('txtBulstat').inputValue(), '123456786');
  });

  test('Alt+S confirms the answer from the keyboard', async () => {
    await field('txtName').fill('Временно име');
    await field('txtName').press('Tab');
    await form().locator('button[data-press=txtTaxNo]').click();
    await check().locator('.modal-status', { hasText: 'Номерът е регистриран.' }).waitFor();
    await page.keyboard.press('Alt+s');
    await check().waitFor({ state: 'hidden' });
    assert.equal(await valueOnceDrawn(field('txtName'), 'БРАУЗЪР ПРОВЕРКА ООД'), 'БРАУЗЪР ПРОВЕРКА ООД');
  });

  test('a service that is down is told in Bulgarian and fills nothing', async () => {
    await service.close();
    await field('txtName').fill('Без проверка ЕООД');
    await field('txtName').press('Tab');
    await form().locator('button[data-press=txtTaxNo]').click();
    await check().locator('.modal-status', { hasText: 'Няма връзка с услугата за проверка.' }).waitFor();
    assert.equal(await confirm().isDisabled(), true);
    assert.equal(await check().locator('tbody tr').count(), 0);
    await page.screenshot({ path: path.join(shotDir, 'pelta-vat-down.png') });
    await page.keyboard.press('Escape');
    await check().waitFor({ state: 'hidden' });
    assert.equal(await field('txtName').inputValue(), 'Без проверка ЕООД');
    assert.equal(await field('txtTaxNo').inputValue(), 'BG123456786');
  });
});
