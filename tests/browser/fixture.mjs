// What every browser test shares: the paths of the build, starting and
// stopping a server, Debian's Chromium with a fresh profile, screenshots and
// the waits for what the page draws.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, '../..');
export const buildDir = process.env.PELTA_BUILD_DIR ?? path.join(root, 'build/debug');
export const webDir = process.env.PELTA_WEB_DIR ?? path.join(root, 'shell/web/dist');
export const shotDir = process.env.PELTA_SCREENSHOTS ?? path.join(buildDir, 'screenshots');
mkdirSync(shotDir, { recursive: true });

export const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

// Starts a server that prints "serving on http://...", answers its address and process.
export function startServer(program, args, env) {
  return new Promise((resolve, reject) => {
    const child = spawn(program, args, { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    let err = '';
    const timer = setTimeout(() => reject(new Error(`${program} did not start:\n${out}\n${err}`)), 30000);
    child.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/serving on (http:\/\/\S+)/);
      if (m) {
        clearTimeout(timer);
        resolve({ url: m[1], child, output: () => out, errors: () => err });
      }
    });
    child.stderr.on('data', (d) => (err += d));
    child.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`${program} exited with ${code}:\n${out}\n${err}`));
    });
  });
}

export function stopServer(server) {
  return new Promise((resolve) => {
    server.child.removeAllListeners('exit');
    server.child.on('exit', () => resolve(server.output()));
    server.child.kill('SIGTERM');
  });
}

export async function launchBrowser(locale = 'bg-BG') {
  const profile = mkdtempSync(path.join(tmpdir(), 'pelta-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: CHROMIUM_ARGS,
    viewport: { width: 1280, height: 800 },
    locale,
  });
  return { context, close: async () => { await context.close(); rmSync(profile, { recursive: true, force: true }); } };
}

// One Chromium with `count` contexts of their own (cookies, storage): as many
// people, each in their own session.
export async function launchContexts(count) {
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: CHROMIUM_ARGS,
  });
  const contexts = [];
  for (let i = 0; i < count; i++) contexts.push(await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: 'bg-BG' }));
  return { browser, contexts, close: () => browser.close() };
}

// Starts `pelta serve` on a fresh demo database in a temporary data folder;
// answers the server and the folder.
export async function serveDemo(prefix, extraArgs = []) {
  const work = mkdtempSync(path.join(tmpdir(), prefix));
  const server = await startServer(path.join(buildDir, 'bin/pelta'), ['serve', '--port', '0', '--web', webDir, ...extraArgs],
    { PELTA_REGISTRY: path.join(work, 'registry.ini'), XDG_DATA_HOME: work, PELTA_LOG_FOLDER: path.join(work, 'logs') });
  return { server, work, stop: async () => { await stopServer(server); rmSync(work, { recursive: true, force: true }); } };
}

// What the page showed at the end of a test, to see why one failed.
export async function endShot(page, t) {
  const name = (t?.name ?? 'test').replace(/[^\p{L}\p{N}]+/gu, '-').slice(0, 60);
  await page?.screenshot({ path: path.join(shotDir, `end-${name}.png`), fullPage: true }).catch(() => {});
}

// A field's value once the page has drawn `expected` into it (a reused form
// is drawn anew a moment after the command that showed it), else what it holds.
export async function valueOnceDrawn(field, expected) {
  for (let i = 0; i < 100; i++) {
    if ((await fieldText(field)) === expected) break;
    await new Promise((r) => setTimeout(r, 50));
  }
  return fieldText(field);
}

// What a field shows: an input's value, or the text of a rich note.
export async function fieldText(field) {
  return field.evaluate((el) => (el.isContentEditable ? el.innerText.replace(/\n$/, '') : el.value));
}

// The dialog now shown, and a click on one of its buttons.
export async function answerDialog(page, expectedText, buttonText) {
  const dialog = page.locator('dialog[open]');
  await dialog.waitFor();
  await assert.doesNotReject(dialog.getByText(expectedText, { exact: false }).waitFor());
  await dialog.getByRole('button', { name: buttonText, exact: true }).click();
  await dialog.waitFor({ state: 'hidden' });
}

// PELTA_PAGE_SLOWDOWN=N runs the page's scripts N times slower, as on a busy
// machine: answers then overtake the page's work in the orders a slow
// machine sees, which is where races between them show.
export async function slowDown(page) {
  const rate = Number(process.env.PELTA_PAGE_SLOWDOWN ?? 1);
  if (!(rate > 1)) return;
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate });
}

// `pelta serve` over a demo database it makes in a fresh data folder, and a
// page of Debian's Chromium on it, ready. `env` adds to the server's
// environment; `prepare(folder)`, when given, readies the folder first and
// answers further arguments of the server (`--db` and a file it made).
// `stop()` ends both and removes the folder.
export async function startPelta(prefix = 'pelta-', { locale, env = {}, prepare } = {}) {
  const work = mkdtempSync(path.join(tmpdir(), prefix));
  const extra = prepare ? prepare(work) : [];
  const server = await startServer(path.join(buildDir, 'bin/pelta'), ['serve', '--port', '0', '--web', webDir, ...extra],
    { PELTA_REGISTRY: path.join(work, 'registry.ini'), XDG_DATA_HOME: work, PELTA_LOG_FOLDER: path.join(work, 'logs'), ...env });
  const browser = await launchBrowser(locale);
  const page = await browser.context.newPage();
  await slowDown(page);
  await page.goto(server.url);
  await page.locator('body[data-ready=true]').waitFor();
  return {
    work, server, browser, page,
    stop: async () => {
      await browser.close();
      await stopServer(server);
      rmSync(work, { recursive: true, force: true });
    },
  };
}

// Opens a list from the navigation and waits for its footer's count.
export async function openList(page, id, count) {
  await page.locator(`#lists [data-list="${id}"]`).click();
  const list = page.locator('section.screen[data-kind=list]:not([hidden])');
  await list.locator('.footer', { hasText: new RegExp(`Записи: ${count}$`) }).waitFor();
  return list;
}

// A 48×32 red PNG picture, made here: signature, header, pixels, end.
function png() {
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
    const size = Buffer.alloc(4);
    size.writeUInt32BE(data.length);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(zlib.crc32(body));
    return Buffer.concat([size, body, crc]);
  };
  const head = Buffer.alloc(13);
  head.writeUInt32BE(48, 0);
  head.writeUInt32BE(32, 4);
  head[8] = 8; // bits per sample
  head[9] = 2; // RGB
  const row = [0, ...Array.from({ length: 48 }, () => [200, 30, 30]).flat()];
  const pixels = zlib.deflateSync(Buffer.from(Array.from({ length: 32 }, () => row).flat()));
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', head),
    chunk('IDAT', pixels),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}
export const PNG = png();
