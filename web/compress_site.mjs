// Writes FILE.br and FILE.gz beside each text and data file of the site
// folder, at the smallest settings (it is done once, at build time), for the
// page's server to send to browsers that take them. Images are compressed
// already; a form no smaller than its file is not written.
//   node web/compress_site.mjs FOLDER
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

const compressed = new Set(['.html', '.js', '.css', '.webmanifest', '.wasm']);
const forms = [
  ['.br', (data) => zlib.brotliCompressSync(data, {
    params: { [zlib.constants.BROTLI_PARAM_QUALITY]: zlib.constants.BROTLI_MAX_QUALITY, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: data.length },
  })],
  ['.gz', (data) => zlib.gzipSync(data, { level: zlib.constants.Z_BEST_COMPRESSION })],
];

const folder = process.argv[2];
if (!folder || process.argv.length > 3) {
  console.error('usage: node web/compress_site.mjs FOLDER');
  process.exit(2);
}
for (const name of fs.readdirSync(folder)) {
  if (!compressed.has(path.extname(name))) continue;
  const file = path.join(folder, name);
  const data = fs.readFileSync(file);
  for (const [suffix, compress] of forms) {
    const packed = compress(data);
    if (packed.length < data.length) fs.writeFileSync(file + suffix, packed);
  }
}
