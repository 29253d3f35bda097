// Plays an exported web game in headless Chromium: serves the folder on 127.0.0.1, waits for
// the first frame, clicks an item (the verb menu opens), walks with a key and sees a sound
// start. With --bench it instead reports the frame time of each exported folder's game.
//
//   node check-web.js DIR                       end-to-end check of the demo in DIR
//   node check-web.js --bench DIR1 DIR2 ...     mean frame time in each folder's game
//
// Exit code 0 when every check passed; what failed is printed.
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');
const puppeteer = require('puppeteer-core');

const Types = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
};

function serve(dir) {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(dir, path.normalize(name));
    if (!file.startsWith(path.resolve(dir)) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': Types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise(resolve => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// Installed before the page's own scripts: the picture stays readable after it is shown, and
// every sound the game starts is counted with the state of its audio context.
function instrument() {
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (kind, options) {
    return getContext.call(this, kind, Object.assign({}, options, { preserveDrawingBuffer: true }));
  };
  window.soundsStarted = 0;
  // A buffer source has its own start, other sources share their parent's.
  for (const Kind of [AudioScheduledSourceNode, AudioBufferSourceNode]) {
    const start = Kind.prototype.start;
    Kind.prototype.start = function (...args) {
      if (this.context.state === 'running') window.soundsStarted++;
      return start.apply(this, args);
    };
  }
  // Frame times, for the benchmark: how long each animation-frame callback (the game's loop
  // turn) works, whatever the display's rate.
  window.frameTimes = [];
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = callback => raf(now => {
    const begin = performance.now();
    callback(now);
    window.frameTimes.push(performance.now() - begin);
  });
}

// The game's log, from its in-memory file system.
function readLog() {
  const FS = window.Module && Module.FS;
  if (!FS) return '';
  let text = '';
  for (const dir of ['/', '/home/web_user']) {
    let names = [];
    try { names = FS.readdir(dir); } catch (e) { continue; }
    for (const name of names)
      if (name.endsWith('.log')) text += FS.readFile(path_join(dir, name), { encoding: 'utf8' });
  }
  return text;
  function path_join(a, b) { return a.endsWith('/') ? a + b : a + '/' + b; }
}

// The canvas' pixels, top row first, as [r, g, b] triples in one array.
function readPixels() {
  const canvas = document.getElementById('canvas');
  const copy = document.createElement('canvas');
  copy.width = canvas.width;
  copy.height = canvas.height;
  const context = copy.getContext('2d');
  context.drawImage(canvas, 0, 0);
  const data = context.getImageData(0, 0, copy.width, copy.height).data;
  return { width: copy.width, height: copy.height, rgba: Array.from(data) };
}

const brass = (r, g, b) => r > 140 && 2 * g > r && 3 * b < g;
const closeBoxRed = (r, g, b) => r > 180 && g < 130 && b < 120;

function centroid(shot, test, least, top = 0, bottom = 420) {
  let sx = 0, sy = 0, n = 0;
  for (let y = top; y < Math.min(bottom, shot.height); ++y)
    for (let x = 0; x < shot.width; ++x) {
      const i = (y * shot.width + x) * 4;
      if (test(shot.rgba[i], shot.rgba[i + 1], shot.rgba[i + 2])) { sx += x; sy += y; ++n; }
    }
  return n < least ? null : { x: Math.round(sx / n), y: Math.round(sy / n) };
}

function countIn(shot, test, left, top, right, bottom) {
  let n = 0;
  for (let y = top; y < bottom; ++y)
    for (let x = left; x < right; ++x) {
      const i = (y * shot.width + x) * 4;
      if (test(shot.rgba[i], shot.rgba[i + 1], shot.rgba[i + 2])) ++n;
    }
  return n;
}

// Share of the scene's pixels (rows 100 to 420) that differ between two pictures.
function sceneChange(a, b) {
  let differ = 0, all = 0;
  for (let y = 100; y < 420; ++y)
    for (let x = 0; x < a.width; ++x, ++all) {
      const i = (y * a.width + x) * 4;
      if (a.rgba[i] !== b.rgba[i] || a.rgba[i + 1] !== b.rgba[i + 1] || a.rgba[i + 2] !== b.rgba[i + 2]) ++differ;
    }
  return differ / all;
}

async function waitFor(test, ms, what) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await test();
    if (value) return value;
    if (Date.now() > end) throw new Error('timed out waiting for ' + what);
    await new Promise(r => setTimeout(r, 100));
  }
}

async function openGame(browser, dir, server) {
  const page = await browser.newPage();
  await page.setViewport({ width: 640, height: 480 });
  const consoleLines = [];
  page.on('console', m => consoleLines.push(m.text()));
  page.on('pageerror', e => consoleLines.push('page error: ' + e.message));
  await page.evaluateOnNewDocument(instrument);
  await page.goto(`http://127.0.0.1:${server.address().port}/index.html`);
  page.consoleLines = consoleLines;
  page.log = () => page.evaluate(readLog);
  page.shot = () => page.evaluate(readPixels);
  await waitFor(async () => (await page.log()).includes('inittexturesandobjects finished'), 60000,
                'the game to start; console:\n' + consoleLines.join('\n'));
  return page;
}

// The canvas' top left corner in page pixels: clicks are given in the game's window pixels.
async function canvasOrigin(page) {
  return page.evaluate(() => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    return { x: r.left, y: r.top };
  });
}

async function check(browser, dir, server) {
  const failures = [];
  const page = await openGame(browser, dir, server);
  const origin = await canvasOrigin(page);
  await page.mouse.move(origin.x + 600, origin.y + 150);

  // The first frame: the courtyard with the brass key in view.
  let first = null;
  try {
    first = await waitFor(async () => {
      const s = await page.shot();
      return centroid(s, brass, 100) ? s : null;
    }, 20000, 'the brass key in the first frame');
  } catch (e) { failures.push(e.message); }
  if (!first) return failures;
  const key = centroid(first, brass, 100);

  // A click on the key picks it and opens the verb menu under the pointer; the click is also
  // the gesture that lets the sound start.
  let before = (await page.log()).length;
  await page.mouse.click(origin.x + key.x, origin.y + key.y);
  try {
    await waitFor(async () => (await page.log()).slice(before).includes('picked Brass key (id '), 10000,
                  'the click to pick the brass key');
    const menu = { x: Math.min(key.x, 640 - 240), y: Math.min(Math.max(key.y - 4, 0), 480 - 118) };
    await waitFor(async () => countIn(await page.shot(), closeBoxRed, menu.x + 225, menu.y + 10,
                                      menu.x + 228, menu.y + 13) > 6, 10000, 'the verb menu');
  } catch (e) { failures.push(e.message); }
  await page.keyboard.press('Escape');
  await new Promise(r => setTimeout(r, 300));

  // Up walks: the scene changes while the key is held.
  const still = await page.shot();
  await page.keyboard.down('ArrowUp');
  try {
    await waitFor(async () => sceneChange(still, await page.shot()) > 0.05, 10000, 'a walk with the Up key');
  } catch (e) { failures.push(e.message); }
  await page.keyboard.up('ArrowUp');

  try {
    await waitFor(() => page.evaluate(() => window.soundsStarted > 0), 10000, 'a sound to start');
  } catch (e) { failures.push(e.message); }
  if (failures.length) failures.push('console:\n' + page.consoleLines.slice(-30).join('\n'));
  await page.close();
  return failures;
}

// The game's work per animation frame over a few seconds of standing still.
async function bench(browser, dir, server) {
  const page = await openGame(browser, dir, server);
  await new Promise(r => setTimeout(r, 1500));
  await page.evaluate(() => { window.frameTimes = []; });
  await new Promise(r => setTimeout(r, 4000));
  const times = await page.evaluate(() => window.frameTimes);
  await page.close();
  times.sort((a, b) => a - b);
  const mean = times.reduce((a, b) => a + b, 0) / Math.max(1, times.length);
  return { frames: times.length, mean, median: times[Math.floor(times.length / 2)] || 0,
           rate: times.length / 4 };
}

async function main() {
  const args = process.argv.slice(2);
  const benchMode = args[0] === '--bench';
  const dirs = benchMode ? args.slice(1) : args;
  if (!dirs.length) {
    console.error('usage: node check-web.js DIR | --bench DIR...');
    process.exit(2);
  }
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    // WebGL without a GPU: Chromium's software renderer.
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
           '--ignore-gpu-blocklist', '--autoplay-policy=user-gesture-required'],
  });
  let code = 0;
  try {
    for (const dir of dirs) {
      const server = await serve(dir);
      try {
        if (benchMode) {
          const r = await bench(browser, dir, server);
          console.log(`${path.basename(dir)}: ${r.mean.toFixed(2)} ms mean, ${r.median.toFixed(2)} ms median ` +
                      `work per frame over ${r.frames} frames (${r.rate.toFixed(1)} frames/s shown)`);
        } else {
          const failures = await check(browser, dir, server);
          for (const f of failures) console.log('FAILED: ' + f);
          if (failures.length) code = 1;
          else console.log('the web game started, picked, walked and sounded');
        }
      } finally {
        server.close();
      }
    }
  } catch (e) {
    console.log('FAILED: ' + e.message);
    code = 1;
  } finally {
    await browser.close();
  }
  process.exit(code);
}

main();
