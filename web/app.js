// The page: the window's commands over the core built to WebAssembly (velbor.js), plus what a
// browser user expects (pause, step, a seed, a chart, a link, the CSV). The core draws every
// picture; this script keeps time by the frame timer's rule and puts the picture on the canvas.
'use strict';

(() => {
  const $ = (id) => document.getElementById(id);
  const WIDTH = 800;
  const HEIGHT = 640;
  // The Speed dialog's items and the timer intervals they stand for (milliseconds).
  const SPEEDS = [['Very Slow', 100], ['Slow', 80], ['Normal', 50], ['Fast', 30], ['Very Fast', 10]];
  // velbor-sim --csv's columns; vb_figure(k) gives column k + 1.
  const CSV_HEADER = 'tick,living_ants,ants_in_array,hill_woods,hill_size,woods_carried,' +
    'woods_lying,eggs_lying,eggs_carried';
  const FIGURES = 8;
  const CHARTED = [[0, 'rgb(200, 40, 40)'], [2, 'rgb(30, 110, 30)'], [5, 'rgb(40, 80, 200)']];
  const PANELS = ['Ants : ', 'Woods in AntHill : ', 'Carried Woods : ', 'Single Woods : '];
  const PANEL_FIGURES = [0, 2, 4, 5];
  const MAX_SEED = (1n << 64n) - 1n;
  const LONG_PRESS_MS = 500;

  let core = null;
  let api = null;
  let started = false;
  let running = false;
  let interval = 50;
  let lastTickStart = 0;
  let timer = 0;
  let image = null;
  // The run's figures, FIGURES + 1 numbers a tick from tick 0.
  let history = new Int32Array(1024 * (FIGURES + 1));
  let rows = 0;
  let chartDirty = false;
  let runSeed = '';
  // When the last ticks began, for the ticks-a-second counter.
  const tickTimes = [];
  const settings = [];

  // The text hook: the core's text (the monitor overlay) drawn on a canvas, black on a box of
  // the background colour, and put back into the core's buffer.
  const textCanvas = document.createElement('canvas');
  const textContext = textCanvas.getContext('2d', { willReadFrequently: true });
  const FONT = '11px sans-serif';
  function drawText(pixels, width, height, stride, x, y, text, background, rect) {
    textContext.font = FONT;
    const m = textContext.measureText(text);
    const ascent = Math.ceil(m.fontBoundingBoxAscent ?? 9);
    const descent = Math.ceil(m.fontBoundingBoxDescent ?? 3);
    const boxWidth = Math.ceil(m.width);
    // Glyphs may reach a little beyond their advance and the line.
    const x0 = Math.max(0, x - 2);
    const y0 = Math.max(0, y - 2);
    const x1 = Math.min(width, x + boxWidth + 2);
    const y1 = Math.min(height, y + ascent + descent + 2);
    if (x1 <= x0 || y1 <= y0) return 0;
    const w = x1 - x0;
    const h = y1 - y0;
    if (textCanvas.width < w || textCanvas.height < h) {
      textCanvas.width = Math.max(w, textCanvas.width);
      textCanvas.height = Math.max(h, textCanvas.height);
    }
    const heap = core.HEAPU32;
    const base = pixels >> 2;
    const area = textContext.createImageData(w, h);
    const bytes = area.data;
    for (let row = 0; row < h; ++row) {
      for (let col = 0; col < w; ++col) {
        const p = heap[base + (y0 + row) * stride + x0 + col];
        const i = (row * w + col) * 4;
        bytes[i] = (p >>> 16) & 255;
        bytes[i + 1] = (p >>> 8) & 255;
        bytes[i + 2] = p & 255;
        bytes[i + 3] = 255;
      }
    }
    textContext.putImageData(area, 0, 0);
    textContext.fillStyle = '#' + (background & 0xffffff).toString(16).padStart(6, '0');
    textContext.fillRect(x - x0, y - y0, boxWidth, ascent + descent);
    textContext.fillStyle = '#000';
    textContext.textBaseline = 'alphabetic';
    textContext.fillText(text, x - x0, y - y0 + ascent);
    const drawn = textContext.getImageData(0, 0, w, h).data;
    for (let row = 0; row < h; ++row) {
      for (let col = 0; col < w; ++col) {
        const i = (row * w + col) * 4;
        heap[base + (y0 + row) * stride + x0 + col] =
          (0xff000000 | (drawn[i] << 16) | (drawn[i + 1] << 8) | drawn[i + 2]) >>> 0;
      }
    }
    const r = rect >> 2;
    core.HEAP32[r] = x0;
    core.HEAP32[r + 1] = y0;
    core.HEAP32[r + 2] = w;
    core.HEAP32[r + 3] = h;
    return 1;
  }

  // --- the run -------------------------------------------------------------------------------

  function figure(k) {
    return api.figure(k);
  }

  function record() {
    const width = FIGURES + 1;
    if ((rows + 1) * width > history.length) {
      const grown = new Int32Array(history.length * 2);
      grown.set(history);
      history = grown;
    }
    const at = rows * width;
    history[at] = api.ticks();
    for (let k = 0; k < FIGURES; ++k) history[at + 1 + k] = figure(k);
    ++rows;
    chartDirty = true;
  }

  function showFrame() {
    const pointer = api.rgba();
    if (!image || image.data.buffer !== core.HEAPU8.buffer || image.pointer !== pointer) {
      image = new ImageData(new Uint8ClampedArray(core.HEAPU8.buffer, pointer, WIDTH * HEIGHT * 4),
        WIDTH, HEIGHT);
      image.pointer = pointer;
      fieldContext.putImageData(image, 0, 0);
      return;
    }
    const box = api.changedBox() >> 2;
    const [x, y, w, h] = core.HEAP32.subarray(box, box + 4);
    if (w > 0 && h > 0) fieldContext.putImageData(image, 0, 0, x, y, w, h);
  }

  // The status bar, as every tick writes it (until the first tick it keeps its first texts).
  function showPanels() {
    for (let i = 0; i < PANELS.length; ++i) {
      $('panel-' + i).textContent = PANELS[i] + figure(PANEL_FIGURES[i]);
    }
  }

  function showStatus() {
    $('tick').textContent = String(api.ticks());
    $('hash').textContent = api.traceHash() || 'none';
  }

  // One tick of the window's timer: the core's tick (drawn), the picture, the status bar.
  function tick() {
    api.tick(1, 1);
    showFrame();
    showPanels();
    showStatus();
    record();
  }

  function start() {
    let seed = $('seed').value.trim();
    if (seed === '') {
      seed = randomSeed();
      $('seed').value = seed;
    }
    if (!seedRefusal(seed) && api.start(seed, 1) === 0) {
      started = true;
      runSeed = seed;
      rows = 0;
      image = null;
      record();
      showStatus();
      setRunning(true);
      $('step').disabled = false;
      $('pause').disabled = false;
      $('csv').disabled = false;
      updateLink();
    }
  }

  function seedRefusal(seed) {
    let message = '';
    if (!/^\d+$/.test(seed) || BigInt(seed) > MAX_SEED) {
      message = 'refused: a seed is a whole number from 0 to ' + MAX_SEED;
    }
    $('seed').classList.toggle('refused', message !== '');
    $('seed').setAttribute('aria-invalid', message !== '' ? 'true' : 'false');
    $('seed-note').textContent = message;
    $('seed-note').classList.toggle('refused', message !== '');
    return message;
  }

  function randomSeed() {
    const words = new Uint32Array(2);
    crypto.getRandomValues(words);
    return ((BigInt(words[0]) << 32n) | BigInt(words[1])).toString();
  }

  // --- time: a tick begins once at least the interval has passed since the last one began ----

  const channel = new MessageChannel();
  channel.port1.onmessage = due;
  function due() {
    timer = 0;
    if (!running) return;
    const now = performance.now();
    if (now - lastTickStart >= interval) {
      lastTickStart = now;
      tickTimes.push(now);
      if (tickTimes.length > 4096) tickTimes.splice(0, 2048);
      tick();
    }
    schedule();
  }

  function schedule() {
    if (!running || timer || document.hidden) return;
    const wait = lastTickStart + interval - performance.now();
    // A timeout comes a millisecond or more late: it wakes early, and the last stretch is
    // waited out through messages, which come at once.
    if (wait > 6) {
      timer = setTimeout(due, wait - 5);
    } else {
      timer = -1;
      channel.port2.postMessage(0);
    }
  }

  function setRunning(on) {
    running = on && started;
    $('pause').textContent = running ? 'Pause' : 'Resume';
    if (running) {
      // As switching the timer on: the measurement starts anew.
      lastTickStart = performance.now();
      tickTimes.length = 0;
      schedule();
    } else if (timer > 0) {
      clearTimeout(timer);
      timer = 0;
    }
  }

  // The ticks a second over the last two seconds.
  function rate() {
    const now = performance.now();
    let first = tickTimes.length;
    while (first > 0 && now - tickTimes[first - 1] < 2000) --first;
    const n = tickTimes.length - first;
    if (n < 2) return 0;
    return ((n - 1) * 1000) / (tickTimes[tickTimes.length - 1] - tickTimes[first]);
  }

  function step() {
    if (!started) return;
    setRunning(false);
    tick();
  }

  function runTo() {
    const text = $('goto').value.trim();
    const target = /^\d+$/.test(text) ? Number(text) : NaN;
    const refused = !started || !Number.isSafeInteger(target) || target <= api.ticks();
    $('goto').classList.toggle('refused', refused);
    if (refused) return;
    setRunning(false);
    // As velbor-sim --png: only the last tick is drawn; the figures of every tick are kept.
    while (api.ticks() < target - 1) {
      api.tick(1, 0);
      record();
    }
    tick();
  }

  // A new run of this seed and these settings, 2000 ticks without drawing or trace, timed.
  function measure() {
    let seed = $('seed').value.trim() || randomSeed();
    $('seed').value = seed;
    if (seedRefusal(seed)) return null;
    setRunning(false);
    api.start(seed, 0);
    started = true;
    runSeed = seed;
    rows = 0;
    record();
    const ticks = 2000;
    const begin = performance.now();
    for (let t = 0; t < ticks; ++t) api.tick(1, 0);
    const ms = performance.now() - begin;
    // Its figures were not kept: no CSV of it; nothing was drawn.
    rows = 0;
    record();
    showPanels();
    showStatus();
    $('csv').disabled = true;
    const perTick = (ms * 1000) / ticks;
    $('measured').textContent = `${ticks} ticks without drawing: ${ms.toFixed(0)} ms, ` +
      `${perTick.toFixed(1)} µs a tick (step or resume to see the field)`;
    $('step').disabled = false;
    $('pause').disabled = false;
    return { ticks, ms, microsecondsPerTick: perTick };
  }

  // --- mouse and touch -------------------------------------------------------------------------

  function mouseMode() {
    return Number(document.querySelector('input[name="mouse"]:checked').value);
  }

  function fieldPoint(event) {
    const r = field.getBoundingClientRect();
    return [Math.floor(((event.clientX - r.left) * WIDTH) / r.width),
      Math.floor(((event.clientY - r.top) * HEIGHT) / r.height)];
  }

  function mouseCommand(button, point) {
    if (!started) return;
    api.mouse(button, mouseMode(), point[0], point[1]);
  }

  let press = null;
  function pointerDown(event) {
    if (event.pointerType === 'touch') {
      const point = fieldPoint(event);
      press = { id: event.pointerId, x: event.clientX, y: event.clientY, point,
        timer: setTimeout(() => {
          press = null;
          mouseCommand(2, point);
        }, LONG_PRESS_MS) };
      return;
    }
    if (event.button === 0 || event.button === 2) mouseCommand(event.button, fieldPoint(event));
  }

  function pointerUp(event) {
    if (!press || press.id !== event.pointerId) return;
    clearTimeout(press.timer);
    const point = press.point;
    press = null;
    mouseCommand(0, point);
  }

  function pointerMove(event) {
    // A finger that moves scrolls the page: no command.
    if (press && press.id === event.pointerId &&
      Math.hypot(event.clientX - press.x, event.clientY - press.y) > 10) {
      clearTimeout(press.timer);
      press = null;
    }
  }

  // --- settings, link and CSV ----------------------------------------------------------------

  function buildSettings() {
    const count = api.settingCount();
    for (let i = 0; i < count; ++i) {
      settings.push({
        index: i, key: api.settingText(i, 0), label: api.settingText(i, 1),
        min: api.settingNumber(i, 0), max: api.settingNumber(i, 1), step: api.settingNumber(i, 2),
        row: api.settingNumber(i, 4),
      });
    }
    const rowsBox = $('setting-rows');
    for (const s of [...settings].sort((a, b) => a.row - b.row)) {
      const row = document.createElement('div');
      row.className = 'setting';
      const label = document.createElement('label');
      label.htmlFor = 'setting-' + s.key;
      label.textContent = s.label;
      const input = document.createElement('input');
      input.type = 'number';
      input.id = 'setting-' + s.key;
      input.min = s.min;
      input.max = s.max;
      input.step = s.step;
      input.value = api.settingNumber(s.index, 5);
      input.dataset.key = s.key;
      const message = document.createElement('span');
      message.className = 'message note';
      message.id = 'setting-message-' + s.key;
      message.setAttribute('aria-live', 'polite');
      message.textContent = rangeText(s);
      input.setAttribute('aria-describedby', message.id);
      input.addEventListener('change', () => applySetting(s, input.value));
      row.append(label, input, message);
      rowsBox.append(row);
      s.input = input;
      s.message = message;
    }
  }

  // The dialog's range, and a value set that lies outside it (a default may: the hill's size).
  function rangeText(s) {
    const value = api.settingNumber(s.index, 5);
    const outside = value < s.min || value > s.max;
    return `${s.min} to ${s.max}` + (outside ? `; ${value} is set, outside the dialog's range` : '');
  }

  // A value the Settings dialog would not let through is refused and shown so; the setting
  // keeps its value.
  function applySetting(s, text) {
    const value = /^[+-]?\d+$/.test(text.trim()) ? Number(text.trim()) : NaN;
    const ok = Number.isSafeInteger(value) && value >= s.min && value <= s.max;
    s.input.value = text;
    s.input.classList.toggle('refused', !ok);
    s.input.setAttribute('aria-invalid', ok ? 'false' : 'true');
    s.message.classList.toggle('refused', !ok);
    if (ok) {
      api.setSetting(s.index, value);
      s.message.textContent = rangeText(s);
    } else {
      s.message.textContent = `refused: ${text.trim() === '' ? 'no value' : text.trim()} is not ` +
        `a whole number from ${s.min} to ${s.max}; ${api.settingNumber(s.index, 5)} stays`;
    }
    updateLink();
    return ok;
  }

  function linkText() {
    const parts = [];
    const seed = $('seed').value.trim();
    if (seed !== '') parts.push('seed=' + encodeURIComponent(seed));
    for (const s of settings) parts.push(s.key + '=' + api.settingNumber(s.index, 5));
    return location.href.split('#')[0] + '#' + parts.join('&');
  }

  function updateLink() {
    $('share').href = linkText();
  }

  function readLink() {
    const params = new URLSearchParams(location.hash.slice(1));
    if (params.has('seed')) {
      $('seed').value = params.get('seed');
      seedRefusal(params.get('seed'));
    }
    for (const s of settings) if (params.has(s.key)) applySetting(s, params.get(s.key));
    updateLink();
  }

  async function copyLink() {
    updateLink();
    try {
      await navigator.clipboard.writeText($('share').href);
      $('share-note').textContent = 'link copied';
    } catch {
      $('share-note').textContent = 'copy the link from the address it points to';
    }
  }

  function csvText() {
    const width = FIGURES + 1;
    const lines = [CSV_HEADER];
    for (let r = 0; r < rows; ++r) {
      lines.push(Array.from(history.subarray(r * width, (r + 1) * width)).join(','));
    }
    return lines.join('\n') + '\n';
  }

  function downloadCsv() {
    if (!started) return;
    const url = URL.createObjectURL(new Blob([csvText()], { type: 'text/csv' }));
    const a = document.createElement('a');
    a.href = url;
    a.download = `velbor-seed-${runSeed}.csv`;
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
  }

  // --- the chart -----------------------------------------------------------------------------

  function drawChart() {
    const c = $('chart');
    const g = c.getContext('2d');
    const W = c.width;
    const H = c.height;
    const left = 44;
    const bottom = H - 20;
    const top = 8;
    g.fillStyle = '#fff';
    g.fillRect(0, 0, W, H);
    if (rows === 0) return;
    const width = FIGURES + 1;
    const lastTick = Math.max(1, history[(rows - 1) * width]);
    let most = 1;
    for (let r = 0; r < rows; ++r) {
      for (const [k] of CHARTED) most = Math.max(most, history[r * width + 1 + k]);
    }
    const x = (t) => left + ((W - left - 8) * t) / lastTick;
    const y = (v) => bottom - ((bottom - top) * v) / most;
    g.strokeStyle = '#888';
    g.lineWidth = 1;
    g.beginPath();
    g.moveTo(left, top);
    g.lineTo(left, bottom);
    g.lineTo(W - 8, bottom);
    g.stroke();
    g.fillStyle = '#333';
    g.font = '11px sans-serif';
    g.textAlign = 'right';
    g.fillText(String(most), left - 4, top + 8);
    g.fillText('0', left - 4, bottom);
    g.textAlign = 'center';
    g.fillText('tick ' + lastTick, W - 40, H - 5);
    g.fillText('0', left, H - 5);
    // At most a point a pixel column: the last row of each column.
    const stride = Math.max(1, Math.floor(rows / (W - left)));
    for (const [k, colour] of CHARTED) {
      g.strokeStyle = colour;
      g.lineWidth = 1.5;
      g.beginPath();
      for (let r = 0; r < rows; r += stride) {
        const at = r * width;
        if (r === 0) g.moveTo(x(history[at]), y(history[at + 1 + k]));
        else g.lineTo(x(history[at]), y(history[at + 1 + k]));
      }
      const at = (rows - 1) * width;
      g.lineTo(x(history[at]), y(history[at + 1 + k]));
      g.stroke();
    }
  }

  function chartLoop() {
    if (chartDirty) {
      chartDirty = false;
      drawChart();
    }
    $('rate').textContent = rate().toFixed(1);
    setTimeout(() => requestAnimationFrame(chartLoop), 100);
  }

  // --- commands and keys ---------------------------------------------------------------------

  // A new interval counts from the next tick, as the Speed dialog's Ok.
  function setSpeed(i) {
    interval = SPEEDS[i][1];
    $('speed-' + i).checked = true;
    if (timer > 0) {
      clearTimeout(timer);
      timer = 0;
    }
    schedule();
  }

  function setMouseMode(mode) {
    document.querySelector(`input[name="mouse"][value="${mode}"]`).checked = true;
  }

  function toggleScanning(on = !$('scanning').checked) {
    $('scanning').checked = on;
    api.setScanning(on ? 1 : 0);
  }

  function toggleStatusBar(on = !$('status-bar').checked) {
    $('status-bar').checked = on;
    $('status-bar-panels').hidden = !on;
  }

  const KEYS = {
    s: start, p: () => setRunning(!running), ' ': () => setRunning(!running), n: step,
    1: () => setSpeed(0), 2: () => setSpeed(1), 3: () => setSpeed(2), 4: () => setSpeed(3),
    5: () => setSpeed(4), w: () => toggleScanning(), b: () => toggleStatusBar(),
    t: () => setMouseMode(0), c: () => setMouseMode(1), m: () => setMouseMode(2),
    e: () => $('seed').focus(), r: () => { $('seed').value = randomSeed(); seedRefusal($('seed').value); updateLink(); },
    g: () => $('goto').focus(), l: copyLink, d: downloadCsv,
  };

  function keyDown(event) {
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    const target = event.target;
    const typing = target instanceof HTMLInputElement &&
      (target.type === 'text' || target.type === 'number');
    if (typing) {
      if (event.key === 'Enter') {
        if (target.id === 'goto') runTo();
        else if (target.id === 'seed') start();
        else target.dispatchEvent(new Event('change'));
      }
      if (event.key === 'Escape') target.blur();
      return;
    }
    // Space and Enter on a button or a box of the page are that control's own.
    if ((event.key === ' ' || event.key === 'Enter') && target !== document.body) return;
    const command = KEYS[event.key.toLowerCase()];
    if (command) {
      event.preventDefault();
      command();
    }
  }

  // --- start-up ------------------------------------------------------------------------------

  const field = $('field');
  const fieldContext = field.getContext('2d');
  fieldContext.fillStyle = '#000';
  fieldContext.fillRect(0, 0, WIDTH, HEIGHT);

  function speedButtons() {
    const box = $('speeds');
    SPEEDS.forEach(([name, ms], i) => {
      const label = document.createElement('label');
      const input = document.createElement('input');
      input.type = 'radio';
      input.name = 'speed';
      input.id = 'speed-' + i;
      input.value = String(ms);
      input.checked = ms === interval;
      input.addEventListener('change', () => setSpeed(i));
      const key = document.createElement('kbd');
      key.textContent = String(i + 1);
      label.append(input, ` ${name} `, key);
      label.title = `a tick every ${ms} ms at most`;
      box.append(label);
    });
  }

  const ready = createVelbor({ velborText: drawText }).then((module) => {
    core = module;
    const c = (name, ret, args) => core.cwrap(name, ret, args);
    api = {
      init: c('vb_init', 'number', []), error: c('vb_error', 'string', []),
      settingCount: c('vb_setting_count', 'number', []),
      settingText: c('vb_setting_text', 'string', ['number', 'number']),
      settingNumber: c('vb_setting_number', 'number', ['number', 'number']),
      setSetting: c('vb_set_setting', null, ['number', 'number']),
      start: c('vb_start', 'number', ['string', 'number']),
      tick: c('vb_tick', 'number', ['number', 'number']), ticks: c('vb_ticks', 'number', []),
      traceHash: c('vb_trace_hash', 'string', []), rgba: c('vb_rgba', 'number', []),
      changedBox: c('vb_changed_box', 'number', []), figure: c('vb_figure', 'number', ['number']),
      setScanning: c('vb_set_scanning', null, ['number']),
      mouse: c('vb_mouse', null, ['number', 'number', 'number', 'number']),
      ant: c('vb_ant', 'number', ['number', 'number']), selected: c('vb_selected', 'number', []),
      version: c('vb_version', 'string', []),
    };
    if (api.init() !== 0) throw new Error(api.error());
    $('version').textContent = api.version();
    speedButtons();
    buildSettings();
    readLink();
    $('start').addEventListener('click', start);
    $('pause').addEventListener('click', () => setRunning(!running));
    $('step').addEventListener('click', step);
    $('new-seed').addEventListener('click', KEYS.r);
    $('seed').addEventListener('change', () => { seedRefusal($('seed').value.trim() || '0'); updateLink(); });
    $('goto-run').addEventListener('click', runTo);
    $('measure').addEventListener('click', measure);
    $('copy-link').addEventListener('click', copyLink);
    $('csv').addEventListener('click', downloadCsv);
    $('scanning').addEventListener('change', () => toggleScanning($('scanning').checked));
    $('status-bar').addEventListener('change', () => toggleStatusBar($('status-bar').checked));
    field.addEventListener('pointerdown', pointerDown);
    field.addEventListener('pointerup', pointerUp);
    field.addEventListener('pointercancel', () => { if (press) clearTimeout(press.timer); press = null; });
    field.addEventListener('pointermove', pointerMove);
    field.addEventListener('contextmenu', (event) => event.preventDefault());
    document.addEventListener('keydown', keyDown);
    // As the timer's ActiveOnly: no ticks while the page is hidden.
    document.addEventListener('visibilitychange', () => { if (!document.hidden && running) setRunning(true); });
    window.addEventListener('hashchange', readLink);
    $('loading').textContent = '';
    chartLoop();
  }).catch((e) => {
    $('loading').textContent = 'The simulation could not be loaded: ' + e.message;
    throw e;
  });

  // For tests and curious users: the run as the page sees it.
  window.velborPage = {
    ready,
    ticks: () => api.ticks(),
    hash: () => api.traceHash(),
    figure: (k) => figure(k),
    ant: (i) => ({ x: api.ant(i, 0), y: api.ant(i, 1), mode: api.ant(i, 2), life: api.ant(i, 3) }),
    selected: () => api.selected(),
    running: () => running,
    interval: () => interval,
    rate,
    measure,
    csv: csvText,
  };
})();
