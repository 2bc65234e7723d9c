// `make bench-web`: the browser's figures, in the system's headless Chromium
// with WebGL on SwiftShader: frames against their floor and the main thread
// against a plain loop, in the same page (bench.html), and the page's load to
// its first frame; the size of each file the first frame waits for, as sent
// raw and gzipped; and Lighthouse's scores for the page, its desktop preset
// and its mobile default, three runs each.
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { gzipSync } from 'node:zlib';

import { serveFolder } from '../tools/server/serve-web.mjs';
import { openPage, pageFolder, tempFolder } from '../tests/web/page.mjs';

// The bench's page stands in the build folder; the page itself is the site
// make serve-web serves.
const site = path.join(pageFolder, 'site');
const session = await openPage('chromium', 6, 'bench.html');
const lines = await (async () => {
  const end = Date.now() + Number(process.env.BENCH_WAIT_MS || 300000);
  for (;;) {
    const errors = (await session.problems()).filter((p) => /^(console error|page error|request failed|\d{3} for)/.test(p));
    if (errors.length) throw new Error(errors.join('\n'));
    const printed = await session.printed();
    if (printed.includes('bench done')) return printed.filter((text) => text !== 'bench done');
    if (Date.now() > end) throw new Error('the bench page did not finish: ' + JSON.stringify(printed.slice(-5)));
    await new Promise((r) => setTimeout(r, 100));
  }
})();
const version = session.version;
await session.close();
console.log(`${version}, WebGL on SwiftShader; world of seed 6`);
for (const line of lines) console.log(line);

// Navigation start to the first buffer swap, over five loads of the real page.
const loads = [];
for (let k = 0; k < 5; k++) {
  const page = await openPage('chromium', 1700000300, '', { folder: site });
  loads.push(await page.evaluate(() => Module.firstFrameMs));
  await page.close();
}
const mean = loads.reduce((a, b) => a + b, 0) / loads.length;
console.log(`page load to first frame: ${mean.toFixed(0)} ms (mean of 5; ${loads.map((t) => t.toFixed(0)).join(', ')})`);

// What the first frame waits for: the page, its scripts, the wasm and the
// tree images (the manifest and the icons it does not).
const firstFrame = ['index.html', 'page.js', 'verdalo.js', 'verdalo.wasm', 'tree1.tga.gz', 'tree2.tga.gz'];
const kB = (n) => (n / 1000).toFixed(1);
let raw = 0, gzipped = 0;
const sizes = firstFrame.map((name) => {
  const bytes = fs.readFileSync(path.join(site, name));
  const packed = gzipSync(bytes, { level: 9 }).length;
  raw += bytes.length;
  gzipped += packed;
  return `${name} ${kB(bytes.length)} / ${kB(packed)}`;
});
console.log(`first-frame download (kB raw / gzip -9): ${sizes.join(', ')}; total ${kB(raw)} / ${kB(gzipped)}`);

// Lighthouse in the system's Chromium, on the page as make serve-web serves it.
const here = path.dirname(fileURLToPath(import.meta.url));
const lighthouse = path.join(here, 'node_modules', '.bin', 'lighthouse');
const { server, url } = await serveFolder(site);
const reports = tempFolder('verdalo-lighthouse-');
const chromeFlags = '--headless=new --no-sandbox --use-gl=angle --use-angle=swiftshader --enable-unsafe-swiftshader';
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
try {
  for (const [name, preset] of [['desktop preset', ['--preset=desktop']], ['mobile default', []]]) {
    const runs = [];
    for (let k = 0; k < 3; k++) {
      const out = path.join(reports, `${preset.length ? 'desktop' : 'mobile'}-${k}.json`);
      await promisify(execFile)(lighthouse, [url, `--chrome-flags=${chromeFlags}`, '--output=json', `--output-path=${out}`,
        '--quiet', ...preset], { env: { ...process.env, CHROME_PATH: process.env.CHROMIUM || '/usr/bin/chromium' }, timeout: 180000 });
      const report = JSON.parse(fs.readFileSync(out, 'utf8'));
      const score = (c) => Math.round(report.categories[c].score * 100);
      runs.push({ performance: score('performance'), accessibility: score('accessibility'),
        practices: score('best-practices'), seo: score('seo'), blocking: report.audits['total-blocking-time'].numericValue });
    }
    const m = (key) => median(runs.map((r) => r[key]));
    console.log(`Lighthouse, ${name}: performance ${m('performance')} (runs ${runs.map((r) => r.performance).join(', ')}), ` +
      `accessibility ${m('accessibility')}, best practices ${m('practices')}, SEO ${m('seo')}; total blocking time ` +
      `${m('blocking').toFixed(0)} ms (runs ${runs.map((r) => r.blocking.toFixed(0)).join(', ')}); medians of 3`);
  }
} finally {
  server.close();
}
