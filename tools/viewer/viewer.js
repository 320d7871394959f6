// The tileset viewer: three.js and 3d-tiles-renderer, served from this
// machine with the tileset (serve.mjs). Orbit and zoom with the mouse; the
// panel shows the tiles loaded and shown, their levels and the triangles
// drawn. URL parameters: tileset (default /tileset/tileset.json), sse (the
// screen-space error target in pixels), view (orbit, mid or ground),
// background (a hex colour) and test (no antialiasing, a readable canvas).
// window.viewer is what the browser test drives.
import * as THREE from 'three';
import { OrbitControls } from 'three/addons/controls/OrbitControls.js';
import { MeshoptDecoder } from 'three/addons/libs/meshopt_decoder.module.js';
import { TilesRenderer } from '3d-tiles-renderer/three';
import { GLTFExtensionsPlugin } from '3d-tiles-renderer/three/plugins';

const params = new URLSearchParams(location.search);
const tilesetUrl = params.get('tileset') || '/tileset/tileset.json';
const testMode = params.has('test');
const background = new THREE.Color(params.get('background') || '#05070c');

const renderer = new THREE.WebGLRenderer({ antialias: !testMode, preserveDrawingBuffer: testMode });
renderer.setPixelRatio(testMode ? 1 : window.devicePixelRatio);
renderer.setSize(window.innerWidth, window.innerHeight);
renderer.setClearColor(background);
document.body.appendChild(renderer.domElement);

const scene = new THREE.Scene();
const camera = new THREE.PerspectiveCamera(45, window.innerWidth / window.innerHeight, 0.0005, 100);
scene.add(new THREE.HemisphereLight(0xdfe8ff, 0x202018, 1.2));
const sun = new THREE.DirectionalLight(0xffffff, 2.2);
sun.position.set(3, 2, 4);
scene.add(sun);

const controls = new OrbitControls(camera, renderer.domElement);
controls.enableDamping = !testMode;
controls.minDistance = 0.01;
controls.maxDistance = 20;

const tiles = new TilesRenderer(tilesetUrl);
tiles.registerPlugin(new GLTFExtensionsPlugin({ meshoptDecoder: MeshoptDecoder }));
tiles.errorTarget = Number(params.get('sse') || 6);
tiles.setCamera(camera);
tiles.setResolutionFromRenderer(camera, renderer);
// the tileset is z up, as 3D Tiles reads glTF; the viewer turns it back to the glTF's y up
tiles.group.rotation.x = -Math.PI / 2;
scene.add(tiles.group);

let planet = { nearestRadius: 0.9, farthestRadius: 1.1, levels: 1 };
fetch(tilesetUrl).then((r) => r.json()).then((json) => {
    if (json.extras && json.extras.planet) {
        planet = json.extras.planet;
    }
});

// Camera places: from orbit, half-way down and just over the ground.
function setView(name) {
    const direction = new THREE.Vector3(0.35, 0.45, 1).normalize();
    if (name === 'ground') {
        // just over the highest ground near the north pole (the controls' up), looking
        // along the ground towards the horizon, a little down
        const up = new THREE.Vector3(0.15, 1, 0.1).normalize();
        const ground = up.clone().multiplyScalar(planet.farthestRadius * 1.01);
        camera.position.copy(ground);
        const ahead = new THREE.Vector3(0, 0, -1).addScaledVector(up, up.z).normalize();
        controls.target.copy(ground.clone().addScaledVector(ahead, 0.3).addScaledVector(up, -0.08));
    } else {
        camera.position.copy(direction.multiplyScalar(name === 'mid' ? planet.farthestRadius * 1.6 : 3.4));
        controls.target.set(0, 0, 0);
    }
    camera.updateMatrixWorld();
    controls.update();
    settledFrames = 0;
}

function levelOf(tile) {
    const match = /tiles\/(\d+)\//.exec(tile.content && tile.content.uri ? tile.content.uri : '');
    return match ? Number(match[1]) : -1;
}

const panel = document.getElementById('panel');
const startTime = performance.now();
let settledFrames = 0;
let firstFullPictureMs = null;
let lastState = {};

function state() {
    const levels = {};
    for (const tile of tiles.visibleTiles) {
        const level = levelOf(tile);
        levels[level] = (levels[level] || 0) + 1;
    }
    return {
        visibleTiles: tiles.visibleTiles.size,
        loadedTiles: tiles.lruCache.itemSet.size,
        levels,
        triangles: renderer.info.render.triangles,
        settled: settledFrames >= 5,
        firstFullPictureMs,
        cameraDistance: camera.position.length(),
    };
}

function frame() {
    controls.update();
    camera.updateMatrixWorld();
    tiles.setResolutionFromRenderer(camera, renderer);
    tiles.update();
    renderer.render(scene, camera);
    const busy = tiles.stats.queued + tiles.stats.downloading + tiles.stats.parsing;
    settledFrames = busy === 0 && tiles.root && tiles.visibleTiles.size > 0 ? settledFrames + 1 : 0;
    if (settledFrames >= 5 && firstFullPictureMs === null) {
        firstFullPictureMs = performance.now() - startTime;
    }
    lastState = state();
    const levelText = Object.keys(lastState.levels).sort().map((l) => `L${l}:${lastState.levels[l]}`).join(' ');
    panel.textContent = `tiles loaded ${tiles.lruCache.itemSet.size}, shown ${lastState.visibleTiles} (${levelText})` +
        ` | triangles drawn ${lastState.triangles.toLocaleString('en')}` +
        ` | error target ${tiles.errorTarget}px` +
        (firstFullPictureMs !== null ? ` | full picture after ${(firstFullPictureMs / 1000).toFixed(2)} s` : '');
    requestAnimationFrame(frame);
}

// Pixels inside the silhouette of the sphere every ray of which must meet
// the surface first (a little inside the nearest vertex), and how many of
// them show the background colour.
function silhouetteCheck() {
    const gl = renderer.getContext();
    const width = gl.drawingBufferWidth;
    const height = gl.drawingBufferHeight;
    const pixels = new Uint8Array(width * height * 4);
    gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
    const bg = [Math.round(background.r * 255), Math.round(background.g * 255), Math.round(background.b * 255)];
    const radius = planet.nearestRadius * 0.995;
    const origin = camera.position.clone();
    const point = new THREE.Vector3();
    let inside = 0;
    let holes = 0;
    const holePixels = [];
    for (let y = 0; y < height; ++y) {
        for (let x = 0; x < width; ++x) {
            point.set(((x + 0.5) / width) * 2 - 1, ((y + 0.5) / height) * 2 - 1, 0.5).unproject(camera);
            const dir = point.sub(origin).normalize();
            const b = origin.dot(dir);
            const c = origin.lengthSq() - radius * radius;
            if (b * b - c < 0 || -b - Math.sqrt(b * b - c) < 0) {
                continue;
            }
            ++inside;
            const i = 4 * (y * width + x);
            if (pixels[i] === bg[0] && pixels[i + 1] === bg[1] && pixels[i + 2] === bg[2]) {
                ++holes;
                if (holePixels.length < 20) {
                    holePixels.push([x, height - 1 - y]);
                }
            }
        }
    }
    return { width, height, inside, holes, holePixels };
}

window.viewer = {
    setView,
    setErrorTarget: (pixels) => { tiles.errorTarget = pixels; settledFrames = 0; },
    // note: settled as of now, not as of the last frame: right after a new
    // view or error target the last frame's state still says the old one settled
    state: () => ({ ...lastState, settled: settledFrames >= 5 }),
    silhouetteCheck,
};

window.addEventListener('resize', () => {
    camera.aspect = window.innerWidth / window.innerHeight;
    camera.updateProjectionMatrix();
    renderer.setSize(window.innerWidth, window.innerHeight);
});

setView(params.get('view') || 'orbit');
requestAnimationFrame(frame);
