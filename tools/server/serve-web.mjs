// Serves a built page folder (build-web/, or an unpacked site archive), for
// `make serve-web` and the browser tests. It listens on 127.0.0.1 only unless
// --lan is given, and then says so: a phone on the same network can fly the
// page, but not install it or fly it offline (those need https or localhost).
//   node tools/server/serve-web.mjs [--lan] [FOLDER]   prints the address, serves until stopped
import http from 'node:http';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.mjs': 'text/javascript',
  '.css': 'text/css',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

// Longer paths are refused before they are decoded: no file here has one.
export const longestPath = 1024;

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

// Resolves to the running server and its address. host is 127.0.0.1 unless
// the caller asks for the local network.
export function serveFolder(folder, { host = '127.0.0.1', port = 0 } = {}) {
  const root = path.resolve(folder);
  const server = http.createServer((request, response) => {
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      response.writeHead(405, { Allow: 'GET, HEAD' }).end();
      return;
    }
    const { file, status } = fileFor(root, request.url);
    if (!file) {
      response.writeHead(status).end();
      return;
    }
    fs.readFile(file, (error, body) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, {
        'Content-Type': types[path.extname(file)] || 'application/octet-stream',
        'Content-Length': body.length,
        'Cache-Control': 'no-store',
      });
      response.end(request.method === 'HEAD' ? undefined : body);
    });
  });
  // A request that is not HTTP at all gets its 400 from node; a connection
  // that breaks mid-answer ends that connection, never the server.
  server.on('clientError', (error, socket) => {
    if (socket.writable) socket.end('HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n');
    else socket.destroy();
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
  const folder = args[0] || 'build-web';
  if (!fs.existsSync(path.join(folder, 'index.html'))) {
    console.error(`serve-web: no index.html in ${folder}; make web builds it`);
    process.exit(1);
  }
  const { url, port } = await serveFolder(folder, { host: lan ? '0.0.0.0' : '127.0.0.1' });
  console.log(`Verdalo is served at ${url} (Ctrl-C stops it)`);
  if (lan) {
    const others = networkAddresses().map((a) => `http://${a}:${port}/`);
    console.log(`--lan: also open to every machine on the local network${others.length ? ', at ' + others.join(' ') : ''}` +
      ' (no install or offline there: those need https or localhost)');
  }
}
