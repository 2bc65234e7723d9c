// The page's server against requests no browser sends, files that are not
// the site's, and clients that do not read: each request gets its status, no
// file outside the folder is read, nothing blocks, memory stays bounded, and
// the server answers the next request.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import zlib from 'node:zlib';
import { after, before, describe, it } from 'node:test';

import { limits, serveFolder } from '../../tools/server/serve-web.mjs';
import { tempFolder } from './page.mjs';

const serverScript = path.resolve('../../tools/server/serve-web.mjs');
const compressScript = path.resolve('../../web/compress_site.mjs');

// Short limits, so that the slow clients below are cut within seconds.
Object.assign(limits, { headerTime: 1000, requestTime: 2000, idleTime: 3000 });

let server, port, site, top;

// What the server answers to bytes written as given, raw, and whether it
// closed the connection itself within the wait (else the client gives up).
function exchange(request, { wait = 6000, trickle } = {}) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1');
    const chunks = [];
    let closedByServer = false, timer;
    // A deadline, not an idle time: a trickling client is never idle.
    const deadline = setTimeout(() => socket.destroy(), wait);
    const done = () => {
      clearInterval(timer);
      clearTimeout(deadline);
      const answer = Buffer.concat(chunks);
      const match = /^HTTP\/1\.1 (\d{3})/.exec(answer.toString('latin1'));
      resolve({ status: match ? +match[1] : 0, answer, text: answer.toString('latin1'), closedByServer });
    };
    socket.on('data', (d) => chunks.push(d));
    socket.on('end', () => { closedByServer = true; });
    socket.on('close', done);
    socket.on('error', reject);
    socket.write(request);
    if (trickle) timer = setInterval(() => socket.write(trickle), 200);
  });
}

const request = (target, headers = '', method = 'GET') =>
  `${method} ${target} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n${headers}\r\n`;
const get = (target, headers) => exchange(request(target, headers));
const headerOf = (answer, name) => new RegExp(`\r\n${name}: ([^\r]*)\r\n`, 'i').exec(answer.text)?.[1];
const bodyOf = (answer) => answer.answer.subarray(answer.answer.indexOf('\r\n\r\n') + 4);

async function stillServes() {
  const page = await get('/index.html');
  assert.equal(page.status, 200, 'the server stopped answering');
}

describe('the page server', { concurrency: false }, () => {
  before(async () => {
    top = tempFolder();
    site = path.join(top, 'site');
    fs.mkdirSync(site);
    // Enough text that its compressed forms are smaller.
    fs.writeFileSync(path.join(site, 'index.html'), 'the page\n'.repeat(200));
    fs.writeFileSync(path.join(site, 'verdalo.wasm'), Buffer.from([0, 0x61, 0x73, 0x6d]));
    execFileSync(process.execPath, [compressScript, site]);
    fs.writeFileSync(path.join(top, 'secret'), 'outside');
    fs.mkdirSync(path.join(top, 'elsewhere'));
    fs.writeFileSync(path.join(top, 'elsewhere', 'secret'), 'outside');
    ({ server, port } = await serveFolder(site));
  });
  after(() => server && server.close());

  it('listens on the loopback address only', () => {
    assert.equal(server.address().address, '127.0.0.1');
  });

  it('serves the page, and .wasm as application/wasm', async () => {
    const page = await get('/');
    assert.equal(page.status, 200);
    assert.equal(bodyOf(page).toString(), 'the page\n'.repeat(200));
    const wasm = await get('/verdalo.wasm');
    assert.equal(wasm.status, 200);
    assert.equal(headerOf(wasm, 'Content-Type'), 'application/wasm');
  });

  const hostile = [
    ['a lone %', '/%', 400],
    ['a broken escape', '/index.html%e', 400],
    ['an escaped NUL', '/index.html%00', 400],
    ['a NUL mid-name', '/in%00dex.html', 400],
    ['a plain ..', '/../secret', 403],
    ['.. escaped', '/%2e%2e/secret', 403],
    ['.. half escaped', '/.%2E/secret', 403],
    ['an escaped slash after ..', '/..%2fsecret', 403],
    ['an escaped backslash after ..', '/..%5csecret', 403],
    ['a backslash after ..', '/..\\secret', 403],
    ['.. deeper down', '/a/b/../../../secret', 403],
    ['.. into a folder beside', '/../elsewhere/secret', 403],
    ['.. as overlong UTF-8', '/%c0%ae%c0%ae/secret', 400],
    ['.. escaped twice', '/%252e%252e/secret', 404],
    ['a path too long', '/' + 'a'.repeat(5000), 414],
    ['a request line past the header limit', '/' + 'a'.repeat(20000), 431],
    ['a target without a slash', 'secret', 400],
    ['an absolute URL elsewhere', 'http://example.com/../secret', 400],
  ];
  for (const [what, target, expected] of hostile) {
    it(`answers ${what} with ${expected}, then serves the next request`, async () => {
      const answer = await get(target);
      assert.equal(answer.status, expected, JSON.stringify(target).slice(0, 80));
      assert.ok(!answer.text.includes('outside'), 'a file outside the folder was sent');
      await stillServes();
    });
  }

  it('answers other methods, headers too large, and bytes that are not HTTP with their status', async () => {
    const cases = [
      [request('/index.html', '', 'DELETE'), 405],
      [request('/index.html', 'Content-Length: 4\r\n', 'POST') + 'data', 405],
      [request('/index.html', `X-Big: ${'b'.repeat(20000)}\r\n`), 431],
      ['\x00\x01\x02 not http\r\n\r\n', 400],
      ['GET / HTTP/9.9\r\n\r\n', 400],
    ];
    for (const [bytes, expected] of cases) {
      assert.equal((await exchange(bytes)).status, expected, JSON.stringify(bytes.slice(0, 40)));
    }
    await stillServes();
  });

  it('cuts a request that never ends its headers (408), or trickles its body, within its time', async () => {
    const slow = await exchange('GET /index.html HTTP/1.1\r\nHost: x\r\n', { trickle: 'X-A: b\r\n' });
    assert.equal(slow.status, 408);
    assert.ok(slow.closedByServer, 'the server kept a request that never ended');
    const body = await exchange('GET /index.html HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n', { trickle: 'x' });
    assert.ok(body.closedByServer, 'the server kept a body trickling in');
    await stillServes();
  });

  it('serves the compressed form a browser takes, if not older than its file; revalidates; never says no-store', async () => {
    const plain = fs.readFileSync(path.join(site, 'index.html'));
    const cases = [
      ['gzip, deflate, br', 'br', zlib.brotliDecompressSync],
      ['gzip', 'gzip', zlib.gunzipSync],
      ['br;q=0, gzip', 'gzip', zlib.gunzipSync],
      ['identity', undefined, (b) => b],
      ['', undefined, (b) => b],
    ];
    for (const [accepted, coding, decode] of cases) {
      const answer = await get('/index.html', accepted ? `Accept-Encoding: ${accepted}\r\n` : '');
      assert.equal(headerOf(answer, 'Content-Encoding'), coding, accepted);
      assert.deepEqual(decode(bodyOf(answer)), plain, accepted);
      assert.equal(headerOf(answer, 'Content-Type'), 'text/html; charset=utf-8');
      assert.equal(headerOf(answer, 'Cache-Control'), 'no-cache');
      assert.match(headerOf(answer, 'Vary'), /Accept-Encoding/);
    }
    const first = await get('/index.html', 'Accept-Encoding: br\r\n');
    const etag = headerOf(first, 'ETag');
    assert.ok(etag && headerOf(first, 'Last-Modified'), 'no validator');
    assert.equal((await get('/index.html', `Accept-Encoding: br\r\nIf-None-Match: ${etag}\r\n`)).status, 304);
    const since = `If-Modified-Since: ${headerOf(first, 'Last-Modified')}\r\n`;
    assert.equal((await get('/index.html', since)).status, 304);
    // index.html changed since its forms were made: they are old.
    const later = new Date(Date.now() + 5000);
    fs.utimesSync(path.join(site, 'index.html'), later, later);
    assert.equal(headerOf(await get('/index.html', 'Accept-Encoding: gzip, br\r\n'), 'Content-Encoding'), undefined);
    const head = await exchange(request('/index.html', '', 'HEAD'));
    assert.equal(head.status, 200);
    assert.equal(+headerOf(head, 'Content-Length'), plain.length);
    assert.equal(bodyOf(head).length, 0);
  });

  it('serves no link out, no FIFO, no device, and is not blocked by them', async () => {
    fs.symlinkSync(path.join(top, 'secret'), path.join(site, 'passwd-link'));
    fs.symlinkSync(path.join(top, 'elsewhere'), path.join(site, 'out'));
    fs.symlinkSync('/dev/zero', path.join(site, 'zero'));
    execFileSync('mkfifo', [path.join(site, 'fifo')]);
    fs.symlinkSync(path.join(site, 'fifo'), path.join(site, 'fifo-link'));
    // A link that stays inside the folder is the folder's file.
    fs.symlinkSync('index.html', path.join(site, 'home.html'));
    for (const name of ['passwd-link', 'out/secret', 'zero', 'fifo', 'fifo-link']) {
      const answer = await get(`/${name}`, 'Accept-Encoding: gzip, br\r\n');
      assert.equal(answer.status, 404, name);
      assert.ok(!answer.text.includes('outside'), `${name}: a file outside the folder was sent`);
    }
    // More FIFO requests at once than node has threads for file work.
    const many = await Promise.all(Array.from({ length: 12 }, () => get('/fifo')));
    assert.deepEqual([...new Set(many.map((a) => a.status))], [404]);
    await stillServes();
    assert.equal((await get('/home.html')).status, 200);
  });

  it("serves no compressed form that is a link out or not a regular file", async () => {
    fs.writeFileSync(path.join(site, 'page.js'), 'page();\n'.repeat(100));
    fs.symlinkSync(path.join(top, 'secret'), path.join(site, 'page.js.br'));
    fs.mkdirSync(path.join(site, 'page.js.gz'));
    const answer = await get('/page.js', 'Accept-Encoding: gzip, br\r\n');
    assert.equal(answer.status, 200);
    assert.equal(headerOf(answer, 'Content-Encoding'), undefined);
    assert.equal(bodyOf(answer).toString(), 'page();\n'.repeat(100));
  });
});

// The server as make serve-web runs it, its resident memory read from /proc.
describe('clients that ask for the largest file and do not read', () => {
  let child;
  after(() => child && child.kill());

  const resident = () => +/VmRSS:\s+(\d+) kB/.exec(fs.readFileSync(`/proc/${child.pid}/status`, 'utf8'))[1] / 1024;

  it("leave the server's memory bounded, and it serves the rest meanwhile", async () => {
    const big = tempFolder();
    const size = 24 << 20;
    fs.writeFileSync(path.join(big, 'index.html'), 'the page');
    fs.writeFileSync(path.join(big, 'big.data'), Buffer.alloc(size, 7));
    child = spawn(process.execPath, [serverScript, big], { stdio: ['ignore', 'pipe', 'inherit'] });
    const line = await new Promise((resolve, reject) => {
      child.stdout.once('data', (d) => resolve(d.toString()));
      child.once('exit', (code) => reject(new Error(`the server ended with ${code}`)));
    });
    port = +/:(\d+)\//.exec(line)[1];
    await get('/big.data');
    const before = resident();
    // Each asks, reads nothing, and stays; HEADs too.
    const clients = [];
    for (let i = 0; i < 50; i++) {
      for (const method of ['GET', 'HEAD']) {
        const socket = net.connect(port, '127.0.0.1');
        socket.on('error', () => {});
        socket.pause();
        socket.write(request('/big.data', '', method));
        clients.push(socket);
      }
    }
    // The sockets' buffers fill and the server stops reading the file.
    await new Promise((r) => setTimeout(r, 3000));
    const during = resident();
    await stillServes();
    for (const socket of clients) socket.destroy();
    console.log(`server resident: ${before.toFixed(1)} MB before, ${during.toFixed(1)} MB with 100 clients not reading a ${size >> 20} MB file`);
    // Reading the file whole for each would take 50 × 24 MB.
    assert.ok(during - before < 100, `resident ${before.toFixed(1)} → ${during.toFixed(1)} MB`);
  });
});
