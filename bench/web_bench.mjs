// The cost of a tick without drawing in the web page (its Measure button: 2000 ticks of a new
// seeded run, in headless Chromium) against velbor-sim builds (--no-draw, the same seeds and
// ticks), and the page's ticks a second at "Very Fast". Medians of REPEATS.
//
// usage: node bench/web_bench.mjs --web build-web/web --node-modules build-web/node/node_modules
//        --sim build/velbor-sim [--sim build-soft/velbor-sim] [--seeds "1 4242 7"] [--repeats 5]
//        [--chromium /usr/bin/chromium]
import { execFileSync } from 'node:child_process';
import { createReadStream, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { extname, join, normalize, resolve } from 'node:path';

const options = { sim: [] };
for (let i = 2; i < process.argv.length; i += 2) {
  const key = process.argv[i].replace(/^--/, '');
  if (key === 'sim') options.sim.push(process.argv[i + 1]);
  else options[key] = process.argv[i + 1];
}
if (!options.web || !options['node-modules'] || options.sim.length === 0) {
  process.stderr.write('usage: web_bench.mjs --web DIR --node-modules DIR --sim VELBOR_SIM...\n');
  process.exit(2);
}
const seeds = (options.seeds ?? '1 4242 7').split(/\s+/).filter(Boolean);
const repeats = Number(options.repeats ?? 5);
const TICKS = 2000;
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const { chromium } = createRequire(join(resolve(options['node-modules']), 'package.json'))(
  'playwright-core');

const root = resolve(options.web);
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.png': 'image/png' };
const server = createServer((request, response) => {
  let file = normalize(join(root, new URL(request.url, 'http://x').pathname));
  if (file.endsWith('/')) file += 'index.html';
  try {
    if (!file.startsWith(root) || !statSync(file).isFile()) throw new Error();
  } catch {
    response.writeHead(404).end();
    return;
  }
  response.writeHead(200, { 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream' });
  createReadStream(file).pipe(response);
});
await new Promise((done) => server.listen(0, '127.0.0.1', done));
const base = `http://127.0.0.1:${server.address().port}`;
const browser = await chromium.launch({
  executablePath: options.chromium || '/usr/bin/chromium',
  chromiumSandbox: process.getuid?.() !== 0,
  args: ['--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--no-first-run', '--disable-quic', '--disable-gpu'],
});

try {
  const page = await browser.newPage();
  const rows = [];
  for (const seed of seeds) {
    await page.goto(`${base}/#seed=${seed}`);
    await page.evaluate(() => window.velborPage.ready);
    const page_us = [];
    for (let r = 0; r < repeats; ++r) {
      page_us.push(await page.evaluate(() => window.velborPage.measure().microsecondsPerTick));
    }
    const row = { seed, page: median(page_us) };
    for (const sim of options.sim) {
      const us = [];
      for (let r = 0; r < repeats; ++r) {
        const out = execFileSync(sim, ['--seed', seed, '--ticks', String(TICKS), '--no-draw'],
          { encoding: 'utf8' });
        us.push(1e6 / Number(/ticks_per_second=([\d.]+)/.exec(out)[1]));
      }
      row[sim] = median(us);
    }
    rows.push(row);
  }
  process.stdout.write(`microseconds a tick without drawing, ${TICKS} ticks, median of ${repeats}\n`);
  process.stdout.write(['seed', 'page', ...options.sim].join('\t') + '\n');
  for (const row of rows) {
    process.stdout.write([row.seed, row.page.toFixed(1),
      ...options.sim.map((s) => `${row[s].toFixed(1)} (page ${(row.page / row[s]).toFixed(2)}x)`)]
      .join('\t') + '\n');
  }

  // "Very Fast": ticks a second by the page's own counter over its last two seconds.
  await page.goto(`${base}/#seed=${seeds[0]}`);
  await page.evaluate(() => window.velborPage.ready);
  await page.check('#speed-4');
  await page.click('#start');
  const rates = [];
  for (let r = 0; r < repeats; ++r) {
    await page.waitForTimeout(2500);
    rates.push(await page.evaluate(() => window.velborPage.rate()));
  }
  process.stdout.write(`ticks a second at Very Fast: ${rates.map((v) => v.toFixed(2)).join(' ')} ` +
    `(median ${median(rates).toFixed(2)})\n`);
} finally {
  await browser.close();
  server.close();
}
