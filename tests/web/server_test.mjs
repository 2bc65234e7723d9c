// The page's server against requests no browser sends: each gets a 4xx, no
// file outside the folder is read, and the server answers the next request.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { serveFolder } from '../../tools/server/serve-web.mjs';
import { tempFolder } from './page.mjs';

let server, port, site;

// The status line's code for a request written byte for byte as given.
function statusOf(request) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1');
    let answer = '';
    socket.on('data', (d) => { answer += d.toString('latin1'); });
    socket.on('end', () => resolve(answer));
    socket.on('close', () => resolve(answer));
    socket.on('error', reject);
    // A server that has stopped answering gives no status at all.
    socket.setTimeout(5000, () => socket.destroy());
    socket.write(request);
  }).then((answer) => {
    const match = /^HTTP\/1\.1 (\d{3})/.exec(answer);
    return { status: match ? +match[1] : 0, answer };
  });
}

const get = (target) => statusOf(`GET ${target} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n`);

describe('the page server', { concurrency: false }, () => {
  before(async () => {
    const top = tempFolder();
    site = path.join(top, 'site');
    fs.mkdirSync(site);
    fs.writeFileSync(path.join(site, 'index.html'), 'the page');
    fs.writeFileSync(path.join(site, 'verdalo.wasm'), Buffer.from([0, 0x61, 0x73, 0x6d]));
    fs.writeFileSync(path.join(top, 'secret'), 'outside');
    ({ server, port } = await serveFolder(site));
  });
  after(() => server && server.close());

  it('listens on the loopback address only', () => {
    assert.equal(server.address().address, '127.0.0.1');
  });

  it('serves the page, and .wasm as application/wasm', async () => {
    const page = await get('/');
    assert.equal(page.status, 200);
    assert.match(page.answer, /\r\n\r\nthe page$/);
    const wasm = await get('/verdalo.wasm');
    assert.equal(wasm.status, 200);
    assert.match(wasm.answer, /\r\nContent-Type: application\/wasm\r\n/i);
  });

  const bad = [
    ['a lone %', '/%'],
    ['a broken escape', '/index.html%e'],
    ['an escaped NUL', '/index.html%00'],
    ['a NUL mid-name', '/in%00dex.html'],
    ['a plain ..', '/../secret'],
    ['.. escaped', '/%2e%2e/secret'],
    ['.. half escaped', '/.%2E/secret'],
    ['an escaped slash after ..', '/..%2fsecret'],
    ['an escaped backslash after ..', '/..%5csecret'],
    ['a backslash after ..', '/..\\secret'],
    ['.. deeper down', '/a/b/../../../secret'],
    ['.. as overlong UTF-8', '/%c0%ae%c0%ae/secret'],
    ['.. escaped twice', '/%252e%252e/secret'],
    ['a path too long', '/' + 'a'.repeat(5000)],
    ['a target without a slash', 'secret'],
    ['an absolute URL elsewhere', 'http://example.com/../secret'],
  ];
  for (const [what, target] of bad) {
    it(`answers ${what} with a 4xx, then serves the next request`, async () => {
      const { status, answer } = await get(target);
      assert.ok(status >= 400 && status < 500, `${JSON.stringify(target)}: ${status}`);
      assert.ok(!answer.includes('outside'), 'a file outside the folder was sent');
      assert.equal((await get('/index.html')).status, 200, 'the server stopped answering');
    });
  }

  it('answers other methods and bytes that are not HTTP with a 4xx', async () => {
    assert.equal((await statusOf('DELETE /index.html HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n')).status, 405);
    assert.equal((await statusOf('\x00\x01\x02 not http\r\n\r\n')).status, 400);
    assert.equal((await get('/index.html')).status, 200);
  });
});
