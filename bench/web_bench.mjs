// `make bench-web`: the browser's figures, in the system's headless Chromium
// with WebGL on SwiftShader: frames against their floor and the main thread
// against a plain loop, in the same page (bench.html), and the page's load to
// its first frame.
import { openPage } from '../tests/web/page.mjs';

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
  const page = await openPage('chromium', 1700000300);
  loads.push(await page.evaluate(() => Module.firstFrameMs));
  await page.close();
}
const mean = loads.reduce((a, b) => a + b, 0) / loads.length;
console.log(`page load to first frame: ${mean.toFixed(0)} ms (mean of 5; ${loads.map((t) => t.toFixed(0)).join(', ')})`);
