// Writes the page's own text as the wire carries it, made small once at build
// time: a script by terser, the page by html-minifier-terser with its inline
// style and script (whitespace between elements kept as one space, so the
// layout stays). The sources stay as they are written and read.
//   node web/minify_page.mjs IN OUT
import fs from 'node:fs';
import path from 'node:path';
import { minify as minifyHtml } from 'html-minifier-terser';
import { minify as minifyScript } from 'terser';

const [from, to] = process.argv.slice(2);
if (!from || !to || process.argv.length > 4 || !['.js', '.html'].includes(path.extname(from))) {
  console.error('usage: node web/minify_page.mjs IN.js|IN.html OUT');
  process.exit(2);
}
const script = { ecma: 2020, compress: { passes: 2 } };
try {
  const text = fs.readFileSync(from, 'utf8');
  const small = path.extname(from) === '.js' ? (await minifyScript(text, script)).code
    : await minifyHtml(text, {
      collapseWhitespace: true, conservativeCollapse: true, collapseBooleanAttributes: true,
      removeComments: true, decodeEntities: true, minifyCSS: true,
      // Given as a function so that a script terser cannot read stops the
      // build, as page.js does, instead of going out as it is.
      minifyJS: async (code) => (await minifyScript(code, script)).code,
    });
  fs.writeFileSync(to, small);
} catch (error) {
  console.error(`minify_page: ${from}: ${error.message.split('\n')[0]}`);
  process.exit(1);
}
