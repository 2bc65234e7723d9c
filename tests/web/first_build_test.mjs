// make web as a fresh machine's first run leaves it: the build folder was
// configured before emscripten was there, as a native tree. make web must
// still build the site, and make serve-web serve the site and nothing else of
// the build.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { after, describe, it } from 'node:test';

import { tempFolder } from './page.mjs';

const source = path.resolve('../..');
// A name with a space, as a person's folder may have.
const build = path.join(tempFolder(), 'build web');
// This make is not the one that may have started the tests: none of its jobs.
const env = { ...process.env };
for (const name of ['MAKEFLAGS', 'MAKELEVEL', 'MFLAGS']) delete env[name];
const makeArgs = (target) => ['-C', source, `web_DIR=${build}`, 'JOBS=2', target];

function status(url) {
  return new Promise((resolve, reject) => {
    http.get(url, (response) => {
      response.resume();
      resolve(response.statusCode);
    }).on('error', reject).setTimeout(10000, function () { this.destroy(new Error(`no answer from ${url}`)); });
  });
}

describe('a build folder first configured without emscripten', { concurrency: false }, () => {
  let server;
  after(() => { if (server) process.kill(-server.pid); });

  it('is configured anew by make web, which builds the site', () => {
    execFileSync('cmake', ['-S', source, '-B', build, '-DBUILD_TESTING=OFF'], { stdio: 'ignore' });
    execFileSync('make', makeArgs('web'), { env, stdio: ['ignore', 'ignore', 'inherit'] });
    for (const name of ['index.html', 'verdalo.js', 'verdalo.wasm', 'tree1.tga.gz', 'sw.js']) {
      assert.ok(fs.existsSync(path.join(build, 'site', name)), `no site/${name}`);
    }
  });

  it('is served by make serve-web: the site, and nothing else of the build', async () => {
    server = spawn('make', makeArgs('serve-web'), { env, detached: true, stdio: ['ignore', 'pipe', 'inherit'] });
    let said = '';
    const url = await new Promise((resolve, reject) => {
      server.stdout.on('data', (d) => {
        said += d;
        const match = /served at (http:\S+)/.exec(said);
        if (match) resolve(match[1]);
      });
      server.once('exit', (code) => reject(new Error(`make serve-web ended with ${code}: ${said}`)));
    });
    assert.equal(await status(url), 200);
    assert.equal(await status(url + 'verdalo.wasm'), 200);
    for (const name of ['CMakeCache.txt', 'Makefile', 'libverdalo_webgl.a', 'site.stamp', 'site/index.html']) {
      assert.equal(await status(url + name), 404, name);
    }
  });
});
