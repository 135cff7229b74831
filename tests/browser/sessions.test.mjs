// Several people at once under one `pelta serve`: each browser context is a
// session of its own, with its own items list, item form and tree of lists,
// and partners list. Two sessions work through the same screens at the same
// time, round after round, while a third keeps opening an item form and
// closing its tab; neither of the two may see the other's record, node or
// filter, nor any error.
import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { endShot, launchContexts, serveDemo, shotDir, valueOnceDrawn } from './fixture.mjs';

const ROUNDS = 10;
const NODES = ['Баркодове', 'Фасети на мерки', 'Мин/Макс количества', 'Вендор кодове/имена', 'PriceList'];

describe('pelta serve: sessions side by side', () => {
  let demo, browser, pages;
  const problems = [];

  // A page of its own that records every refused request and every dialog it shows.
  const openPage = async (context, who) => {
    const page = await context.newPage();
    page.on('response', (r) => {
      if (r.url().includes('/api/') && r.status() >= 400) problems.push(`${who}: ${r.status()} ${r.url()}`);
    });
    await page.goto(demo.server.url);
    await page.locator('body[data-ready=true]').waitFor();
    return page;
  };

  before(async () => {
    demo = await serveDemo('pelta-sessions-');
    browser = await launchContexts(3);
    pages = [await openPage(browser.contexts[0], 'A'), await openPage(browser.contexts[1], 'B')];
  });
  after(async () => {
    await browser?.close();
    await demo?.stop();
  });
  afterEach(async (t) => {
    for (const [i, page] of (pages ?? []).entries()) await endShot(page, { name: `${'AB'[i]}-${t.name}` });
  });

  const shown = (page) => page.locator('section.screen:not([hidden])');
  // The tab of `caption` chosen, and shown before anything is typed into it.
  // The screen of the tab `caption` once it is the one shown.
  const shownScreen = async (page, caption) => {
    const id = await page.locator('.tab.active', { hasText: caption }).getAttribute('data-screen');
    return page.locator(`section.screen[data-screen="${id}"]`);
  };
  // The screen of the tab `caption`, chosen and shown before anything is typed into it.
  const switchTo = async (page, caption) => {
    await page.locator('.tab', { hasText: caption }).first().click();
    return shownScreen(page, caption);
  };
  const footer = (screen, n) => screen.locator('.footer', { hasText: new RegExp(`Записи: ${n}$`) });
  const filterTo = async (screen, text) => {
    const search = screen.locator('.quick-filter input[name^=filter-]:visible').first();
    await search.fill(text);
    await search.press('Enter');
  };
  // No dialog is up: a dialog here is an error message.
  const noDialog = async (page, who) => {
    if (await page.locator('dialog[open]').count()) problems.push(`${who}: ${await page.locator('dialog[open]').innerText()}`);
  };

  // One person's round: the item `code` opened from the list, the node
  // clicked in its tree, the partners filtered, and back to the form, which
  // still shows that item on that node.
  const round = async (page, who, code, node, partnerFilter, partnerCount) => {
    const items = await switchTo(page, 'Продукти и материали');
    await filterTo(items, `/${code}`);
    await footer(items, 1).waitFor();
    await items.locator('.ag-row[row-index="0"]', { hasText: code }).dblclick();
    const form = page.locator('section.screen[data-kind=detail]:not([hidden])');
    assert.equal(await valueOnceDrawn(form.locator('[data-control=txtCode]'), code), code, `${who}: the form shows its item`);
    const screen = await form.getAttribute('data-screen');
    await form.locator(`nav.form-tree button[data-node="${node}"]`).click();
    await form.locator(`nav.form-tree button.selected[data-node="${node}"]`).waitFor();

    const partners = await switchTo(page, 'Контрагенти');
    await filterTo(partners, partnerFilter);
    await footer(partners, partnerCount).waitFor();

    await page.locator(`.tab[data-screen="${screen}"]`).click();
    await page.locator(`.tab.active[data-screen="${screen}"]`).waitFor();
    const again = page.locator(`section.screen[data-screen="${screen}"]`);
    assert.equal(await again.locator('[data-control=txtCode]').inputValue(), code, `${who}: still its own item`);
    assert.equal(await again.locator('nav.form-tree button.selected').getAttribute('data-node'), node, `${who}: still its own node`);
    await noDialog(page, who);
  };

  // A third person opens an item form and closes the tab: that session ends
  // (and terminates its screens) while the others work.
  const passerBy = async (r) => {
    const page = await openPage(browser.contexts[2], `C${r}`);
    await page.locator('#lists a[data-list="PeltaNom15.ctxItems"]').click();
    await shown(page).locator('.ag-row[row-index="0"]').dblclick();
    const form = page.locator('section.screen[data-kind=detail]:not([hidden])');
    await form.locator('nav.form-tree button[data-node="Баркодове"]').click();
    await form.locator('nav.form-tree button.selected[data-node="Баркодове"]').waitFor();
    await noDialog(page, `C${r}`);
    await page.close({ runBeforeUnload: true });
  };

  test('two sessions open the items list, an item form and the partners list at once', async () => {
    await Promise.all(pages.map(async (page) => {
      await page.locator('#lists a[data-list="PeltaNom15.ctxItems"]').click();
      await footer(await shownScreen(page, 'Продукти и материали'), 40).waitFor();
      await page.locator('#lists a[data-list="PeltaNom15.ctxContragents"]').click();
      await footer(await shownScreen(page, 'Контрагенти'), 40).waitFor();
    }));
    assert.deepEqual(problems, []);
  });

  test(`${ROUNDS} rounds of clicks and typing side by side show no cross-talk`, async () => {
    for (let r = 0; r < ROUNDS; r++) {
      // A sees no partner when B sees them all, and the other way round.
      const aEmpty = r % 2 === 0;
      await Promise.all([
        round(pages[0], `A${r}`, '0000007', NODES[r % NODES.length], aEmpty ? 'няма-такъв-контрагент' : '', aEmpty ? 0 : 40),
        round(pages[1], `B${r}`, '0000012', NODES[(r + 2) % NODES.length], aEmpty ? '' : 'няма-такъв-контрагент', aEmpty ? 40 : 0),
        passerBy(r),
      ]);
      assert.deepEqual(problems, [], `round ${r}`);
    }
    await pages[0].screenshot({ path: path.join(shotDir, 'pelta-sessions-a.png') });
    await pages[1].screenshot({ path: path.join(shotDir, 'pelta-sessions-b.png') });
  });
});
