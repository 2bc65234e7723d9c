// `make bench-web`: the browser's figures, in the system's headless Chromium
// with WebGL on SwiftShader: frames against their floor and the main thread
// against a plain loop, in the same page (bench.html), and the page's load to
// its first frame.
import { openPage } from '../tests/web/page.mjs';

const session = await openPage(6, 'bench.html');
const lines = await new Promise((resolve, reject) => {
  const timer = setTimeout(() => reject(new Error('the bench page did not finish: ' + JSON.stringify([session.errors, session.messages.slice(-5)]))), Number(process.env.BENCH_WAIT_MS || 300000));
  const look = () => {
    const errors = session.messages.filter((m) => m.type === 'error').map((m) => m.text).concat(session.errors);
    if (errors.length) { clearTimeout(timer); reject(new Error(errors.join('\n'))); }
    else if (!session.messages.some((m) => m.text === 'bench done')) setTimeout(look, 100);
    else { clearTimeout(timer); resolve(session.messages.filter((m) => m.type === 'log' && m.text !== 'bench done').map((m) => m.text)); }
  };
  look();
});
const version = await session.browser.version();
await session.close();
console.log(`${version}, WebGL on SwiftShader; world of seed 6`);
for (const line of lines) console.log(line);

// Navigation start to the first buffer swap, over five loads of the real page.
const loads = [];
for (let k = 0; k < 5; k++) {
  const page = await openPage(1700000300);
  loads.push(await page.page.evaluate(() => Module.firstFrameMs));
  await page.close();
}
const mean = loads.reduce((a, b) => a + b, 0) / loads.length;
console.log(`page load to first frame: ${mean.toFixed(0)} ms (mean of 5; ${loads.map((t) => t.toFixed(0)).join(', ')})`);
