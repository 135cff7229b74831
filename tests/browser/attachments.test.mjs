// Attachments under `pelta serve`: a person drops a picture from their own
// computer on the item's attachments grid, sees it previewed and as the
// item's picture, saves and finds it on reopening; and attaches a file to a
// partner with the grid's button.
import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { PNG, endShot, openList, shotDir, startPelta } from './fixture.mjs';

describe('pelta serve: attachments', () => {
  let pelta, page, list;
  before(async () => {
    pelta = await startPelta('pelta-attachments-');
    ({ page } = pelta);
  });
  after(async () => pelta?.stop());
  afterEach((t) => endShot(page, t));

  const form = () => page.locator('section.screen[data-kind=detail]:not([hidden])');
  const node = (tree, key) => form().locator(`[data-tree=${tree}] [data-node="${key}"]`);
  const grid = (name) => form().locator(`.grid[data-grid=${name}]`);
  const choose = async (tree, key) => {
    await Promise.all([page.waitForResponse((r) => r.url().includes('/activate')), node(tree, key).click()]);
    await node(tree, key).and(page.locator('.selected')).waitFor();
  };
  const openItem = async () => {
    await list.locator('.ag-row', { hasText: '0000003' }).first().dblclick();
    await form().waitFor();
    await node('trvLists', 'Прикачени файлове').waitFor();
  };
  // The picture a control shows once its bytes came: its natural width.
  const shownWidth = (control) =>
    form()
      .locator(`[data-control=${control}]`)
      .evaluate(
        (img) =>
          new Promise((resolve) => {
            const done = () => (img.src && img.complete && img.naturalWidth ? resolve(img.naturalWidth) : setTimeout(done, 50));
            done();
          }),
      );

  // The thumbnail of a row once its bytes came: its natural width.
  const thumbWidth = (row) =>
    row.locator('td[data-column=MediaThumbPreview] img.thumb').evaluate(
      (img) =>
        new Promise((resolve) => {
          const done = () => (img.src && img.complete && img.naturalWidth ? resolve(img.naturalWidth) : setTimeout(done, 50));
          done();
        }),
    );

  test('a picture dropped on the item\'s grid is previewed and is the item\'s picture', async () => {
    list = await openList(page, 'PeltaNom15.ctxItems', 40);
    await openItem();
    await choose('trvLists', 'Прикачени файлове');
    await grid('geAttachments').waitFor();
    await form().getByText('* Използвайте Drag&Drop за да прикачите файлове').waitFor();
    // The drop carries a file made in the page, as one dragged from the computer.
    const uploaded = page.waitForResponse((r) => r.url().includes('/upload?grid=geAttachments'));
    await grid('geAttachments').evaluate((el, bytes) => {
      const data = new DataTransfer();
      data.items.add(new File([new Uint8Array(bytes)], 'червена точка.png', { type: 'image/png' }));
      for (const type of ['dragenter', 'dragover', 'drop'])
        el.dispatchEvent(new DragEvent(type, { dataTransfer: data, bubbles: true, cancelable: true }));
    }, [...PNG]);
    assert.equal((await uploaded).status(), 200);
    const row = grid('geAttachments').locator('tbody tr', { hasText: 'червена точка.png' });
    await row.waitFor();
    assert.ok((await row.textContent()).includes(String(PNG.length)), 'its size in bytes');
    assert.equal(await row.locator('input[name=IsDef]').isChecked(), true, 'the first file is the default');
    assert.equal(await shownWidth('attPreview'), 48);
    assert.equal(await shownWidth('imgPicture'), 48);
    // Its thumbnail is the picture itself, drawn small; the row is new.
    assert.equal(await thumbWidth(row), 48);
    assert.equal(await row.locator('td[data-column=Icon] svg').getAttribute('data-icon'), 'new');
    await page.screenshot({ path: path.join(shotDir, 'pelta-item-attachments.png'), fullPage: true });
    // The item's picture stands in its head, under "Преглед".
    const preview = form().locator('fieldset', { has: page.locator('legend', { hasText: 'Преглед' }) });
    await preview.scrollIntoViewIfNeeded();
    await page.screenshot({ path: path.join(shotDir, 'pelta-item-picture.png'), fullPage: true });

    await page.keyboard.press('Control+s');
    await page.locator('#status', { hasText: 'Записано' }).waitFor();
    await page.keyboard.press('Escape');
    await form().waitFor({ state: 'hidden' });
    await openItem();
    // The picture is the item's at once, before its list is shown.
    assert.equal(await shownWidth('imgPicture'), 48);
    await choose('trvLists', 'Прикачени файлове');
    const saved = grid('geAttachments').locator('tbody tr', { hasText: 'червена точка.png' });
    await saved.waitFor();
    assert.equal(await thumbWidth(saved), 48);
    assert.equal(await saved.locator('td[data-column=Icon] svg').count(), 0, 'a saved row has no state to show');
    // A file that is no picture is drawn as a plain file.
    await grid('geAttachments').evaluate((el) => {
      const data = new DataTransfer();
      data.items.add(new File(['бележка'], 'бележка.txt', { type: 'text/plain' }));
      for (const type of ['dragenter', 'dragover', 'drop'])
        el.dispatchEvent(new DragEvent(type, { dataTransfer: data, bubbles: true, cancelable: true }));
    });
    const note = grid('geAttachments').locator('tbody tr', { hasText: 'бележка.txt' });
    await note.locator('td[data-column=MediaThumbPreview] svg[data-icon=file]').waitFor();
    assert.equal(await note.locator('td[data-column=MediaThumbPreview] svg title').textContent(), 'Файл');
    await note.locator('td[data-column=Icon] svg[data-icon=new]').waitFor();
    await page.screenshot({ path: path.join(shotDir, 'pelta-item-attachments-reopened.png'), fullPage: true });
    // Saved, the row's state is gone.
    await page.keyboard.press('Control+s');
    await note.locator('td[data-column=Icon] svg').waitFor({ state: 'detached' });
    await page.keyboard.press('Escape');
    await form().waitFor({ state: 'hidden' });
  });

  test('a file chosen for a partner is offered for download and kept', async () => {
    list = await openList(page, 'PeltaNom15.ctxContragents', 40);
    await list.locator('.ag-row', { hasText: 'Алфа Трейд' }).first().dblclick();
    await form().waitFor();
    await choose('tvLists', '#11');
    await grid('geCgAttachments').waitFor();
    const uploaded = page.waitForResponse((r) => r.url().includes('/upload?grid=geCgAttachments'));
    await grid('geCgAttachments')
      .locator('input[type=file]')
      .setInputFiles({ name: 'договор.txt', mimeType: 'text/plain', buffer: Buffer.from('Договор за доставка') });
    assert.equal((await uploaded).status(), 200);
    await grid('geCgAttachments').locator('tbody tr', { hasText: 'договор.txt' }).waitFor();
    // A text is no picture: it is offered for download under its own name.
    const link = form().locator('.media-download', { hasText: 'Изтегляне на договор.txt' });
    await link.waitFor();
    const [download] = await Promise.all([page.waitForEvent('download'), link.click()]);
    assert.equal(download.suggestedFilename(), 'договор.txt');
    await page.screenshot({ path: path.join(shotDir, 'pelta-partner-attachments.png'), fullPage: true });

    await page.keyboard.press('Control+s');
    await page.locator('#status', { hasText: 'Записано' }).waitFor();
    await page.keyboard.press('Escape');
    await form().waitFor({ state: 'hidden' });
    await list.locator('.ag-row', { hasText: 'Алфа Трейд' }).first().dblclick();
    await form().waitFor();
    await choose('tvLists', '#11');
    await grid('geCgAttachments').locator('tbody tr', { hasText: 'договор.txt' }).waitFor();
  });
});
