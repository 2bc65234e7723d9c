// Serves the page's site folder (build-web/site, or an unpacked site
// archive), for `make serve-web` and the browser tests. It listens on
// 127.0.0.1 only unless --lan is given, and then says so: a phone on the same
// network can fly the page, but not install it or fly it offline (those need
// https or localhost).
//   node tools/server/serve-web.mjs [--lan] [FOLDER]   prints the address, serves until stopped
//
// The answer itself (streaming, ranges, ETag and Last-Modified with 304, HEAD
// without reading) is npm's `send`, the file sender under Express's static
// server. What is ours is which file may go out: only a regular file whose
// real path, links resolved, lies inside the folder; a link out, a FIFO or a
// device is a 404 before anything opens it. The build writes a .br and a .gz
// beside each text and data file; the smallest the browser accepts is sent.
import http from 'node:http';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import send from 'send';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.mjs': 'text/javascript',
  '.css': 'text/css',
  '.wasm': 'application/wasm',
  '.gz': 'application/gzip',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

// Best first.
const encodings = [['br', '.br'], ['gzip', '.gz']];

// Longer paths are refused before they are decoded: no file here has one.
export const longestPath = 1024;

// Bounds on what a client may hold: a request must arrive whole within
// requestTime (its headers within headerTime), a connection that moves no
// byte for idleTime is closed, and connections past the count are refused.
// A browser opens six at most; a phone and a desktop together, a dozen.
export const limits = { headerTime: 5000, requestTime: 10000, idleTime: 30000, connections: 128 };

// The file a request names inside root, or a status saying why there is none.
// Every failure is a value: a malformed escape, a NUL, a '..' segment in any
// spelling or a path too long never reaches the file system.
export function fileFor(root, url) {
  if (typeof url !== 'string' || !url.startsWith('/')) return { status: 400 };
  const raw = url.split(/[?#]/, 1)[0];
  if (raw.length > longestPath) return { status: 414 };
  let name;
  try {
    name = decodeURIComponent(raw);
  } catch {
    return { status: 400 };
  }
  if (name.includes('\0')) return { status: 400 };
  // Backslashes count as separators too, whatever the system.
  if (name.split(/[\\/]/).some((segment) => segment === '..' || segment === '.')) return { status: 403 };
  const file = path.join(root, name.endsWith('/') ? name + 'index.html' : name);
  if (file !== root && !file.startsWith(root + path.sep)) return { status: 403 };
  return { file };
}

// The real path of file and its stat if it is a regular file inside
// realRoot, else null. Neither call opens the file: a FIFO is judged without
// blocking on it.
async function regularInside(realRoot, file) {
  try {
    const real = await fs.promises.realpath(file);
    if (!real.startsWith(realRoot + path.sep)) return null;
    const stat = await fs.promises.stat(real);
    return stat.isFile() ? { real, stat } : null;
  } catch {
    return null;
  }
}

// Whether the request's Accept-Encoding takes coding (q=0 refuses it).
function accepts(request, coding) {
  return String(request.headers['accept-encoding'] || '').split(',').some((part) => {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
    return (name === coding || name === '*') && !(q && Number(q.slice(2)) === 0);
  });
}

async function answer(realRoot, request, response) {
  if (request.method !== 'GET' && request.method !== 'HEAD') {
    response.writeHead(405, { Allow: 'GET, HEAD', Connection: 'close' }).end();
    return;
  }
  const { file, status } = fileFor(realRoot, request.url);
  const found = file && await regularInside(realRoot, file);
  if (!found) {
    response.writeHead(file ? 404 : status).end();
    return;
  }
  const { real, stat } = found;
  let served = real, coding;
  for (const [name, suffix] of encodings) {
    const variant = accepts(request, name) && await regularInside(realRoot, real + suffix);
    // A form older than its file (the file changed by hand since the build)
    // would send the old content.
    if (variant && variant.stat.mtimeMs >= stat.mtimeMs) {
      [served, coding] = [variant.real, name];
      break;
    }
  }
  response.setHeader('Content-Type', types[path.extname(real)] || 'application/octet-stream');
  response.setHeader('Vary', 'Accept-Encoding');
  const relative = path.relative(realRoot, served).split(path.sep).map(encodeURIComponent).join('/');
  send(request, '/' + relative, { root: realRoot, dotfiles: 'allow', index: false, cacheControl: false })
    // Nothing is named by its content, so every file is revalidated: a new
    // build is seen at once, and the page may still enter the back/forward
    // cache (no-store would keep it out).
    .on('headers', (res) => {
      res.setHeader('Cache-Control', 'no-cache');
      if (coding) res.setHeader('Content-Encoding', coding);
    })
    // A file gone between the check and the read: a status if nothing was
    // sent yet, else the connection ends.
    .on('error', (error) => {
      if (response.headersSent) response.destroy();
      else response.writeHead(error.status || 500).end();
    })
    .pipe(response);
}

// Resolves to the running server and its address. host is 127.0.0.1 unless
// the caller asks for the local network.
export async function serveFolder(folder, { host = '127.0.0.1', port = 0 } = {}) {
  const realRoot = await fs.promises.realpath(folder);
  const server = http.createServer({
    headersTimeout: limits.headerTime, requestTimeout: limits.requestTime, connectionsCheckingInterval: 1000,
  }, (request, response) => {
    answer(realRoot, request, response).catch(() => {
      if (response.headersSent) response.destroy();
      else response.writeHead(500).end();
    });
  });
  // Idle sockets are destroyed (no 'timeout' listener), readers that stopped
  // reading included.
  server.setTimeout(limits.idleTime);
  server.maxConnections = limits.connections;
  // Bytes that are not HTTP get node's status for them (431 for headers too
  // large, 408 for a request too slow, else 400); a connection that breaks
  // mid-answer ends that connection, never the server.
  server.on('clientError', (error, socket) => {
    const status = { HPE_HEADER_OVERFLOW: 431, ERR_HTTP_REQUEST_TIMEOUT: 408 }[error.code] || 400;
    if (socket.writable) {
      socket.end(`HTTP/1.1 ${status} ${http.STATUS_CODES[status]}\r\nConnection: close\r\n\r\n`);
    } else {
      socket.destroy();
    }
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => {
      const { port: bound } = server.address();
      resolve({ server, url: `http://${host === '0.0.0.0' ? '127.0.0.1' : host}:${bound}/`, port: bound });
    });
  });
}

// This machine's addresses on the local network, IPv4.
function networkAddresses() {
  return Object.values(os.networkInterfaces()).flat()
    .filter((a) => a && a.family === 'IPv4' && !a.internal).map((a) => a.address);
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  const lan = args[0] === '--lan';
  if (lan) args.shift();
  if (args.length > 1 || (args[0] || '').startsWith('-')) {
    console.error('usage: node tools/server/serve-web.mjs [--lan] [FOLDER]');
    process.exit(2);
  }
  const folder = args[0] || 'build-web/site';
  if (!fs.existsSync(path.join(folder, 'index.html'))) {
    console.error(`serve-web: no index.html in ${folder}; make web builds it`);
    process.exit(1);
  }
  const { url, port } = await serveFolder(folder, { host: lan ? '0.0.0.0' : '127.0.0.1' });
  console.log(`Verdalo is served at ${url} (Ctrl-C stops it)`);
  if (lan) {
    const others = networkAddresses().map((a) => `http://${a}:${port}/`);
    console.log(`--lan: open to every machine on the local network${others.length ? ', at ' + others.join(' ') : ''}.`);
    console.log(`Everything in ${path.resolve(folder)} is now visible to them, and nothing else is` +
      ' (no install or offline there: those need https or localhost).');
  }
}
