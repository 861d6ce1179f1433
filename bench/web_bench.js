// Figures of the page, not tests (make bench-web): the sizes of what a browser loads, the time from
// navigation to the first screen beside a blank page's load and the module's compile, the first screen
// painted beside a static copy of it (from disk and served), the time from
// a key to the screen handed to the page, and the CPU an idle page takes, beside a blank page's.
//
//   node bench/web_bench.js WEB_BUILD
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { pathToFileURL } = require('url');
const { Browser } = require('../tests/web/cdp');
const { serve } = require('../scripts/serve-web');

const build = path.resolve(process.argv[2] || 'build-web');
const LOADS = 21;
const KEYS = 60;
const PAINTS = 41;

// gzip -9 as a server would compress it ahead of time; zlib's where gzip is not there.
function gzipSize(file, data) {
  try {
    return execFileSync('gzip', ['-9nc', file]).length;
  } catch (e) {
    return zlib.gzipSync(data, { level: 9 }).length;
  }
}

const median = (values) => {
  const sorted = values.slice().sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};
const bytes = (n) => n.toLocaleString('en-US') + ' B';
const ms = (v) => v.toFixed(2) + ' ms';

async function loads(browser, url, expression, count = LOADS) {
  const times = [];
  for (let i = 0; i < count; ++i) {
    const page = await browser.newPage();
    await page.navigate(url);
    times.push(await page.evaluate(expression));
    await page.close();
  }
  return median(times);
}

async function main() {
  const blank = fs.mkdtempSync(path.join(os.tmpdir(), 'qlhelp-blank-'));
  fs.writeFileSync(path.join(blank, 'index.html'), '<!DOCTYPE html><html><head><meta charset="utf-8"><title>blank</title></head><body></body></html>');
  const browser = await Browser.launch();
  const site = await serve(build);
  const blankSite = await serve(blank, { files: ['index.html'] });
  const rows = [];
  const row = (figure, value, floor = '', ratio = '', goal = '', met = '') => rows.push([figure, value, floor, ratio, goal, met]);

  for (const name of ['qlhelp.wasm', 'qlhelp.js', 'index.html', 'qlhelp.html']) {
    const data = fs.readFileSync(path.join(build, name));
    const gzip = gzipSize(path.join(build, name), data);
    if (name === 'qlhelp.wasm') {
      row('qlhelp.wasm, raw / gzip -9', bytes(data.length) + ' / ' + bytes(gzip), '', '', '<= 24,000 / 11,000 B',
        data.length <= 24000 && gzip <= 11000 ? 'pass' : 'miss');
    } else {
      row(name + ', raw / gzip -9', bytes(data.length) + ' / ' + bytes(gzip));
    }
  }

  // The browser's floor: a blank page's load event, and compiling the module in a page.
  const loadEvent = 'performance.getEntriesByType("navigation")[0].loadEventStart';
  const blankHttp = await loads(browser, blankSite.url, loadEvent);
  const blankFile = await loads(browser, pathToFileURL(path.join(blank, 'index.html')).href, loadEvent);
  const wasm = fs.readFileSync(path.join(build, 'qlhelp.wasm')).toString('base64');
  const compile = await loads(browser, blankSite.url, `(async () => {
    const bytes = Uint8Array.from(atob(${JSON.stringify(wasm)}), (c) => c.charCodeAt(0));
    const start = performance.now();
    await WebAssembly.compile(bytes);
    return performance.now() - start;
  })()`);
  const first = 'qlhelp.ready.then(() => qlhelp.run.whenIdle()).then(() => qlhelp.timing.firstPresent)';
  // A floor nearer the page: the same opening screen as static text, its time to being laid out.
  const copy = await browser.newPage();
  await copy.navigate(pathToFileURL(path.join(build, 'qlhelp.html')).href);
  await copy.evaluate(first);
  fs.writeFileSync(path.join(blank, 'screen.html'), await copy.evaluate(`(() => {
    const page = document.documentElement.cloneNode(true);
    for (const s of page.querySelectorAll('script, meta[http-equiv]')) s.remove();
    return '<!DOCTYPE html>' + page.outerHTML.replace('</body>',
      '<script>document.body.getBoundingClientRect(); window.laidOut = performance.now();</script></body>');
  })()`));
  await copy.close();
  const staticScreen = await loads(browser, pathToFileURL(path.join(blank, 'screen.html')).href, 'laidOut');
  // The screen painted: the largest paint's time, which is the screen's, for the page and its static copy
  // alike, from disk and served. Paint times come in steps of a few milliseconds: more loads.
  const painted = `new Promise((resolve) => {
    let last;
    new PerformanceObserver((list) => { for (const e of list.getEntries()) last = e; }).observe({ type: 'largest-contentful-paint', buffered: true });
    const settled = () => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(() => resolve(last ? last.startTime : NaN), 50)));
    (window.qlhelp ? qlhelp.ready.then(() => qlhelp.run.whenIdle()) : Promise.resolve()).then(settled);
  })`;
  const copySite = await serve(blank, { files: ['screen.html'] });
  const paints = {
    file: [await loads(browser, pathToFileURL(path.join(build, 'qlhelp.html')).href, painted, PAINTS),
      await loads(browser, pathToFileURL(path.join(blank, 'screen.html')).href, painted, PAINTS)],
    http: [await loads(browser, site.url, painted, PAINTS), await loads(browser, copySite.url + 'screen.html', painted, PAINTS)],
  };
  copySite.server.close();
  const firstHttp = await loads(browser, site.url, first);
  const firstFile = await loads(browser, pathToFileURL(path.join(build, 'qlhelp.html')).href, first);
  for (const [how, value, floor] of [['HTTP 127.0.0.1, index.html', firstHttp, blankHttp], ['file://, qlhelp.html', firstFile, blankFile]]) {
    const goal = 1.5 * (floor + compile);
    row('navigation to the first screen, ' + how + ' (median of ' + LOADS + ')', ms(value),
      'blank page load ' + ms(floor) + ' + compile ' + ms(compile), (value / (floor + compile)).toFixed(2) + 'x',
      '<= 1.5x (' + ms(goal) + ')', value <= goal ? 'pass' : 'miss');
  }
  row('the same screen as a static page, file://: laid out', ms(staticScreen), '', '', '', '');
  for (const [how, [page, copy]] of [['file://, qlhelp.html', paints.file], ['HTTP 127.0.0.1, index.html', paints.http]]) {
    row('the first screen painted, ' + how + ' (median of ' + PAINTS + ')', ms(page), 'its static copy ' + ms(copy),
      (page / copy).toFixed(2) + 'x', '<= 1.3x', page <= 1.3 * copy ? 'pass' : 'miss');
  }

  // A key's keydown to the screen handed to the page, one Down at a time.
  const page = await browser.newPage();
  await page.navigate(site.url);
  await page.evaluate('qlhelp.ready.then(() => qlhelp.run.whenIdle())');
  const latencies = [];
  for (let i = 0; i < KEYS; ++i) {
    await page.key({ key: 'ArrowDown', code: 'ArrowDown', keyCode: 40 });
    latencies.push(await page.evaluate('qlhelp.run.whenIdle().then(() => qlhelp.run.presentedAt - qlhelp.timing.keyAt)'));
  }
  const keyToScreen = median(latencies);
  row('key to screen handed to the page (median of ' + KEYS + ' Downs)', ms(keyToScreen), '', '', '<= 3 ms',
    keyToScreen <= 3 ? 'pass' : 'miss');

  // Idle: the page's main-thread task and script time over 3 s, beside a blank page's.
  async function idle(p) {
    const before = await p.metrics();
    await new Promise((resolve) => setTimeout(resolve, 3000));
    const after = await p.metrics();
    return { task: (after.TaskDuration - before.TaskDuration) * 1000, script: (after.ScriptDuration - before.ScriptDuration) * 1000 };
  }
  const viewerIdle = await idle(page);
  const blankPage = await browser.newPage();
  await blankPage.navigate(blankSite.url);
  const blankIdle = await idle(blankPage);
  row('idle over 3 s: script / all main-thread tasks', ms(viewerIdle.script) + ' / ' + ms(viewerIdle.task),
    'blank page ' + ms(blankIdle.script) + ' / ' + ms(blankIdle.task), '', 'script 0', viewerIdle.script === 0 ? 'pass' : 'miss');

  await browser.close();
  site.server.close();
  blankSite.server.close();
  fs.rmSync(blank, { recursive: true, force: true });

  const version = fs.existsSync('/usr/bin/chromium-headless-shell') ? 'headless Chromium' : 'Chromium';
  console.log('Page figures, ' + new Date().toISOString().slice(0, 16).replace('T', ' ') + ' UTC, ' + version + ', ' +
    os.cpus().length + ' x ' + os.cpus()[0].model.trim() + ', Node ' + process.version + '\n');
  const header = ['figure', 'qlhelp', 'floor', 'ratio', 'goal', 'met'];
  console.log('| ' + header.join(' | ') + ' |');
  console.log('|' + header.map(() => '---').join('|') + '|');
  for (const r of rows) console.log('| ' + r.join(' | ') + ' |');
}

main().catch((error) => {
  console.error('bench-web: ' + error.message);
  process.exit(1);
});
