// The first page: how long the start page takes to show its navigation
// (printed, not judged), the cache headers of the page and its assets, the
// revalidation of the page with its validator, and the icon.
import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { endShot, launchBrowser, serveDemo, webDir } from './fixture.mjs';

describe('pelta serve: the start page', () => {
  let demo, browser, page;
  before(async () => {
    demo = await serveDemo('pelta-startup-');
    browser = await launchBrowser();
    page = await browser.context.newPage();
  });
  after(async () => {
    await browser?.close();
    await demo?.stop();
  });
  afterEach((t) => endShot(page, t));

  const script = readdirSync(path.join(webDir, 'assets')).find((f) => f.endsWith('.js'));

  test('the start page shows its navigation; the time is printed for the first and a later visit', async () => {
    const started = Date.now();
    await page.goto(demo.server.url);
    await page.locator('body[data-ready=true]').waitFor();
    const first = Date.now() - started;
    assert.equal(await page.locator('#lists a[data-list="PeltaNom15.ctxItems"]').textContent(), 'Продукти и материали');

    const again = Date.now();
    await page.reload();
    await page.locator('body[data-ready=true]').waitFor();
    const second = Date.now() - again;
    console.log(`start page: ${first} ms on the first visit, ${second} ms on a later one`);
    // The page is asked again and found unchanged (headers travel, not its
    // body); the hashed script comes from the browser's cache unasked.
    const [nav, asset] = await page.evaluate((name) => [
      performance.getEntriesByType('navigation')[0],
      performance.getEntriesByType('resource').find((e) => e.name.endsWith(name)),
    ].map((e) => e && { transferSize: e.transferSize, encodedBodySize: e.encodedBodySize }), `/assets/${script}`);
    assert.ok(nav.transferSize > 0 && nav.transferSize < nav.encodedBodySize, `the page revalidated: ${JSON.stringify(nav)}`);
    assert.equal(asset.transferSize, 0, `the script from the cache: ${JSON.stringify(asset)}`);
  });

  test('hashed assets are immutable and compressed; the page is revalidated with its validator', async () => {
    const base = demo.server.url;
    const index = await fetch(base);
    assert.equal(index.status, 200);
    assert.equal(index.headers.get('cache-control'), 'no-cache');
    const etag = index.headers.get('etag');
    assert.match(etag, /^"[0-9a-f]+-[0-9a-f]+"$/);
    assert.equal(await index.text(), readFileSync(path.join(webDir, 'index.html'), 'utf8'));

    const unchanged = await fetch(base, { headers: { 'if-none-match': etag } });
    assert.equal(unchanged.status, 304);
    assert.equal(await unchanged.text(), '');
    const other = await fetch(base, { headers: { 'if-none-match': '"0-0"' } });
    assert.equal(other.status, 200);

    for (const encoding of ['br', 'gzip']) {
      const asset = await fetch(`${base}assets/${script}`, { headers: { 'accept-encoding': encoding } });
      assert.equal(asset.status, 200);
      assert.equal(asset.headers.get('cache-control'), 'public, max-age=31536000, immutable');
      assert.equal(asset.headers.get('content-encoding'), encoding);
      assert.equal(asset.headers.get('vary'), 'Accept-Encoding');
      // Sent compressed, read back whole.
      const bytes = Buffer.from(await asset.arrayBuffer());
      assert.ok(bytes.equals(readFileSync(path.join(webDir, 'assets', script))), `${encoding}: the script as built`);
    }
  });

  test('the page has its icon, an SVG of its own', async () => {
    await page.goto(demo.server.url);
    const href = await page.locator('link[rel=icon]').getAttribute('href');
    const icon = await fetch(new URL(href, demo.server.url));
    assert.equal(icon.status, 200);
    assert.equal(icon.headers.get('content-type'), 'image/svg+xml');
    assert.match(await icon.text(), /^<svg /);
  });
});
