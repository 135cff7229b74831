// The items' filter form as a person uses it: "Филтър..." on the list opens
// it, a dimension value is chosen, the filter is saved as a preset under a
// name typed into the input box, OK narrows the list; opened again, the
// filter is cleared, then the preset chosen in "Готов филтър:" brings it back.
import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { endShot, openList, shotDir, startPelta } from './fixture.mjs';

describe('the items filter form', () => {
  let pelta, page;
  before(async () => {
    pelta = await startPelta('pelta-filter-form-');
    page = pelta.page;
  });
  after(async () => pelta?.stop());
  afterEach((t) => endShot(page, t));

  const list = () => page.locator('section.screen[data-kind=list]:not([hidden])');
  const dialog = () => page.locator('dialog[open]').first();
  const over = () => page.locator('dialog#dialog-over[open]');
  const command = async (id) => {
    const direct = list().locator(`.toolbar > button[data-command="${id}"]`);
    if (await direct.count()) return direct.click();
    await list().locator('.toolbar .more > button').click();
    await list().locator(`.toolbar .more-menu button[data-command="${id}"]`).click();
  };
  // A drop-down of the form by its control (the captions "Дименсии:" and
  // "Няма дименсии:" read alike to a text match).
  const field = (control) => dialog().locator(`label.modal-field[data-control="${control}"] select`);
  const footerCount = (n) => list().locator('.footer', { hasText: new RegExp(`Записи: ${n}$`) });

  test('a dimension value saved as a preset narrows the list and is chosen again', async () => {
    await openList(page, 'PeltaNom15.ctxItems', 40);
    await command(506);
    await dialog().locator('h3', { hasText: 'Филтър' }).waitFor();
    // The demo's items carry the groups of the items' own dimension: the
    // first group offered narrows the list to the items of that group.
    const dims = field('cboDimensions');
    const offered = await dims.locator('option').allTextContents();
    assert.ok(offered.length > 1, offered.join());
    const value = offered[1];
    await dims.selectOption({ label: value });
    await dialog().getByRole('button', { name: 'Запис като готов', exact: true }).click();
    await over().locator('input[name=value]').fill('Моят филтър');
    await page.screenshot({ path: path.join(shotDir, 'filter-form-preset-name.png') });
    await over().getByRole('button', { name: 'OK', exact: true }).click();
    await field('cboPreset').locator('option', { hasText: 'Моят филтър' }).waitFor({ state: 'attached' });
    await page.screenshot({ path: path.join(shotDir, 'filter-form-filled.png') });
    await dialog().getByRole('button', { name: 'Потвърждаване', exact: true }).click();
    await page.locator('dialog[open]').waitFor({ state: 'hidden' });
    // Fewer rows, each of the group chosen.
    await list().locator('.footer', { hasText: /Записи: (?!40$)\d+$/ }).waitFor();
    const narrowed = Number((await list().locator('.footer').textContent()).match(/Записи: (\d+)/)[1]);
    assert.ok(narrowed > 0 && narrowed < 40, String(narrowed));
    await page.screenshot({ path: path.join(shotDir, 'filter-form-narrowed.png') });

    // Opened again: the value is there; cleared, every item.
    await command(506);
    await dialog().locator('h3', { hasText: 'Филтър' }).waitFor();
    assert.equal(await field('cboDimensions').locator('option:checked').textContent(), value);
    await field('cboDimensions').selectOption({ label: '' });
    await dialog().getByRole('button', { name: 'Потвърждаване', exact: true }).click();
    await footerCount(40).waitFor();

    // The preset chosen: the value comes back, and the list narrows again.
    await command(506);
    await dialog().locator('h3', { hasText: 'Филтър' }).waitFor();
    await field('cboPreset').selectOption({ label: 'Моят филтър' });
    await field('cboDimensions').locator('option:checked', { hasText: value }).waitFor({ state: 'attached' });
    await dialog().getByRole('button', { name: 'Потвърждаване', exact: true }).click();
    await footerCount(narrowed).waitFor();
  });
});
