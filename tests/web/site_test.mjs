// The site archive as a person hosts it, in each engine: unpacked, served,
// flown; after one visit flown again with no network at all; and a new build's
// files loaded once it is served. Where no service worker can run, the page
// flies quietly.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, afterEach, before, describe, it } from 'node:test';

import { serveFolder } from '../../tools/serve-web.mjs';
import { census, engines, openPage, tempFolder } from './page.mjs';

const seed = 1700000300;
const pageFiles = ['index.html', 'page.js', 'page.css', 'manifest.webmanifest', 'icon-192.png', 'icon-512.png',
  'sw.js', 'verdalo.js', 'verdalo.wasm', 'verdalo.data'];
let site;

// The page shows land: it flies.
async function flies(session) {
  await session.waitForSwaps(1);
  const all = census(await session.grab());
  assert.ok(all.land > 1000 && all.sky > 1000, JSON.stringify(all));
}

before(() => {
  const zip = process.env.VERDALO_SITE_ZIP;
  assert.ok(fs.existsSync(zip || ''), `no site archive at ${zip}`);
  const top = tempFolder();
  // In the C locale cmake reads no archive whose path goes beyond ASCII,
  // and says nothing of it.
  execFileSync(process.env.VERDALO_CMAKE, ['-E', 'tar', 'xf', zip], { cwd: top, env: { ...process.env, LC_ALL: 'C.UTF-8' } });
  const folders = fs.readdirSync(top);
  assert.deepEqual(folders, [path.basename(zip, '.zip')]);
  site = path.join(top, folders[0]);
});

it("the site archive holds the page's files in one folder", () => {
  assert.deepEqual(fs.readdirSync(site).sort(), [...pageFiles].sort());
});

for (const engine of engines) describe(`the site archive in ${engine}`, { concurrency: false }, () => {
  let session, page;
  // The cache names the page's origin holds, and the one its worker's file
  // names (in the folder served: WebKit's is a copy).
  const cacheNames = () => session.evaluate(() => caches.keys());
  const builtName = () => /const cacheName = '([^']+)'/.exec(fs.readFileSync(path.join(session.folder, 'sw.js'), 'utf8'))[1];
  after(async () => { if (session) await session.close(); });
  afterEach(async () => assert.deepEqual(await session.newProblems(), []));

  it('flies when served from the unpacked archive, and is installable: manifest and both icons', async () => {
    // Each engine from a fresh copy: the last check below rebuilds it.
    const folder = tempFolder();
    for (const file of pageFiles) fs.copyFileSync(path.join(site, file), path.join(folder, file));
    session = await openPage(engine, seed, '', { folder });
    page = session;
    await flies(session);
    const manifest = await page.evaluate(async () => {
      const m = await (await fetch(document.querySelector('link[rel=manifest]').href)).json();
      const sizes = await Promise.all(m.icons.map((icon) => new Promise((resolve) => {
        const image = new Image();
        image.onload = () => resolve(`${image.naturalWidth}x${image.naturalHeight}`);
        image.onerror = () => resolve('unreadable');
        image.src = icon.src;
      })));
      return { name: m.name, display: m.display, start: m.start_url, declared: m.icons.map((i) => i.sizes), sizes };
    });
    assert.deepEqual(manifest, {
      name: 'Verdalo', display: 'standalone', start: './',
      declared: ['192x192', '512x512'], sizes: ['192x192', '512x512'],
    });
  });

  it('after one visit, flies with the network cut and the server gone', async () => {
    await session.waitFor(() => navigator.serviceWorker.controller !== null, 60000);
    assert.deepEqual(await cacheNames(), [builtName()]);
    const kept = await page.evaluate(async (name) => (await (await caches.open(name)).keys()).length, builtName());
    // Every file but the worker, which the browser keeps itself, and the folder.
    assert.equal(kept, pageFiles.length, "the cache lacks some of the page's files");
    await new Promise((r) => session.server.close(r));
    session.server.closeAllConnections();
    // With the server gone nothing answers; Chromium cuts the network too.
    await session.setOffline?.(true);
    await session.reload();
    await flies(session);
  });

  it("loads a new build's files once it is served", async () => {
    await session.setOffline?.(false);
    const site = session.folder;
    const index = path.join(site, 'index.html');
    fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace('<title>', '<meta name="build" content="new">\n<title>'));
    // The build's own step names the cache after the files.
    const files = pageFiles.filter((f) => f !== 'sw.js');
    execFileSync(process.env.VERDALO_CMAKE, [`-DPAGE=${site}`, `-DTEMPLATE=${path.resolve('../../web/sw.js.in')}`,
      `-DPAGE_FILES=${files.join(';')}`, '-P', path.resolve('../../web/service_worker.cmake')]);
    ({ server: session.server } = await serveFolder(site, { port: session.port }));
    const name = builtName();
    await session.reload();
    await session.waitForSwaps(1);
    // The new worker takes over and drops the old files.
    await session.waitFor((n) => caches.keys().then((k) => k.length === 1 && k[0] === n), 60000, name);
    await session.reload();
    await flies(session);
    assert.equal(await page.evaluate(() => document.querySelector('meta[name=build]')?.content), 'new',
      'the old index.html was served after the new build');
  });
});

for (const engine of engines) describe(`the page in ${engine} from another host over plain http`, () => {
  const unable = engine === 'webkit' && 'WebKitGTK takes no host name for the loopback address from WebDriver';
  it('flies without a service worker, and says nothing of it', { skip: unable }, async () => {
    const other = await openPage(engine, seed, '', { hostName: 'verdalo.test' });
    try {
      await flies(other);
      await new Promise((r) => setTimeout(r, 1000));
      assert.equal(await other.evaluate(() => window.isSecureContext), false);
      assert.equal(await other.evaluate(() => 'serviceWorker' in navigator && navigator.serviceWorker.controller), false);
      assert.deepEqual(await other.problems(), []);
      assert.equal(await other.evaluate(() => document.getElementById('output').textContent), '');
    } finally {
      await other.close();
    }
  });
});
