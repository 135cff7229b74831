// Labels under `pelta serve`: a person prints a sheet of shelf labels to PDF
// and reads it back, then sends a product's label to a label printer on a
// serial port chosen among the machine's ports (a pseudo-terminal the test
// opens stands for the printer's cable, offered through the server's
// setting of extra ports).
import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { endShot, openList, shotDir, startPelta } from './fixture.mjs';

// A pseudo-terminal pair: the other end's name, and what arrives at this one
// written to a file as it comes.
const PTY = `
import os, select, sys
master, slave = os.openpty()
print(os.ttyname(slave), flush=True)
out = open(sys.argv[1], 'wb')
while True:
    ready, _, _ = select.select([master], [], [], 0.2)
    if ready:
        out.write(os.read(master, 4096))
        out.flush()
`;

describe('pelta serve: labels', () => {
  let pelta, page, pty, device, received, work;
  before(async () => {
    work = mkdtempSync(path.join(os.tmpdir(), 'pelta-pty-'));
    received = path.join(work, 'received.bin');
    pty = spawn('python3', ['-c', PTY, received], { stdio: ['ignore', 'pipe', 'inherit'] });
    device = await new Promise((resolve) => pty.stdout.once('data', (d) => resolve(d.toString().trim())));
    pelta = await startPelta('pelta-labels-', { env: { PELTA_SERIAL_PORTS: device } });
    ({ page } = pelta);
  });
  after(async () => {
    await pelta?.stop();
    pty?.kill();
    rmSync(work, { recursive: true, force: true });
  });
  afterEach((t) => endShot(page, t));

  const detail = () => page.locator('section.screen[data-kind=detail]:not([hidden])');
  const field = (control) => detail().locator(`[data-control=${control}]`);
  const run = async (screen, id) => {
    const button = screen.locator(`.toolbar button[data-command="${id}"]`);
    if (!(await button.isVisible())) await screen.locator('.toolbar button[data-action=more]').click();
    await button.click();
  };

  test('a sheet of labels is printed to PDF with its prices and measure lines', async () => {
    await page.locator('#lists a[data-list="PeltaNom15.cRepLabelsPrint:1"]').click();
    await field('selPriceList').waitFor();
    assert.equal(await page.locator('.tab.active').textContent(), 'Печат на етикети');
    await field('selPriceList').selectOption({ label: 'Дребно' });
    await field('optType').selectOption({ label: 'Големи етикети' });
    await field('txtUsed').fill('2');
    await field('txtUsed').press('Tab');
    await run(detail(), 10101);
    const rows = detail().locator('.grid[data-grid=grdReport] .ag-row');
    await rows.first().waitFor();
    const headers = await detail().locator('.grid[data-grid=grdReport] .ag-header-cell-text').allTextContents();
    assert.ok(headers.includes('Цена') && headers.includes('Продукт'), headers.join());
    await page.screenshot({ path: path.join(shotDir, 'labels-rows.png'), fullPage: true });

    const [saved] = await Promise.all([page.waitForEvent('download'), run(detail(), 10102)]);
    assert.match(saved.suggestedFilename(), /\.pdf$/);
    const file = await saved.path();
    const text = execFileSync('pdftotext', ['-raw', file, '-']).toString();
    // The first sheet as a picture beside the screenshots.
    execFileSync('pdftoppm', ['-png', '-r', '70', '-f', '1', '-l', '1', '-singlefile', file, path.join(shotDir, 'labels-sheet')]);
    assert.match(text, /\d,\d\d лв\./);
    assert.doesNotMatch(text, /\d,\d{3},\d\d/);
    assert.match(text, /с ДДС/);
    assert.match(text, new RegExp(String(new Date().getFullYear())));
  });

  test('a product\'s label goes to the port chosen among the machine\'s ports', async () => {
    const list = await openList(page, 'PeltaNom15.ctxItems', 40);
    const row = list.locator('.ag-row').first();
    await row.click();
    const name = (await row.locator('[col-id=Name]').textContent()).trim();
    await list.locator('.toolbar .more > button').click();
    await list.locator('.toolbar .more-menu button[data-command="10120"]').click();
    const dialog = page.locator('dialog[open]').first();
    await dialog.locator('h3', { hasText: `Етикет на '${name}'` }).waitFor();
    const port = dialog.locator('label.modal-field[data-control="cboPort"] select');
    const offered = await port.locator('option').allTextContents();
    assert.ok(offered.includes(device), offered.join());
    await port.selectOption({ label: device });
    const text = async (control, value) => {
      const input = dialog.locator(`label.modal-field[data-control="${control}"] input`);
      await input.fill(value);
      await input.press('Tab');
    };
    await text('txtNameWidth', '40');
    await text('txtNameHeight', '1');
    await text('txtCopies', 'две');
    await dialog.getByRole('button', { name: 'Печат', exact: true }).click();
    const warning = page.locator('dialog[open]', { hasText: 'Невалиден брой копия' });
    await warning.waitFor();
    await warning.getByRole('button', { name: 'OK', exact: true }).click();
    await warning.waitFor({ state: 'hidden' });
    await text('txtCopies', '2');
    await page.screenshot({ path: path.join(shotDir, 'labels-printer.png'), fullPage: true });
    await dialog.getByRole('button', { name: 'Печат', exact: true }).click();
    await page.locator('dialog[open]').waitFor({ state: 'hidden' });
    // The printer's last status stays in the status line once the form is gone.
    await page.locator('#status', { hasText: 'Изпращане' }).waitFor();
    await page.screenshot({ path: path.join(shotDir, 'labels-printer-sent.png'), fullPage: true });
    let bytes = Buffer.alloc(0);
    for (let i = 0; i < 50 && !bytes.includes('P1,2\n'); i++) {
      await new Promise((r) => setTimeout(r, 100));
      bytes = readFileSync(received);
    }
    assert.equal(bytes.subarray(0, 12).toString('latin1'), '\nFR "H01"\n?\n');
    assert.ok(bytes.toString('latin1').endsWith('P1,2\n'), bytes.toString('latin1'));
  });
});
