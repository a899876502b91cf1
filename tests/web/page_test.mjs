// The web page in headless Chromium, driven by playwright-core: it loads, its seeded runs have
// velbor-sim's trace hash, picture and CSV, every command works by click and by key, each mouse
// mode acts on a real ant (with the mouse and by touch), a refused setting is shown as refused,
// "Very Fast" never passes 100 ticks a second, and the field scales without blurring. Screenshots go
// to SHOTS.
//
// usage: node page_test.mjs --web DIR --node-modules DIR --sim VELBOR_SIM --shots DIR
//        [--chromium PATH]
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createReadStream, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { inflateSync } from 'node:zlib';

const options = {};
for (let i = 2; i < process.argv.length; i += 2) {
  options[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
}
for (const key of ['web', 'node-modules', 'sim', 'shots']) {
  if (!options[key]) {
    process.stderr.write(`page_test: --${key} is missing\n`);
    process.exit(2);
  }
}
const { chromium } = createRequire(join(resolve(options['node-modules']), 'package.json'))(
  'playwright-core');

const WIDTH = 800;
const HEIGHT = 640;
const work = mkdtempSync(join(tmpdir(), 'velbor-page-'));
mkdirSync(options.shots, { recursive: true });
let server;
let base;
let browser;
const pageErrors = [];

// --- velbor-sim and its files ---------------------------------------------------------------

function fnv1a(bytes) {
  let h = 0xcbf29ce484222325n;
  for (const b of bytes) h = BigInt.asUintN(64, (h ^ BigInt(b)) * 0x100000001b3n);
  return h.toString(16).padStart(16, '0');
}

// PNG of 8-bit RGB or RGBA, not interlaced (what velbor-sim writes), to RGB bytes.
function decodePng(file) {
  const data = readFileSync(file);
  let at = 8;
  let width = 0;
  let height = 0;
  let type = 0;
  const idat = [];
  while (at < data.length) {
    const length = data.readUInt32BE(at);
    const kind = data.toString('latin1', at + 4, at + 8);
    const body = data.subarray(at + 8, at + 8 + length);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.equal(body[8], 8, 'bit depth');
      type = body[9];
      assert.ok(type === 2 || type === 6, `colour type ${type}`);
      assert.equal(body[12], 0, 'interlace');
    } else if (kind === 'IDAT') {
      idat.push(body);
    }
    at += 12 + length;
  }
  const channels = type === 6 ? 4 : 3;
  const raw = inflateSync(Buffer.concat(idat));
  const line = width * channels;
  const out = Buffer.alloc(width * height * 3);
  let prev = Buffer.alloc(line);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (line + 1)];
    const cur = Buffer.from(raw.subarray(y * (line + 1) + 1, (y + 1) * (line + 1)));
    for (let i = 0; i < line; ++i) {
      const a = i >= channels ? cur[i - channels] : 0;
      const b = prev[i];
      const c = i >= channels ? prev[i - channels] : 0;
      let add = 0;
      if (filter === 1) add = a;
      else if (filter === 2) add = b;
      else if (filter === 3) add = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a);
        const pb = Math.abs(p - b);
        const pc = Math.abs(p - c);
        add = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      cur[i] = (cur[i] + add) & 255;
    }
    for (let x = 0; x < width; ++x) {
      for (let k = 0; k < 3; ++k) out[(y * width + x) * 3 + k] = cur[x * channels + k];
    }
    prev = cur;
  }
  return { width, height, rgb: out };
}

let simRuns = 0;
// velbor-sim's run: its trace's hash, its picture and its CSV.
function simRun(seed, ticks, sets = []) {
  const dir = join(work, `sim${++simRuns}`);
  mkdirSync(dir);
  const args = ['--seed', String(seed), '--ticks', String(ticks), '--quiet',
    '--trace', join(dir, 't.txt'), '--png', join(dir, 'f.png'), '--csv', join(dir, 'r.csv')];
  for (const s of sets) args.push('--set', s);
  execFileSync(options.sim, args, { stdio: ['ignore', 'ignore', 'inherit'] });
  const run = {
    hash: fnv1a(readFileSync(join(dir, 't.txt'))),
    picture: decodePng(join(dir, 'f.png')),
    csv: readFileSync(join(dir, 'r.csv'), 'utf8'),
  };
  rmSync(dir, { recursive: true, force: true });
  return run;
}

// --- the page -------------------------------------------------------------------------------

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.png': 'image/png' };

function serve(root) {
  return new Promise((done) => {
    const s = createServer((request, response) => {
      const path = normalize(join(root, decodeURIComponent(new URL(request.url, 'http://x').pathname)));
      const file = path.endsWith(sep) ? join(path, 'index.html') : path;
      let ok = file.startsWith(root);
      try {
        ok = ok && statSync(file).isFile();
      } catch {
        ok = false;
      }
      if (!ok) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, { 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream' });
      createReadStream(file).pipe(response);
    });
    s.listen(0, '127.0.0.1', () => done(s));
  });
}

async function openPage(hash = '', viewport = { width: 1000, height: 1400 }, contextOptions = {}) {
  const context = await browser.newContext({ viewport, acceptDownloads: true, ...contextOptions });
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: base });
  const page = await context.newPage();
  page.on('pageerror', (e) => pageErrors.push(e.message));
  page.on('console', (m) => {
    if (m.type() === 'error') pageErrors.push(m.text());
  });
  await page.goto(base + '/' + hash);
  await page.evaluate(() => window.velborPage.ready);
  return page;
}

const shots = [];
async function shot(page, name, fullPage = true) {
  const path = join(options.shots, name);
  await page.screenshot({ path, fullPage });
  shots.push(path);
}

const ev = (page, f, arg) => page.evaluate(f, arg);
const ticks = (page) => ev(page, () => window.velborPage.ticks());

// The field's pixels as the canvas holds them, red, green and blue.
async function canvasRgb(page) {
  const text = await ev(page, () => {
    const d = document.getElementById('field').getContext('2d').getImageData(0, 0, 800, 640).data;
    let s = '';
    for (let i = 0; i < d.length; i += 0x8000) {
      s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
    }
    return btoa(s);
  });
  const rgba = Buffer.from(text, 'base64');
  const rgb = Buffer.alloc(WIDTH * HEIGHT * 3);
  for (let p = 0; p < WIDTH * HEIGHT; ++p) {
    rgb[p * 3] = rgba[p * 4];
    rgb[p * 3 + 1] = rgba[p * 4 + 1];
    rgb[p * 3 + 2] = rgba[p * 4 + 2];
  }
  return rgb;
}

function firstDifference(rgb, picture) {
  assert.equal(picture.width, WIDTH);
  assert.equal(picture.height, HEIGHT);
  for (let p = 0; p < WIDTH * HEIGHT * 3; ++p) {
    if (rgb[p] !== picture.rgb[p]) return `pixel ${Math.floor(p / 3) % WIDTH},${Math.floor(p / 3 / WIDTH)}`;
  }
  return '';
}

async function setSetting(page, key, value) {
  await page.fill('#setting-' + key, String(value));
  await page.dispatchEvent('#setting-' + key, 'change');
}

async function runTo(page, tick) {
  await page.fill('#goto', String(tick));
  await page.click('#goto-run');
  assert.equal(await ticks(page), tick);
}

async function downloadCsv(page, how) {
  const [download] = await Promise.all([page.waitForEvent('download'), how()]);
  return readFileSync(await download.path(), 'utf8');
}

// A client point over field pixel (x, y).
async function over(page, x, y) {
  const box = await page.locator('#field').boundingBox();
  return [box.x + ((x + 0.5) * box.width) / WIDTH, box.y + ((y + 0.5) * box.height) / HEIGHT];
}

// A living worker away from the field's edges and the worker the window picks at its place: the
// first whose 60-pixel box holds it.
async function pickAnt(page, skip = -1) {
  const ants = await ev(page, () => {
    const list = [];
    for (let i = 0; ; ++i) {
      const a = window.velborPage.ant(i);
      if (a.x === -1 && a.mode === -1) break;
      list.push(a);
    }
    return list;
  });
  for (let i = 0; i < ants.length; ++i) {
    const a = ants[i];
    if (i === skip || a.life === 0 || a.x < 40 || a.x > 760 || a.y < 40 || a.y > 600) continue;
    const picked = ants.findIndex((b) => a.x > b.x - 30 && a.x < b.x + 30 && a.y > b.y - 30 && a.y < b.y + 30);
    if (picked !== skip) return { index: picked, x: a.x, y: a.y };
  }
  throw new Error('no living worker to pick');
}

const ant = (page, i) => ev(page, (j) => window.velborPage.ant(j), i);

before(async () => {
  server = await serve(resolve(options.web));
  base = `http://127.0.0.1:${server.address().port}`;
  // Headless with background networking off, as these machines have no network; the sandbox
  // needs --no-sandbox only as root, where Chromium cannot start with it.
  const root = process.getuid?.() === 0;
  browser = await chromium.launch({
    executablePath: options.chromium || '/usr/bin/chromium',
    headless: true,
    chromiumSandbox: !root,
    args: ['--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--no-first-run', '--disable-quic', '--disable-gpu', '--disable-default-apps'],
  });
});

after(async () => {
  await browser?.close();
  server?.close();
  rmSync(work, { recursive: true, force: true });
  process.stdout.write(`screenshots: ${shots.join(' ')}\n`);
});

test('the page loads black, with the status bar\'s first texts', async () => {
  const page = await openPage();
  assert.match(await page.title(), /Velbor/);
  assert.equal(await page.textContent('#version'), '2.0');
  assert.equal(await page.textContent('#panel-0'), 'Ants :');
  assert.equal(await page.textContent('#panel-1'), 'Woods in Anthill : ');
  const rgb = await canvasRgb(page);
  assert.ok(rgb.every((v) => v === 0), 'black before Start');
  // Before a Start the mouse does nothing and Step is off.
  const [x, y] = await over(page, 400, 300);
  await page.mouse.click(x, y);
  assert.equal(await ev(page, () => window.velborPage.selected()), -1);
  assert.equal(await page.isDisabled('#step'), true);
  await shot(page, '01_loaded.png');
  await page.context().close();
});

// Settings typed into the page, or carried by a link.
const SEEDED = [
  { name: 'seed_1_defaults', seed: '1', ticks: 2000, sets: [], link: false },
  { name: 'seed_4242_full_field_by_link', seed: '4242', ticks: 2000,
    sets: ['num_tolvek=99', 'num_eggs=9', 'roz_velbor=99'], link: true },
];
for (const c of SEEDED) {
  test(`seeded run ${c.name}: velbor-sim's trace hash, picture and CSV`, async () => {
    const linkHash = '#seed=' + c.seed + c.sets.map((s) => '&' + s).join('');
    const page = await openPage(c.link ? linkHash : '');
    if (!c.link) {
      await page.fill('#seed', c.seed);
      for (const s of c.sets) await setSetting(page, ...s.split('='));
    }
    await page.click('#start');
    await runTo(page, c.ticks);
    const sim = simRun(c.seed, c.ticks, c.sets);
    assert.equal(await ev(page, () => window.velborPage.hash()), sim.hash);
    assert.equal(await page.textContent('#hash'), sim.hash);
    assert.equal(firstDifference(await canvasRgb(page), sim.picture), '');
    assert.equal(await downloadCsv(page, () => page.click('#csv')), sim.csv);
    // The link carries this seed and these settings.
    const link = new URL(await page.getAttribute('#share', 'href'));
    const params = new URLSearchParams(link.hash.slice(1));
    assert.equal(params.get('seed'), c.seed);
    for (const s of c.sets) assert.equal(params.get(s.split('=')[0]), s.split('=')[1]);
    await shot(page, `02_${c.name}_tick_${c.ticks}.png`);
    await page.context().close();
  });
}

test('"Very Fast" by the timer: no more than 100 ticks a second, every tick drawn, velbor-sim\'s run', async () => {
  const page = await openPage('#seed=7');
  await page.check('#speed-4');
  assert.equal(await ev(page, () => window.velborPage.interval()), 10);
  await page.click('#start');
  // The page's own counter over two seconds: never above 100, since no tick comes sooner than
  // the interval. How close to 100 it gets is the machine's to give: bench/web_bench.mjs measures
  // it, a test does not.
  await page.waitForTimeout(2100);
  const rate = await ev(page, () => window.velborPage.rate());
  await page.click('#pause');
  const done = await ticks(page);
  process.stdout.write(`ticks a second at Very Fast: ${rate.toFixed(2)} (${done} ticks)\n`);
  assert.ok(rate <= 100.05, `ticks a second ${rate}`);
  assert.ok(done > 0, 'no tick at Very Fast');
  const sim = simRun('7', done);
  assert.equal(await ev(page, () => window.velborPage.hash()), sim.hash);
  assert.equal(firstDifference(await canvasRgb(page), sim.picture), '');
  await shot(page, '03_very_fast.png');
  await page.context().close();
});

test('every command by click: start, pause, resume, step, speeds, view, mouse, seed, link, measure', async () => {
  const page = await openPage('#seed=11');
  const running = () => ev(page, () => window.velborPage.running());
  await page.click('#start');
  assert.equal(await running(), true);
  await page.click('#pause');
  assert.equal(await running(), false);
  assert.equal(await page.textContent('#pause'), 'Resume');
  const paused = await ticks(page);
  await page.waitForTimeout(300);
  assert.equal(await ticks(page), paused, 'no ticks while paused');
  await page.click('#pause');
  assert.equal(await running(), true);
  await page.waitForTimeout(300);
  assert.ok((await ticks(page)) > paused, 'ticks again once resumed');
  await page.click('#step');
  assert.equal(await running(), false);
  const stepped = await ticks(page);
  await page.click('#step');
  assert.equal(await ticks(page), stepped + 1);
  for (const [i, ms] of [[0, 100], [1, 80], [2, 50], [3, 30], [4, 10]]) {
    await page.check('#speed-' + i);
    assert.equal(await ev(page, () => window.velborPage.interval()), ms);
  }
  // Wood Scanning changes the picture, not the run.
  await page.click('#start');
  await runTo(page, 300);
  const withLines = await canvasRgb(page);
  const hash = await ev(page, () => window.velborPage.hash());
  await page.uncheck('#scanning');
  await page.click('#start');
  await runTo(page, 300);
  assert.equal(await ev(page, () => window.velborPage.hash()), hash);
  assert.notEqual(Buffer.compare(withLines, await canvasRgb(page)), 0, 'no scanning lines');
  assert.equal(firstDifference(withLines, simRun('11', 300).picture), '');
  await shot(page, '04_no_scanning_lines.png');
  await page.check('#scanning');
  await page.uncheck('#status-bar');
  assert.equal(await page.isHidden('#status-bar-panels'), true);
  await page.check('#status-bar');
  assert.equal(await page.isVisible('#status-bar-panels'), true);
  assert.match(await page.textContent('#panel-0'), /^Ants : \d+$/);
  for (const mode of ['0', '1', '2']) {
    await page.check(`input[name="mouse"][value="${mode}"]`);
    assert.equal(await page.isChecked(`input[name="mouse"][value="${mode}"]`), true);
  }
  await page.click('#new-seed');
  assert.match(await page.inputValue('#seed'), /^\d+$/);
  assert.notEqual(await page.inputValue('#seed'), '11');
  await page.click('#copy-link');
  await page.waitForFunction(() => document.getElementById('share-note').textContent !== '');
  assert.equal(await ev(page, () => navigator.clipboard.readText()),
    await page.getAttribute('#share', 'href'));
  await page.click('#measure');
  assert.match(await page.textContent('#measured'), /^2000 ticks without drawing: \d+ ms, [\d.]+ µs a tick/);
  process.stdout.write(`a tick without drawing in the page: ${await page.textContent('#measured')}\n`);
  await page.context().close();
});

test('every command by key', async () => {
  const page = await openPage('#seed=12');
  const running = () => ev(page, () => window.velborPage.running());
  await page.keyboard.press('s');
  assert.equal(await running(), true);
  await page.keyboard.press('p');
  assert.equal(await running(), false);
  await page.keyboard.press(' ');
  assert.equal(await running(), true);
  await page.keyboard.press('n');
  assert.equal(await running(), false);
  const t = await ticks(page);
  await page.keyboard.press('n');
  assert.equal(await ticks(page), t + 1);
  for (const [key, ms] of [['1', 100], ['2', 80], ['3', 50], ['4', 30], ['5', 10]]) {
    await page.keyboard.press(key);
    assert.equal(await ev(page, () => window.velborPage.interval()), ms);
  }
  await page.keyboard.press('w');
  assert.equal(await page.isChecked('#scanning'), false);
  await page.keyboard.press('w');
  assert.equal(await page.isChecked('#scanning'), true);
  await page.keyboard.press('b');
  assert.equal(await page.isHidden('#status-bar-panels'), true);
  await page.keyboard.press('b');
  assert.equal(await page.isVisible('#status-bar-panels'), true);
  for (const [key, mode] of [['t', '0'], ['m', '2'], ['c', '1']]) {
    await page.keyboard.press(key);
    assert.equal(await page.isChecked(`input[name="mouse"][value="${mode}"]`), true);
  }
  await page.keyboard.press('r');
  assert.notEqual(await page.inputValue('#seed'), '12');
  await page.keyboard.press('e');
  assert.equal(await ev(page, () => document.activeElement.id), 'seed');
  await page.keyboard.press('Escape');
  await page.keyboard.press('g');
  assert.equal(await ev(page, () => document.activeElement.id), 'goto');
  await page.keyboard.type('40');
  await page.keyboard.press('Enter');
  assert.equal(await ticks(page), 40);
  await page.keyboard.press('Escape');
  await page.keyboard.press('l');
  await page.waitForFunction(() => document.getElementById('share-note').textContent !== '');
  const csv = await downloadCsv(page, () => page.keyboard.press('d'));
  assert.equal(csv.split('\n').length, 1 + 41 + 1, 'a row a tick from tick 0');
  await page.context().close();
});

test('each mouse mode on a real worker, with the mouse', async () => {
  const page = await openPage('#seed=1');
  await page.click('#start');
  await runTo(page, 100);
  // Stop Ant: stopped and still, then free again.
  await page.check('input[name="mouse"][value="0"]');
  let a = await pickAnt(page);
  await page.mouse.click(...(await over(page, a.x, a.y)));
  assert.equal((await ant(page, a.index)).mode, 1, 'stopped');
  const still = await ant(page, a.index);
  await page.click('#step');
  assert.deepEqual(await ant(page, a.index), still);
  await shot(page, '05_stop_ant.png');
  await page.mouse.click(...(await over(page, still.x, still.y)));
  assert.equal((await ant(page, a.index)).mode, 0, 'free again');
  // Control Ant: held, then sent with the right button; it walks to the point.
  await page.check('input[name="mouse"][value="1"]');
  a = await pickAnt(page);
  await page.mouse.click(...(await over(page, a.x, a.y)));
  assert.equal((await ant(page, a.index)).mode, 2, 'held');
  assert.equal(await ev(page, () => window.velborPage.selected()), a.index);
  const target = [a.x < 400 ? 600 : 200, a.y < 320 ? 500 : 150];
  await page.mouse.click(...(await over(page, ...target)), { button: 'right' });
  assert.equal((await ant(page, a.index)).mode, 3, 'sent');
  const far = (p) => Math.hypot(p.x - target[0], p.y - target[1]);
  const before = far(await ant(page, a.index));
  for (let i = 0; i < 20; ++i) await page.click('#step');
  assert.ok(far(await ant(page, a.index)) < before - 40, 'walks to the point');
  await shot(page, '06_control_ant.png');
  // Monitor Ant: watched, with its overlay drawn through the page's text.
  await page.check('input[name="mouse"][value="2"]');
  const b = await pickAnt(page, a.index);
  await page.mouse.click(...(await over(page, b.x, b.y)));
  assert.equal((await ant(page, b.index)).mode, 5, 'monitored');
  assert.equal(await ev(page, () => window.velborPage.selected()), b.index);
  const plain = await canvasRgb(page);
  await page.click('#step');
  assert.notEqual(Buffer.compare(plain, await canvasRgb(page)), 0);
  await shot(page, '07_monitor_ant.png');
  // A click on no worker selects none.
  await page.check('input[name="mouse"][value="1"]');
  await page.mouse.click(...(await over(page, 2, 2)));
  assert.equal(await ev(page, () => window.velborPage.selected()), -1);
  await page.context().close();
});

test('on a touch screen: a tap takes a worker, a long press sends it; narrow and crisp', async () => {
  const page = await openPage('#seed=4242', { width: 420, height: 900 }, { hasTouch: true });
  await page.click('#start');
  await runTo(page, 100);
  const a = await pickAnt(page);
  const [x, y] = await over(page, a.x, a.y);
  await page.touchscreen.tap(x, y);
  assert.equal((await ant(page, a.index)).mode, 2, 'held by a tap');
  const [tx, ty] = await over(page, 400, 320);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: tx, y: ty }] });
  await page.waitForTimeout(800);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  assert.equal((await ant(page, a.index)).mode, 3, 'sent by a long press');
  const box = await page.locator('#field').boundingBox();
  assert.ok(box.width < 420 && Math.abs(box.width / box.height - 1.25) < 0.01);
  await shot(page, '08_touch_narrow.png');
  await page.context().close();
});

test('a refused setting value is shown as refused and not used', async () => {
  const page = await openPage('#seed=3&num_eggs=0&num_vet_v_velbor=many');
  assert.equal(await page.getAttribute('#setting-num_eggs', 'aria-invalid'), 'true');
  assert.match(await page.textContent('#setting-message-num_eggs'), /^refused: 0 is not a whole number from 1 to 9/);
  await setSetting(page, 'num_tolvek', 5);
  assert.equal(await page.getAttribute('#setting-num_tolvek', 'aria-invalid'), 'true');
  assert.equal(await page.evaluate(() => document.getElementById('setting-num_tolvek').classList.contains('refused')), true);
  assert.match(await page.textContent('#setting-message-num_tolvek'), /^refused: 5 is not a whole number from 10 to 99; 30 stays$/);
  assert.equal(new URLSearchParams(new URL(await page.getAttribute('#share', 'href')).hash.slice(1)).get('num_tolvek'), '30');
  assert.equal(await page.getAttribute('#setting-num_vet_v_velbor', 'aria-invalid'), 'true');
  assert.match(await page.textContent('#setting-message-num_vet_v_velbor'), /^refused: many is not a whole number/);
  await setSetting(page, 'num_vetvicek', '12.5');
  assert.equal(await page.getAttribute('#setting-num_vetvicek', 'aria-invalid'), 'true');
  await shot(page, '09_refused_setting.png');
  await page.click('#start');
  await runTo(page, 1);
  assert.equal(await ev(page, () => window.velborPage.figure(1)), 30, 'the old value is used');
  // A value let through clears the mark.
  await setSetting(page, 'num_tolvek', 15);
  assert.equal(await page.getAttribute('#setting-num_tolvek', 'aria-invalid'), 'false');
  await page.click('#start');
  await runTo(page, 1);
  assert.equal(await ev(page, () => window.velborPage.figure(1)), 15);
  await page.context().close();
});

test('scaled to twice the size, every field pixel is a block of two by two', async () => {
  const page = await openPage('#seed=5', { width: 1616, height: 1400 });
  await page.click('#start');
  await runTo(page, 50);
  assert.equal(await ev(page, () => getComputedStyle(document.getElementById('field')).imageRendering), 'pixelated');
  const box = await page.locator('#field').boundingBox();
  assert.equal(Math.round(box.width), 1600);
  const png = await page.screenshot({ clip: box });
  const dir = mkdtempSync(join(work, 'scaled-'));
  const file = join(dir, 'field.png');
  const { writeFileSync } = await import('node:fs');
  writeFileSync(file, png);
  const scaled = decodePng(file);
  const field = await canvasRgb(page);
  let differ = 0;
  for (let y = 0; y < scaled.height; ++y) {
    for (let x = 0; x < scaled.width; ++x) {
      const s = (y * scaled.width + x) * 3;
      const f = ((y >> 1) * WIDTH + (x >> 1)) * 3;
      if (scaled.rgb[s] !== field[f] || scaled.rgb[s + 1] !== field[f + 1] || scaled.rgb[s + 2] !== field[f + 2]) ++differ;
    }
  }
  assert.equal(differ, 0, 'pixels blurred or moved');
  await shot(page, '10_scaled_2x.png', false);
  await page.context().close();
});

test('no errors in any page', () => {
  assert.deepEqual(pageErrors, []);
});
