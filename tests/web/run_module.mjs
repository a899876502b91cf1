// The page's module under Node: velbor-sim's seeded run, printing the FNV-1a hash of its trace as
// the page computes it. tests/web_module.cpp compares both with velbor-sim's.
//
// usage: node --no-experimental-fetch run_module.mjs MODULE_JS SEED TICKS [KEY=VALUE]...
//        [--ppm PATH] [--draw-every-tick]
// --ppm writes the field at the last tick as a binary PPM (only the last tick is drawn, unless
// --draw-every-tick, as the page does).
import { createRequire } from 'node:module';
import { closeSync, openSync, renameSync, rmSync, writeSync } from 'node:fs';

const refuse = (message) => {
    process.stderr.write(`run_module: ${message}\n`);
    process.exit(2);
};
const args = process.argv.slice(2);
if (args.length < 3 || !/^\d+$/.test(args[2])) {
    refuse('usage: run_module.mjs MODULE_JS SEED TICKS [KEY=VALUE]... [--ppm PATH] [--draw-every-tick]');
}
const [modulePath, seed, ticksText] = args;
const ticks = Number(ticksText);
let ppm = '';
let everyTick = false;
const sets = [];
for (let i = 3; i < args.length; ++i) {
    if (args[i] === '--ppm' && i + 1 < args.length) ppm = args[++i];
    else if (args[i] === '--draw-every-tick') everyTick = true;
    else sets.push(args[i]);
}

const require = createRequire(import.meta.url);
const velbor = await require(modulePath)();
const call = (name, ret, types, ...values) => velbor.ccall(name, ret, types, values);
if (call('vb_init', 'number', []) !== 0) {
    process.stderr.write(`run_module: ${call('vb_error', 'string', [])}\n`);
    process.exit(1);
}
for (const s of sets) {
    if (call('vb_set_text', 'number', ['string'], s) !== 0) refuse(call('vb_error', 'string', []));
}
if (call('vb_start', 'number', ['string', 'number'], seed, 1) !== 0) {
    refuse(call('vb_error', 'string', []));
}
if (everyTick) {
    for (let t = 0; t < ticks; ++t) call('vb_tick', 'number', ['number', 'number'], 1, 1);
} else if (ticks > 0) {
    call('vb_tick', 'number', ['number', 'number'], ticks, ppm ? 1 : 0);
}

if (ppm) {
    const width = call('vb_width', 'number', []);
    const height = call('vb_height', 'number', []);
    const rgba = velbor.HEAPU8.subarray(call('vb_rgba', 'number', []));
    const header = Buffer.from(`P6\n${width} ${height}\n255\n`);
    const body = Buffer.alloc(width * height * 3);
    for (let p = 0; p < width * height; ++p) {
        body[p * 3] = rgba[p * 4];
        body[p * 3 + 1] = rgba[p * 4 + 1];
        body[p * 3 + 2] = rgba[p * 4 + 2];
    }
    // Written beside the path and renamed onto it only once complete.
    const part = `${ppm}.part`;
    try {
        const fd = openSync(part, 'w');
        try {
            writeSync(fd, header);
            writeSync(fd, body);
        } finally {
            closeSync(fd);
        }
        renameSync(part, ppm);
    } catch (e) {
        rmSync(part, { force: true });
        process.stderr.write(`run_module: cannot write ${ppm}: ${e.message}\n`);
        process.exit(1);
    }
}
process.stdout.write(`${call('vb_trace_hash', 'string', [])}\n`);
