// A server other machines reach: a person logs in with the account given a
// password by `pelta user`, a wrong password is told in Bulgarian, and two
// people log in as themselves.
import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { buildDir, endShot, launchContexts, shotDir, startServer, stopServer, webDir } from './fixture.mjs';

describe('pelta serve beyond this machine: logging in', () => {
  let work, server, browser, env, url;
  const pelta = path.join(buildDir, 'bin/pelta');
  let shown;
  before(async () => {
    work = mkdtempSync(path.join(tmpdir(), 'pelta-login-'));
    env = { PELTA_REGISTRY: path.join(work, 'registry.ini'), XDG_DATA_HOME: work, PELTA_LOG_FOLDER: path.join(work, 'logs') };
    const db = path.join(work, 'shop.db');
    const run = (args, input) => execFileSync(pelta, [...args, '--db', db], { input, env: { ...process.env, ...env } }).toString();
    // A database that has never been served is made on first use.
    assert.match(run(['user', 'add', 'kasa1', '--full-name', 'Каса 1', '--group', 'Administrators']), /added/);
    run(['user', 'password', 'kasa1'], 'каса-едно-1\n');
    run(['user', 'password', 'admin'], 'админ-парола\n');
    server = await startServer(pelta, ['serve', '--address', '0.0.0.0', '--port', '0', '--web', webDir, '--db', db], env);
    url = server.url.replace('0.0.0.0', '127.0.0.1');
    browser = await launchContexts(2);
  });
  after(async () => {
    await browser?.close();
    if (server) await stopServer(server);
    rmSync(work, { recursive: true, force: true });
  });
  afterEach((t) => endShot(shown, t));

  test('a wrong password is refused in Bulgarian, the right one opens the navigation', async () => {
    const page = await browser.contexts[0].newPage();
    shown = page;
    await page.goto(url);
    const form = page.locator('#login-form');
    await form.waitFor();
    await form.locator('input[name=user]').fill('kasa1');
    await form.locator('input[name=password]').fill('каса-едно-2');
    await form.locator('button[type=submit]').click();
    await page.locator('#login-error', { hasText: 'Грешно име или парола' }).waitFor();
    await page.screenshot({ path: path.join(shotDir, 'pelta-login-refused.png') });
    await form.locator('input[name=password]').fill('каса-едно-1');
    await form.locator('input[name=password]').press('Enter');
    await page.locator('body[data-ready=true]').waitFor();
    assert.equal(await page.locator('#login').isHidden(), true);
    await page.locator('#lists a[data-list="PeltaNom15.ctxRatios"]').waitFor();
    await page.screenshot({ path: path.join(shotDir, 'pelta-login-in.png') });
  });

  test('two people log in with their own accounts, and a user without a password cannot', async () => {
    const page = await browser.contexts[1].newPage();
    shown = page;
    await page.goto(url);
    const form = page.locator('#login-form');
    await form.locator('input[name=user]').fill('operator');
    await form.locator('input[name=password]').fill('');
    await form.locator('button[type=submit]').click();
    await page.locator('#login-error', { hasText: 'Грешно име или парола' }).waitFor();
    await form.locator('input[name=user]').fill('admin');
    await form.locator('input[name=password]').fill('админ-парола');
    await form.locator('button[type=submit]').click();
    await page.locator('body[data-ready=true]').waitFor();
    await page.locator('#lists a[data-list="PeltaNom15.ctxRatios"]').waitFor();
  });
});
