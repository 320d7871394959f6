// A tiny static server on the loopback address: the viewer's files from this
// folder, the tileset from the folder given, under /tileset/. Nothing is
// fetched from elsewhere. Usage: node serve.mjs TILESET_DIR [PORT]
// (PORT 0 picks a free one; the first line printed is the address).
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const tilesetDir = path.resolve(process.argv[2] || '.');
const port = Number(process.argv[3] || 8123);
const types = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript',
    '.json': 'application/json', '.glb': 'model/gltf-binary', '.wasm': 'application/wasm' };

function resolve(urlPath) {
    const clean = decodeURIComponent(urlPath.split('?')[0]);
    const [root, rest] = clean.startsWith('/tileset/') ? [tilesetDir, clean.slice(9)] : [here, clean.slice(1) || 'index.html'];
    const file = path.resolve(root, rest);
    return file.startsWith(root + path.sep) || file === root ? file : null;
}

const server = http.createServer((request, response) => {
    const file = resolve(request.url);
    fs.readFile(file || '', (failure, data) => {
        if (!file || failure) {
            response.writeHead(404, { 'Content-Type': 'text/plain' });
            response.end('not found\n');
            return;
        }
        response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
            'Cache-Control': 'no-store' });
        response.end(data);
    });
});
server.listen(port, '127.0.0.1', () => {
    console.log(`http://127.0.0.1:${server.address().port}/`);
});
