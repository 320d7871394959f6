// Drives the system Chromium (headless, WebGL through SwiftShader) through
// puppeteer-core: serves the viewer and a tileset on the loopback address,
// and at each camera place (orbit, mid-way, ground) waits for every tile the
// view needs, draws against magenta and counts magenta pixels inside the
// silhouette of the planet's inner sphere (there must be none), checks that
// tiles of different levels are shown together, and saves a screenshot.
// Usage: node browser-check.mjs TILESET_DIR OUT_DIR [SSE]
// Prints one JSON line per view; exits 1 on a failed check, 2 on trouble.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const [tilesetDir, outDir, sseText] = process.argv.slice(2);
if (!tilesetDir || !outDir) {
    console.error('usage: node browser-check.mjs TILESET_DIR OUT_DIR [SSE]');
    process.exit(2);
}
const sse = Number(sseText || 12);
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
fs.mkdirSync(outDir, { recursive: true });

function startServer() {
    return new Promise((resolve, reject) => {
        const server = spawn(process.execPath, [path.join(here, 'serve.mjs'), tilesetDir, '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
        server.stdout.once('data', (line) => resolve({ server, url: line.toString().trim() }));
        server.once('exit', (code) => reject(new Error(`the server stopped (${code})`)));
    });
}

async function main() {
    const { server, url } = await startServer();
    const userData = fs.mkdtempSync('/tmp/veltrane-chromium-');
    const browser = await puppeteer.launch({
        executablePath: chromium,
        headless: true,
        userDataDir: userData,
        args: ['--no-sandbox', '--disable-gpu', '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
            '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
            '--window-size=800,600'],
    });
    let failed = false;
    try {
        const page = await browser.newPage();
        await page.setViewport({ width: 800, height: 600 });
        page.on('pageerror', (error) => console.error(`page error: ${error.message}`));
        const loadStart = Date.now();
        await page.goto(`${url}?test&background=%23ff00ff&sse=${sse}&view=orbit`, { waitUntil: 'load' });
        for (const view of ['orbit', 'mid', 'ground']) {
            await page.evaluate((v, s) => { window.viewer.setView(v); window.viewer.setErrorTarget(s); }, view, sse);
            await page.waitForFunction(() => window.viewer && window.viewer.state().settled, { timeout: 120000, polling: 200 });
            const state = await page.evaluate(() => window.viewer.state());
            const check = await page.evaluate(() => window.viewer.silhouetteCheck());
            await page.screenshot({ path: path.join(outDir, `${view}.png`) });
            const levels = Object.keys(state.levels).length;
            const ok = check.holes === 0 && check.inside > 1000 && levels >= 2;
            failed = failed || !ok;
            console.log(JSON.stringify({ view, ok, levels: state.levels, visibleTiles: state.visibleTiles,
                loadedTiles: state.loadedTiles, triangles: state.triangles, silhouettePixels: check.inside,
                magentaInside: check.holes, holeSamples: check.holePixels,
                firstFullPictureMs: view === 'orbit' ? Math.round(state.firstFullPictureMs) : undefined,
                secondsSinceLoad: (Date.now() - loadStart) / 1000 }));
        }
    } finally {
        await browser.close();
        server.kill();
        fs.rmSync(userData, { recursive: true, force: true });
    }
    return failed ? 1 : 0;
}

main().then((code) => process.exit(code), (error) => {
    console.error(`browser check failed: ${error && error.stack ? error.stack : error}`);
    process.exit(2);
});
