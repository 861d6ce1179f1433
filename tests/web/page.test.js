// The page in headless Chromium: every screen it shows is compared cell for cell (character and
// attribute) with the scripted back-end running the same inputs (web_screens), keys and mouse given
// through the DevTools protocol as a user's keyboard and mouse would give them.
//
//   node tests/web/page.test.js --test-build DIR --build DIR --screens WEB_SCREENS --source WEB_DIR
//
// --test-build holds the page whose module checks its suspensions at run time; most cases run there.
// --build holds the page as make web gives it, tested from disk and over HTTP.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { pathToFileURL } = require('url');
const { Browser } = require('./cdp');
const { Firefox } = require('./bidi');
const { serve } = require('../../scripts/serve-web');
const { keyOf, pcCodesOf } = require('../../web/qlhelp.js');

function option(name) {
  const i = process.argv.indexOf(name);
  if (i < 0 || i + 1 >= process.argv.length) throw new Error('missing ' + name + ' DIR');
  return path.resolve(process.argv[i + 1]);
}
const testBuild = option('--test-build');
const releaseBuild = option('--build');
const screensTool = option('--screens');

const COLUMNS = 80;
const ROWS = 25;

// ---- Inputs, each as the browser is given it and as the scripted back-end is given it

const KEYS = {
  up: { key: 'ArrowUp', keyCode: 38, bytes: 'x:48' },
  down: { key: 'ArrowDown', keyCode: 40, bytes: 'x:50' },
  escape: { key: 'Escape', keyCode: 27, bytes: 'k:1b' },
  H: { key: 'H', code: 'KeyH', keyCode: 72, text: 'H', modifiers: 8, bytes: 'k:48' },
  P: { key: 'P', code: 'KeyP', keyCode: 80, text: 'P', modifiers: 8, bytes: 'k:50' },
  a: { key: 'a', code: 'KeyA', keyCode: 65, text: 'a', bytes: 'k:61' },
  enter: { key: 'Enter', keyCode: 13, text: '\r', bytes: 'k:0d' },
  f1: { key: 'F1', keyCode: 112, bytes: 'x:3b' },
  ctrlUp: { key: 'ArrowUp', keyCode: 38, modifiers: 2, bytes: 'x:8d' },
  ctrlDown: { key: 'ArrowDown', keyCode: 40, modifiers: 2, bytes: 'x:91' },
  altUp: { key: 'ArrowUp', keyCode: 38, modifiers: 1, bytes: 'x:98' },
  altDown: { key: 'ArrowDown', keyCode: 40, modifiers: 1, bytes: 'x:a0' },
  shiftF11: { key: 'F11', keyCode: 122, modifiers: 8, bytes: 'x:87' },
  shiftF12: { key: 'F12', keyCode: 123, modifiers: 8, bytes: 'x:88' },
};
const key = (name) => ({ kind: 'key', ...KEYS[name], code: KEYS[name].code || KEYS[name].key });
const press = (column, row, button = 'left') => ({ kind: 'mouse', type: 'mousePressed', column, row, button });
const release = (column, row, button = 'left') => ({ kind: 'mouse', type: 'mouseReleased', column, row, button });
const move = (column, row, held = null) => ({ kind: 'mouse', type: 'mouseMoved', column, row, button: held });
const click = (column, row, button = 'left') => [move(column, row), press(column, row, button), release(column, row, button)];
const BUTTON_BITS = { left: 1, right: 2, middle: 4 };

// The scripted back-end's screens for a run with these inputs: the opening, then one after each
// input that reaches the viewer. The page sends the mouse only when its cell or buttons change.
function expectedScreens(inputs, settingsHex) {
  const steps = [];
  let last = null;
  for (const input of inputs) {
    if (input.kind === 'key') {
      input.step = input.bytes;
    } else {
      const buttons = input.type === 'mousePressed' || input.button ? (input.type === 'mouseReleased' ? 0 : BUTTON_BITS[input.button]) : 0;
      input.buttons = buttons;
      const now = input.column + ',' + input.row + ',' + buttons;
      input.step = now === last ? null : 'm:' + now;
      last = now;
    }
    if (input.step) steps.push(input.step);
  }
  const args = (settingsHex === undefined ? [] : ['--settings', settingsHex]).concat(steps);
  try {
    return JSON.parse(execFileSync(screensTool, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] }));
  } catch (e) {
    throw new Error('web_screens ' + args.join(' ') + ' gave no screen for every step (status ' + e.status + ')');
  }
}

function cellText(word) {
  return (word & 0xff).toString(16).padStart(2, '0') + '/' + (word >> 8).toString(16).padStart(2, '0');
}

function rowText(screen, row) {
  let s = '';
  for (let c = 0; c < COLUMNS; ++c) {
    const ch = screen[row * COLUMNS + c] & 0xff;
    s += ch >= 32 && ch < 127 ? String.fromCharCode(ch) : '.';
  }
  return s;
}

function assertSameScreen(got, want, label) {
  const differ = [];
  for (let i = 0; i < COLUMNS * ROWS; ++i) if (got[i] !== want[i]) differ.push(i);
  if (differ.length === 0) return;
  const row = Math.floor(differ[0] / COLUMNS);
  const cells = differ.slice(0, 6).map((i) => 'column ' + (i % COLUMNS) + ' row ' + Math.floor(i / COLUMNS) + ': ' +
    cellText(got[i]) + ' vs ' + cellText(want[i]));
  assert.fail(label + ': ' + differ.length + ' cells differ (character/attribute, page vs scripted):\n  ' +
    cells.join('\n  ') + '\n  row ' + row + ' page:     ' + rowText(got, row) + '\n  row ' + row + ' scripted: ' + rowText(want, row));
}

// ---- The browser

let browser;
let firefox;
let tmp;
let server;
let scratch;

before(async () => {
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'qlhelp-web-test-'));
  [browser, firefox] = await Promise.all([Browser.launch(), Firefox.launch()]);
  server = await serve(releaseBuild);
});

after(async () => {
  if (browser) await browser.close();
  if (firefox) await firefox.close();
  if (server) server.server.close();
  if (tmp) fs.rmSync(tmp, { recursive: true, force: true });
});

const pageFile = (build, query = '') => pathToFileURL(path.join(build, 'qlhelp.html')).href + query;

// A new tab on the page, the viewer idle on its opening screen.
async function open(url, { idle = true, via = browser } = {}) {
  const page = await via.newPage();
  await page.navigate(url);
  if (idle) {
    await page.evaluate('qlhelp.ready');
    assert.equal(await idleState(page), 'idle', 'the viewer waits for the user once it has started');
  }
  return page;
}

const idleState = (page) => page.evaluate('qlhelp.run.whenIdle()');
const frame = (page) => page.evaluate('Array.from(qlhelp.run.frame)');

async function cellCentre(page, column, row) {
  const box = await page.evaluate('(() => { const b = document.getElementById("screen").getBoundingClientRect(); ' +
    'return { x: b.left, y: b.top, w: b.width, h: b.height }; })()');
  return { x: box.x + (column + 0.5) * box.w / COLUMNS, y: box.y + (row + 0.5) * box.h / ROWS };
}

async function give(page, input) {
  if (input.kind === 'key') {
    await page.key(input);
    return;
  }
  // Past the screen's bottom right corner the cell is the last one.
  const at = input.outside ? await cellCentre(page, COLUMNS + 1, ROWS + 1) : await cellCentre(page, input.column, input.row);
  await page.mouse(input.type, at.x, at.y, input.button || 'none', input.buttons, input.modifiers || 0);
}

// Plays the inputs on the page and compares the opening screen and the screen after each input that
// reaches the viewer with the scripted back-end's. Gives the page, still open, and the expectation.
async function play(url, inputs, settingsHex, label, via = browser) {
  const want = expectedScreens(inputs, settingsHex);
  const page = await open(url, { via });
  assertSameScreen(await frame(page), want.screens[0], label + ', opening screen');
  let n = 0;
  for (const input of inputs) {
    await give(page, input);
    await idleState(page);
    if (!input.step) continue;
    ++n;
    assertSameScreen(await frame(page), want.screens[n], label + ', after step ' + n + ' (' + input.step + ')');
  }
  assert.equal(n + 1, want.screens.length, label + ': as many screens as the scripted run');
  return { page, want };
}

async function noProblems(page) {
  assert.deepEqual(page.problems, [], 'no console errors or exceptions on the page');
  await page.close();
}

// ---- What a screen reader is given, read from Chromium's accessibility tree

async function accessibilityTree(page) {
  const { nodes } = await page.send('Accessibility.getFullAXTree', {});
  const byId = new Map(nodes.map((n) => [n.nodeId, n]));
  const property = (n, name) => (n.properties || []).find((p) => p.name === name)?.value.value;
  // The text a node holds: its own static text and its descendants', in order.
  const text = (n) => n.role?.value === 'StaticText' ? n.name.value : (n.childIds || []).map((id) => byId.get(id))
    .filter((c) => c && !c.ignored).map(text).filter((t) => t).join('\n');
  const live = nodes.filter((n) => !n.ignored && property(n, 'live') === 'polite' && n.role?.value !== 'status');
  return { nodes: nodes.filter((n) => !n.ignored), byId, property, text, live };
}

// The words of the working area (columns 19..78 of rows 4..21) of a scripted screen, its pictures' box
// drawings and arrows left out: what is read of that page. Characters beyond ASCII are compared as '?'.
function pageWords(screen) {
  const lines = [];
  for (let row = 4; row <= 21; ++row) {
    let line = '';
    for (let column = 19; column <= 78; ++column) {
      const c = screen[row * COLUMNS + column] & 0xff;
      // Arrows (codes 10h, 11h, 12h, 17h..1Bh, 1Dh..1Fh) point a picture's labels at its parts.
      const arrow = c === 0x10 || c === 0x11 || c === 0x12 || (c >= 0x17 && c <= 0x1f && c !== 0x1c);
      line += (c >= 0xb0 && c <= 0xdf) || c === 0xfe || c === 0 || c === 0xff || arrow ? ' ' : c >= 32 && c < 127 ? String.fromCharCode(c) : '?';
    }
    line = line.replace(/\s+/g, ' ').trim();
    if (line) lines.push(line);
  }
  return lines;
}
const asAscii = (text) => text.replace(/[^\x20-\x7e\n]/g, '?');

// ---- The cases

test('the opening screen, in the module and as the DOM text and colours shown', async () => {
  const { page } = await play(pageFile(testBuild), [], undefined, 'opening');
  const shown = await page.evaluate(`(() => {
    const rows = Array.from(document.querySelectorAll('#screen > div'));
    return rows.map((div) => Array.from(div.children).map((s) => [s.className, s.textContent]));
  })()`);
  const words = await frame(page);
  const glyphs = await page.evaluate('Array.from(document.querySelectorAll("#screen > div")).map((d) => d.textContent)');
  assert.equal(shown.length, ROWS);
  for (let row = 0; row < ROWS; ++row) {
    const cells = [];
    for (const [className, text] of shown[row]) for (const ch of Array.from(text)) cells.push([className, ch]);
    assert.equal(cells.length, COLUMNS, 'row ' + row + ' holds 80 cells');
    for (let c = 0; c < COLUMNS; ++c) {
      const attribute = words[row * COLUMNS + c] >> 8;
      assert.equal(cells[c][0], 'f' + (attribute & 15) + ' b' + (attribute >> 4), 'colours at column ' + c + ' row ' + row);
    }
  }
  assert.match(glyphs[3], /Quillory Ledgers Extended HELP/);
  assert.equal(Array.from(glyphs[23])[1], '\u2191', 'character 24 shows as the up arrow');
  // The CGA palette, brown (colour 6) included, for the text and, bright, for the background.
  const colours = await page.evaluate(`(() => {
    const probe = document.body.appendChild(Object.assign(document.createElement('span'), { className: 'f6 b14' }));
    const style = getComputedStyle(probe);
    return [style.color, style.backgroundColor];
  })()`);
  assert.deepEqual(colours, ['rgb(170, 85, 0)', 'rgb(255, 255, 85)']);
  // The screen has the keyboard focus, and shows it.
  assert.equal(await page.evaluate('document.activeElement.id'), 'screen');
  assert.notEqual(await page.evaluate('getComputedStyle(document.getElementById("screen")).outlineStyle'), 'none');
  await page.screenshot(path.join(testBuild, 'screenshot.png'));
  await noProblems(page);
});

test('a screen reader hears the topics as a list, the page as a region, and each new page said politely', async () => {
  const downs = Array.from({ length: 5 }, () => key('down'));
  const want = expectedScreens(downs);
  const page = await open(pageFile(testBuild));
  const names = ['Add Product', 'Delete Product', 'Modify Product', 'Select Product', 'Add/Modify User', 'Delete User',
    'Find User', 'List Users', 'Add/Mod Expense', 'Delete Expense', 'Find Expense', 'Files/BBSes', 'Program Author',
    'Colors', 'Main Display', 'File_ID.DIZ', 'Program Setup', 'Mouse Help'];
  const check = async (selected, screen, label) => {
    const tree = await accessibilityTree(page);
    const lists = tree.nodes.filter((n) => n.role?.value === 'listbox');
    assert.equal(lists.length, 1, label + ': one list box');
    const options = lists[0].childIds.map((id) => tree.byId.get(id)).filter((n) => n.role?.value === 'option');
    assert.deepEqual(options.map((n) => n.name.value), names, label + ': the 18 topics in order');
    assert.deepEqual(options.filter((n) => tree.property(n, 'selected')).map((n) => n.name.value), [selected],
      label + ': the current topic alone selected');
    assert.equal(tree.property(lists[0], 'focused'), true, label + ': the list has the keyboard');
    const regions = tree.nodes.filter((n) => n.role?.value === 'region');
    assert.equal(regions.length, 1, label + ': one region');
    assert.equal(regions[0].name.value, selected, label + ': the region named for the topic');
    assert.equal(asAscii(tree.text(regions[0])), [selected, ...pageWords(screen)].join('\n'), label + ': the page as read');
    // The grid itself is not read: no text mixes the list with a page, and nothing holds a box drawing.
    for (const n of tree.nodes) {
      const name = n.name?.value || '';
      assert.ok(!(names.some((t) => name.includes(t)) && name.includes('Quillory')), label + ': mixed: ' + name);
      assert.doesNotMatch(name, /[\u2500-\u259f]/, label + ': a box drawing read out');
    }
    return tree;
  };
  let tree = await check('Program Author', want.screens[0], 'opening');
  assert.equal(tree.live.length, 1, 'one polite live region');
  assert.equal(tree.text(tree.live[0]), '', 'nothing said before a change: the list is read as it takes the focus');
  for (let n = 1; n <= 5; ++n) {
    await give(page, downs[n - 1]);
    await idleState(page);
    tree = await check(names[(12 + n) % 18], want.screens[n], 'after Down ' + n);
    assert.equal(asAscii(tree.text(tree.live[0])), [names[(12 + n) % 18], ...pageWords(want.screens[n])].join('\n'),
      'after Down ' + n + ': the live region says the topic and its page');
  }
  assert.match(tree.text(tree.live[0]), /Quillory Ledgers\nPan Left\nPan Right\nPage Up\nPage Down\n/,
    'the Mouse Help picture\'s words, its lines and arrows left out');
  // A screen reader's activation of an option picks that topic, as a click on its name would.
  await page.evaluate('document.getElementById("topic-1").click()');
  await idleState(page);
  assertSameScreen(await frame(page), expectedScreens([...downs, ...click(2, 4)]).screens[8], 'an option activated');
  tree = await accessibilityTree(page);
  assert.match(tree.text(tree.live[0]), /^Add Product\n/);
  await noProblems(page);
});

test('the screen scales with the window in whole font sizes, never clipped', async () => {
  const page = await open(pageFile(testBuild));
  const measure = `(() => {
    const b = document.getElementById('screen').getBoundingClientRect();
    return { left: b.left, top: b.top, right: b.right, bottom: b.bottom, width: innerWidth, height: innerHeight,
      size: getComputedStyle(document.getElementById('screen')).fontSize };
  })()`;
  const sizes = [];
  for (const [width, height] of [[1400, 900], [640, 400], [1000, 420], [1900, 1200]]) {
    await page.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 1, mobile: false });
    await page.evaluate('new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))');
    const box = await page.evaluate(measure);
    assert.ok(box.left >= 0 && box.top >= 0 && box.right <= box.width && box.bottom <= box.height,
      'all 80x25 cells inside a ' + width + 'x' + height + ' window: ' + JSON.stringify(box));
    assert.match(box.size, /^\d+px$/, 'a whole font size');
    sizes.push(parseInt(box.size, 10));
  }
  assert.ok(sizes[1] < sizes[0] && sizes[3] > sizes[0], 'smaller in a smaller window, larger in a larger: ' + sizes);
  await page.send('Emulation.setDeviceMetricsOverride', { width: 1400, height: 900, deviceScaleFactor: 1, mobile: false });
  await noProblems(page);
});

test('zoomed in or in a very small window the screen is never cut off', async () => {
  // Below the smallest legible size the screen overflows to the right and below, where the page
  // scrolls, never off the top or the left.
  const page = await open(pageFile(testBuild));
  // A 1280x720 window at 400% zoom (320x180 CSS pixels of four device pixels each), and a tiny window.
  for (const [width, height, deviceScaleFactor] of [[320, 180, 4], [250, 200, 1]]) {
    await page.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor, mobile: false });
    await page.evaluate('new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))');
    const box = await page.evaluate(`(() => {
      const b = document.getElementById('screen').getBoundingClientRect();
      const page = document.documentElement;
      return { left: b.left, top: b.top, right: b.right, bottom: b.bottom, scrollWidth: page.scrollWidth, scrollHeight: page.scrollHeight };
    })()`);
    assert.ok(box.left >= 0 && box.top >= 0 && box.right <= box.scrollWidth && box.bottom <= box.scrollHeight,
      'every cell within the page\'s scrolling area at ' + width + 'x' + height + ': ' + JSON.stringify(box));
  }
  await page.send('Emulation.setDeviceMetricsOverride', { width: 1400, height: 900, deviceScaleFactor: 1, mobile: false });
  await noProblems(page);
});

test('zoom enlarges the text and the page scrolls; a narrow window keeps 12 px and 80 columns, and pans', async () => {
  const page = await open(pageFile(testBuild));
  const measure = () => page.evaluate(`(() => {
    const screen = document.getElementById('screen');
    const rows = Array.from(screen.children).filter((e) => e.tagName === 'DIV');
    const bar = document.getElementById('bar').getBoundingClientRect();
    const view = document.documentElement;  // the layout viewport, which a phone may show zoomed out
    return { size: parseFloat(getComputedStyle(screen).fontSize), ratio: devicePixelRatio, width: view.clientWidth, height: view.clientHeight,
      scrollWidth: document.documentElement.scrollWidth, scrollHeight: document.documentElement.scrollHeight,
      lines: rows.map((r) => Math.round(r.getBoundingClientRect().height / parseFloat(getComputedStyle(screen).lineHeight))),
      barRight: bar.right, barLeft: bar.left };
  })()`);
  const resize = async (width, height, deviceScaleFactor, mobile = false) => {
    await page.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor, mobile });
    await page.evaluate('new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))');
    return measure();
  };
  const plain = await measure();
  // The browser's zoom: the window keeps its size on the display, its CSS pixels grow.
  for (const zoom of [1.25, 2, 4]) {
    const zoomed = await resize(1400 / zoom, 900 / zoom, zoom);
    const grown = zoomed.size * zoomed.ratio / plain.size;
    assert.ok(Math.abs(grown - zoom) <= 0.1 * zoom, 'at ' + zoom * 100 + '% the text is ' + grown.toFixed(2) + ' times as large');
    assert.ok(zoomed.scrollHeight > zoomed.height, 'the page scrolls to the rest: ' + JSON.stringify(zoomed));
    assert.ok(zoomed.barLeft >= 0 && zoomed.barRight <= zoomed.width, 'the bar within the window: ' + JSON.stringify(zoomed));
  }
  // Reloaded while zoomed, the page stays as zoomed (the browser keeps the zoom, the tab what it was).
  await resize(700, 450, 2);
  await page.navigate(pageFile(testBuild));
  await page.evaluate('qlhelp.ready');
  const reloaded = await measure();
  assert.equal(reloaded.size * reloaded.ratio, 2 * plain.size, 'reloaded at 200%: ' + JSON.stringify(reloaded));
  const back = await resize(1400, 900, 1);
  assert.equal(back.size, plain.size, 'back at 100%, the size it had');
  // A phone's width: 12 px at the least, every row one line of 80 columns, the page panning across.
  const phone = await resize(412, 823, 1.75, true);
  assert.equal(phone.size, 12);
  assert.deepEqual(phone.lines, Array(ROWS).fill(1), 'no row wraps');
  assert.ok(phone.scrollWidth > phone.width && phone.barRight <= phone.width, 'the screen pans, the bar wraps: ' + JSON.stringify(phone));
  await page.send('Emulation.setDeviceMetricsOverride', { width: 1400, height: 900, deviceScaleFactor: 1, mobile: false });
  await noProblems(page);
});

// For each pixel row of a screenshot's clip, whether it is all one colour. reader: a page of no policy.
async function uniformRows(page, reader, clip) {
  const { data } = await page.send('Page.captureScreenshot', { format: 'png', clip: { ...clip, scale: 1 } });
  return uniformRowsOf(reader, data);
}

// The result of `measure`, the text of a function of (pixels, width, height), over a screenshot's RGBA
// pixels (base64 PNG). reader: a page of no policy.
function measurePixels(reader, data, measure) {
  return reader.evaluate(`new Promise((resolve) => {
    const image = new Image();
    image.onload = () => {
      const canvas = Object.assign(document.createElement('canvas'), { width: image.width, height: image.height });
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      resolve((${measure})(context.getImageData(0, 0, canvas.width, canvas.height).data, canvas.width, canvas.height));
    };
    image.src = 'data:image/png;base64,${data}';
  })`);
}

function uniformRowsOf(reader, data) {
  return measurePixels(reader, data, `(d, width, height) => {
    const rows = [];
    for (let y = 0; y < height; ++y) {
      let same = true;
      for (let x = 1; x < width && same; ++x) for (let k = 0; k < 3; ++k) same = same && d[(y * width + x) * 4 + k] === d[y * width * 4 + k];
      rows.push(same);
    }
    return rows;
  }`);
}

test('the Mouse Help picture\'s vertical lines join from row to row at every scale', async () => {
  const inputs = Array.from({ length: 5 }, () => key('down'));
  const { page, want } = await play(pageFile(testBuild), inputs, undefined, 'to Mouse Help');
  // Column 21, rows 5..20: the outer frame's left side, one vertical line glyph under another.
  for (let row = 5; row <= 20; ++row) assert.equal(want.screens[5][row * COLUMNS + 21] & 0xff, 0xb3, 'a vertical line at row ' + row);
  const reader = await browser.newPage();
  for (const scale of [1, 1.25, 1.5, 1.75, 2]) {
    await page.send('Emulation.setDeviceMetricsOverride', { width: 1111, height: 655, deviceScaleFactor: scale, mobile: false });
    await page.evaluate('new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))');
    const top = await cellCentre(page, 21, 5);
    const bottom = await cellCentre(page, 21, 20);
    const h = (bottom.y - top.y) / 15;
    const w = h * 0.5;
    const rows = await uniformRows(page, reader, { x: top.x - w / 2, y: top.y, width: w, height: bottom.y - top.y });
    const gaps = rows.map((same, y) => same ? y : -1).filter((y) => y >= 0);
    assert.deepEqual(gaps, [], 'pixel rows with no line in them at a device pixel ratio of ' + scale);
  }
  await reader.close();
  await page.send('Emulation.setDeviceMetricsOverride', { width: 1400, height: 900, deviceScaleFactor: 1, mobile: false });
  await noProblems(page);
});

test('rows meet without a seam on a scaled display', async () => {
  // Rows 17..20, columns 25..74 of the opening screen are blank, in the normal background (green), and
  // so are the rows either side, which a clip between device pixels may touch.
  const page = await open(pageFile(testBuild));
  const words = await frame(page);
  for (let row = 16; row <= 21; ++row) {
    for (let column = 24; column < 76; ++column) assert.equal(words[row * COLUMNS + column], 0x2020, 'a blank green cell');
  }
  const reader = await browser.newPage();  // a page of no policy, to read the screenshots' pixels
  for (const scale of [1, 1.25, 1.5]) {
    await page.send('Emulation.setDeviceMetricsOverride', { width: 1111, height: 655, deviceScaleFactor: scale, mobile: false });
    await page.evaluate('new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))');
    const from = await cellCentre(page, 25, 17);
    const to = await cellCentre(page, 74, 20);
    const { w, h } = { w: (to.x - from.x) / 49, h: (to.y - from.y) / 3 };
    const clip = { x: from.x - w / 2, y: from.y - h / 2, width: 50 * w, height: 4 * h, scale: 1 };
    const { data } = await page.send('Page.captureScreenshot', { format: 'png', clip });
    const seams = await reader.evaluate(`new Promise((resolve) => {
      const image = new Image();
      image.onload = () => {
        const canvas = Object.assign(document.createElement('canvas'), { width: image.width, height: image.height });
        const context = canvas.getContext('2d');
        context.drawImage(image, 0, 0);
        const d = context.getImageData(0, 0, canvas.width, canvas.height).data;
        const rows = new Set();
        for (let i = 0; i < d.length; i += 4) if (d[i] !== 0 || d[i + 1] !== 170 || d[i + 2] !== 0) rows.add(Math.floor(i / 4 / canvas.width));
        resolve(Array.from(rows));
      };
      image.src = 'data:image/png;base64,${data}';
    })`);
    assert.deepEqual(seams, [], 'pixel rows not wholly green at a device pixel ratio of ' + scale);
  }
  await reader.close();
  await page.send('Emulation.setDeviceMetricsOverride', { width: 1400, height: 900, deviceScaleFactor: 1, mobile: false });
  await noProblems(page);
});

// How many pixels of a screenshot (base64 PNG) differ from the colour [r, g, b]. reader: a page of no policy.
function inkIn(reader, data, [r, g, b]) {
  return measurePixels(reader, data, `(d) => {
    let n = 0;
    for (let i = 0; i < d.length; i += 4) if (Math.abs(d[i] - ${r}) + Math.abs(d[i + 1] - ${g}) + Math.abs(d[i + 2] - ${b}) > 40) ++n;
    return n;
  }`);
}

test('what reaches below a row is not painted over by the row below: an underscore, the picture\'s lines at 12 px', async () => {
  // On the Mouse Help screen the topic File_ID.DIZ on row 19 has its underscore at column 6, black on
  // green, the green row of Program Setup under it; column 21, rows 5..20, is the picture's frame. Rows
  // are shorter than the glyphs, so that lines join: the row below's backgrounds must not cover the foot.
  const inputs = Array.from({ length: 5 }, () => key('down'));
  const want = expectedScreens(inputs).screens[5];
  assert.equal(want[19 * COLUMNS + 6], 0x205f, 'an underscore, black on green');
  assert.equal(want[20 * COLUMNS + 6] >> 8, 0x20, 'green under it');
  const reader = await browser.newPage();
  for (const via of [browser, firefox]) {
    const { page } = await play(pageFile(testBuild), inputs, undefined, 'to Mouse Help', via);
    const name = via === browser ? 'Chromium' : 'Firefox';
    // Large text, and the least (12 px) on displays of several scales.
    for (const [width, height, scale] of [[1400, 900, 1], [1111, 655, 1.25], [1111, 655, 2], [560, 330, 1.5], [560, 330, 1.75]]) {
      if (via === browser) await page.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: scale, mobile: false });
      else await page.setViewport(width, height, scale);
      await page.evaluate('new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))');
      const shot = async (clip) => via === browser
        ? (await page.send('Page.captureScreenshot', { format: 'png', clip: { ...clip, scale: 1 } })).data : page.screenshot(clip);
      const at = await cellCentre(page, 6, 19);
      const h = (await cellCentre(page, 6, 20)).y - at.y;
      const label = name + ' ' + width + 'x' + height + ' at ' + scale;
      // From the middle of the underscore's cell to a third into the one below, above the r there.
      const foot = await shot({ x: at.x - h / 4, y: at.y, width: h / 2, height: 0.8 * h });
      assert.ok(await inkIn(reader, foot, [0, 170, 0]) > 0, label + ': the underscore shows');
      const top = await cellCentre(page, 21, 5);
      const bottom = await cellCentre(page, 21, 20);
      const line = await shot({ x: top.x - h / 4, y: top.y, width: h / 2, height: bottom.y - top.y });
      const gaps = (await uniformRowsOf(reader, line)).map((same, y) => same ? y : -1).filter((y) => y >= 0);
      assert.deepEqual(gaps, [], label + ': pixel rows with no line in them');
    }
    if (via === browser) await page.send('Emulation.setDeviceMetricsOverride', { width: 1400, height: 900, deviceScaleFactor: 1, mobile: false });
    else await page.setViewport(1400, 900, 1);
    await noProblems(page);
  }
  await reader.close();
});

test('forced colours (a high-contrast theme) leave the screen its own, so the selected topic still shows', async () => {
  const page = await browser.newPage();
  await page.send('Emulation.setEmulatedMedia', { features: [{ name: 'forced-colors', value: 'active' }] });
  await page.navigate(pageFile(testBuild));
  await page.evaluate('qlhelp.ready');
  await idleState(page);
  assert.equal(await page.evaluate('matchMedia("(forced-colors: active)").matches'), true);
  // The opening screen's selected topic is black on light grey, the others black on green.
  const colours = await page.evaluate(`Array.from(document.querySelectorAll('#screen span.b7, #screen span.b2'))
    .map((span) => getComputedStyle(span).backgroundColor)`);
  assert.ok(colours.includes('rgb(170, 170, 170)') && colours.includes('rgb(0, 170, 0)'), 'the PC colours: ' + [...new Set(colours)]);
  await noProblems(page);
});

test('the screen makes room when the bar under it grows, as it does at the end', async () => {
  // At this size the end's message and button take a second line under the screen.
  const page = await browser.newPage();
  await page.send('Emulation.setDeviceMetricsOverride', { width: 801, height: 437, deviceScaleFactor: 1, mobile: false });
  await page.navigate(pageFile(testBuild));
  await page.evaluate('qlhelp.ready');
  await idleState(page);
  const lines = () => page.evaluate('Math.round(document.getElementById("bar").getBoundingClientRect().height)');
  const before = await lines();
  await give(page, key('escape'));
  await page.evaluate('new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))');
  assert.ok(await lines() > before, 'the bar is taller at the end');
  const box = await page.evaluate(`(() => {
    const s = document.getElementById('screen').getBoundingClientRect();
    const b = document.getElementById('bar').getBoundingClientRect();
    return { screenTop: s.top, barBottom: b.bottom, height: innerHeight, scrolls: document.documentElement.scrollHeight > innerHeight };
  })()`);
  assert.ok(box.screenTop >= 0 && box.barBottom <= box.height && !box.scrolls, 'screen and bar inside the window: ' + JSON.stringify(box));
  await noProblems(page);
});

test('the keyboard focus: Tab and Shift+Tab move it, a click on the screen brings it back', async () => {
  const page = await open(pageFile(testBuild));
  const focused = () => page.evaluate('document.activeElement.id');
  const tab = (modifiers = 0) => page.key({ key: 'Tab', code: 'Tab', keyCode: 9, modifiers });
  await tab();
  assert.equal(await focused(), 'settings', 'Tab leaves the screen for the settings file picker');
  await tab(8);
  assert.equal(await focused(), 'screen', 'Shift+Tab comes back');
  await tab();
  await give(page, move(40, 12));
  await give(page, press(40, 12));
  await give(page, release(40, 12));
  assert.equal(await focused(), 'screen', 'a click on the screen gives it the focus');
  await noProblems(page);
});

test('18 Downs through every page and back to the first', async () => {
  const { page } = await play(pageFile(testBuild), Array.from({ length: 18 }, () => key('down')), undefined, 'downs');
  await noProblems(page);
});

test('Up and Down wrap round at both ends', async () => {
  const inputs = [...Array.from({ length: 5 }, () => key('down')), key('down'), key('up'), ...Array.from({ length: 17 }, () => key('up'))];
  const { page } = await play(pageFile(testBuild), inputs, undefined, 'wrap');
  await noProblems(page);
});

test('keys that do nothing: letters, Enter, F1, Ctrl and Alt with the arrows, Shift+F11 and F12', async () => {
  const names = ['H', 'P', 'a', 'enter', 'f1', 'ctrlUp', 'ctrlDown', 'altUp', 'altDown', 'shiftF11', 'shiftF12'];
  const { page, want } = await play(pageFile(testBuild), names.map(key), undefined, 'ignored keys');
  for (const screen of want.screens) assertSameScreen(screen, want.screens[0], 'nothing changes');
  await noProblems(page);
});

test('config= in the address: hex digit pairs in either case, anything else no file', () => {
  const { settingsFromQuery } = require('../../web/qlhelp.js');
  assert.equal(settingsFromQuery('?x=1'), undefined);
  assert.deepEqual(Array.from(settingsFromQuery('?config=0fA0')), [0x0f, 0xa0]);
  assert.deepEqual(Array.from(settingsFromQuery('?config=')), []);
  for (const bad of ['?config=0', '?config=0g', '?config=0f%2001', '?config=xyz']) assert.equal(settingsFromQuery(bad), null, bad);
  assert.equal(settingsFromQuery('?config=' + '00'.repeat(70000)).length, 65536, 'no more than of a file');
  // The fragment, which no server sees, carries it too, and wins over the query.
  assert.deepEqual(Array.from(settingsFromQuery('', '#config=0fA0')), [0x0f, 0xa0]);
  assert.deepEqual(Array.from(settingsFromQuery('?config=01', '#config=02')), [2]);
  assert.deepEqual(Array.from(settingsFromQuery('?config=01', '#top')), [1]);
  assert.equal(settingsFromQuery('', '#config=0'), null);
});

test('the key map gives what the PC keyboard gives, and leaves the browser its own keys', () => {
  const cp437 = (c) => ({ 'é': 0x82, '£': 0x9c }[c]);
  const ev = (key, more = {}) => ({ key, code: more.code || key, ctrlKey: false, altKey: false, shiftKey: false, metaKey: false, ...more });
  const cases = [
    [ev('ArrowUp'), [true, 72]], [ev('ArrowDown'), [true, 80]], [ev('Escape'), [false, 27]],
    [ev('ArrowUp', { ctrlKey: true }), [true, 141]], [ev('ArrowDown', { altKey: true }), [true, 160]],
    [ev('Home'), [true, 71]], [ev('End'), [true, 79]], [ev('PageUp'), [true, 73]], [ev('PageDown'), [true, 81]],
    [ev('Insert'), [true, 82]], [ev('Delete'), [true, 83]], [ev('F1'), [true, 59]], [ev('F10'), [true, 68]],
    [ev('F1', { shiftKey: true }), [true, 84]], [ev('F12', { ctrlKey: true }), [true, 138]],
    [ev('Enter'), [false, 13]], [ev('Backspace'), [false, 8]], [ev('F11', { shiftKey: true }), [true, 135]], [ev('F12', { shiftKey: true }), [true, 136]],
    [ev('h', { code: 'KeyH' }), [false, 104]], [ev('H', { code: 'KeyH', shiftKey: true }), [false, 72]],
    [ev('a', { code: 'KeyA', ctrlKey: true }), [false, 1]], [ev('z', { code: 'KeyZ', ctrlKey: true }), [false, 26]],
    [ev('2', { code: 'Digit2', ctrlKey: true }), [true, 3]], [ev('[', { code: 'BracketLeft', ctrlKey: true }), [false, 27]],
    [ev('x', { code: 'KeyX', altKey: true }), [true, 45]], [ev('1', { code: 'Digit1', altKey: true }), [true, 120]],
    [ev('Q', { code: 'KeyQ', altKey: true, shiftKey: true }), [true, 16]], [ev('0', { code: 'Digit0', altKey: true }), [true, 129]],
    [ev('=', { code: 'Equal', altKey: true }), [true, 131]], [ev('[', { code: 'BracketLeft', altKey: true }), null],
    [ev('é', { code: 'Digit2' }), [false, 0x82]], [ev('£'), [false, 0x9c]],
    [ev('€', { code: 'KeyE' }), null], [ev('Shift'), null], [ev('Dead'), null],
    // The browser's own: no PC key, so the browser acts.
    [ev('c', { code: 'KeyC', ctrlKey: true }), null], [ev('w', { code: 'KeyW', ctrlKey: true }), null],
    [ev('r', { code: 'KeyR', ctrlKey: true }), null], [ev('F5'), null], [ev('F11'), null], [ev('F12'), null],
    [ev('F5', { ctrlKey: true }), null], [ev('F5', { shiftKey: true }), null],
    // Tab moves the focus on, so that a keyboard alone can leave the screen.
    [ev('Tab'), null], [ev('Tab', { shiftKey: true }), null],
    [ev('i', { code: 'KeyI', ctrlKey: true, shiftKey: true }), null], [ev('ArrowLeft', { metaKey: true }), null],
  ];
  // The codes of keys with Shift, Ctrl or Alt come from the module, as the page takes them.
  const pageImports = { wait() {}, now: () => 0, next_event: () => 0, present() {}, exit() {} };
  const module = new WebAssembly.Module(fs.readFileSync(path.join(testBuild, 'qlhelp.wasm')));
  const pcCodes = pcCodesOf(new WebAssembly.Instance(module, { qlhelp: pageImports }).exports);
  for (const [event, want] of cases) {
    const got = keyOf(event, cp437, pcCodes);
    assert.deepEqual(got && [got.extended, got.code], want, JSON.stringify(event));
  }
});

test('clicks: on a topic, on each label, between the labels and beside the list', async () => {
  const inputs = [
    ...click(5, 8),    // topic 5
    ...click(9, 21),   // topic 18
    ...click(17, 21),  // right of the list: nothing
    ...click(0, 23), ...click(5, 23), ...click(12, 23), ...click(68, 23), ...click(79, 23),  // between the labels
    ...click(1, 23),   // Up
    ...click(11, 23),  // Down
    ...click(40, 3),   // the title row: nothing
    ...click(5, 10, 'right'),  // the right button, unswapped: nothing
    move(78, 23), press(78, 23),  // ESC-Cancel ends, on the press
  ];
  const { page, want } = await play(pageFile(testBuild), inputs, undefined, 'clicks');
  assert.equal(want.exit, 0);
  // No context menu on the screen: the right button is the viewer's.
  assert.equal(await page.evaluate('document.getElementById("screen").dispatchEvent(new MouseEvent("contextmenu", { cancelable: true, bubbles: true }))'), false);
  assert.equal(await page.evaluate('qlhelp.run.state'), 'ended');
  assert.equal(await page.evaluate('qlhelp.run.status'), 0);
  await noProblems(page);
});

test('a drag down the list shows each page on the way', async () => {
  const inputs = [move(5, 4), press(5, 4)];
  for (let row = 5; row <= 21; ++row) inputs.push(move(5, row, 'left'));
  // Outside the screen the captured pointer still reports, clamped to the last cell.
  inputs.push(move(5, 24, 'left'), { ...move(COLUMNS - 1, ROWS - 1, 'left'), outside: true }, release(5, 24));
  const { page } = await play(pageFile(testBuild), inputs, undefined, 'drag');
  await noProblems(page);
});

test('Shift+drag selects the text of the screen for the browser and leaves the viewer alone', async () => {
  const page = await open(pageFile(testBuild));
  const from = await cellCentre(page, 2, 4);
  const to = await cellCentre(page, 16, 8);
  await page.mouse('mouseMoved', from.x, from.y);  // the pointer follows the mouse
  await idleState(page);
  const before = await frame(page);
  const counts = await page.evaluate('JSON.stringify(qlhelp.run.counts)');
  await page.mouse('mousePressed', from.x, from.y, 'left', 1, 8);
  await page.mouse('mouseMoved', to.x, to.y, 'left', 1, 8);
  await page.mouse('mouseReleased', to.x, to.y, 'left', 0, 8);
  await idleState(page);
  assert.match(await page.evaluate('String(getSelection())'), /Delete Product[^\n]*\n\s*Modify Product/);
  assertSameScreen(await frame(page), before, 'after the selection');
  assert.equal(await page.evaluate('JSON.stringify(qlhelp.run.counts)'), counts, 'the viewer was not woken');
  await noProblems(page);
});

// Settings files: colours, pointer mask, mouse use, buttons swapped.
const SETTINGS = {
  bright: '000b0e01cc010008001000',    // black on bright cyan, highlight yellow; pointer 01h flipping CCh
  mouseOff: '0f01040200000008001000',  // byte 5 is 0: no mouse
  swapped: '0002070200010108001000',   // byte 6 is 1: the right button acts, the left does nothing
  short: '0e05030700',                 // 5 bytes: colours 14, 5, 3 and half a pointer mask
  empty: '',                           // 0 bytes: every default
};

const settingsInputs = [...click(5, 6), ...click(5, 9, 'right'), key('down')];

for (const [name, hex] of Object.entries(SETTINGS)) {
  test('the settings file by the address (' + name + ')', async () => {
    const { page } = await play(pageFile(testBuild, '?config=' + hex), settingsInputs, hex, 'settings ' + name);
    await noProblems(page);
  });
}

test('a settings file chosen in the page restarts the viewer with it', async () => {
  const page = await open(pageFile(testBuild));
  for (const name of Object.keys(SETTINGS)) {
    // Whatever the file is called, it is the one the viewer reads.
    const file = path.join(tmp, name + '.def');
    fs.writeFileSync(file, Buffer.from(SETTINGS[name], 'hex'));
    const inputs = settingsInputs.map((input) => ({ ...input }));
    const want = expectedScreens(inputs, SETTINGS[name]);
    const runs = await page.evaluate('qlhelp.runs');
    await page.setFiles('#settings', [file]);
    await page.evaluate(`new Promise((resolve) => {
      (function started() { if (qlhelp.runs > ${runs}) resolve(); else setTimeout(started, 10); })();
    })`);
    assert.equal(await idleState(page), 'idle');
    assertSameScreen(await frame(page), want.screens[0], name + ' chosen, opening screen');
    let n = 0;
    for (const input of inputs) {
      await give(page, input);
      await idleState(page);
      if (input.step) assertSameScreen(await frame(page), want.screens[++n], name + ' chosen, step ' + n);
    }
  }
  await noProblems(page);
});

test('a settings file dropped on the page restarts the viewer with it', async () => {
  const hex = SETTINGS.bright;
  const want = expectedScreens([key('down')], hex);
  const page = await open(pageFile(testBuild));
  const runs = await page.evaluate('qlhelp.runs');
  await page.evaluate(`(() => {
    const bytes = new Uint8Array(${JSON.stringify(Array.from(Buffer.from(hex, 'hex')))});
    const dropped = new DataTransfer();
    dropped.items.add(new File([bytes], 'QL_CONFG.DEF'));
    document.getElementById('screen').dispatchEvent(new DragEvent('drop', { dataTransfer: dropped, bubbles: true, cancelable: true }));
  })()`);
  await page.evaluate(`new Promise((resolve) => {
    (function started() { if (qlhelp.runs > ${runs}) resolve(); else setTimeout(started, 10); })();
  })`);
  assert.equal(await idleState(page), 'idle');
  assertSameScreen(await frame(page), want.screens[0], 'dropped, opening screen');
  await give(page, key('down'));
  await idleState(page);
  assertSameScreen(await frame(page), want.screens[1], 'dropped, after a Down');
  assert.match(await page.evaluate('document.getElementById("status").textContent'), /QL_CONFG\.DEF \(11 bytes\)/);
  await noProblems(page);
});

test('a dropped folder, or a file dropped where the viewer cannot run, changes nothing', async () => {
  const drop = async (page, file) => {
    const data = { items: [], files: [file], dragOperationsMask: 1 };
    for (const type of ['dragEnter', 'dragOver', 'drop']) await page.send('Input.dispatchDragEvent', { type, x: 400, y: 300, data });
    // Reading a file is asynchronous: the page has told of it by the next task or two.
    await page.evaluate('new Promise((resolve) => setTimeout(resolve, 100))');
  };
  const folder = fs.mkdtempSync(path.join(tmp, 'folder-'));
  const page = await open(pageFile(testBuild));
  await give(page, key('down'));
  await idleState(page);
  const shown = await frame(page);
  await drop(page, folder);
  assert.equal(await page.evaluate('qlhelp.runs'), 1, 'no new run');
  assert.match(await page.evaluate('document.getElementById("status").textContent'), /could not be read; the settings stay as they were/);
  assertSameScreen(await frame(page), shown, 'after the folder');
  await noProblems(page);

  const file = path.join(tmp, 'dropped.def');
  fs.writeFileSync(file, Buffer.from(SETTINGS.bright, 'hex'));
  const fromDisk = await browser.newPage();
  await fromDisk.navigate(pathToFileURL(path.join(releaseBuild, 'index.html')).href);
  await fromDisk.evaluate('qlhelp.ready');
  await drop(fromDisk, file);
  assert.match(await fromDisk.evaluate('document.getElementById("status").textContent'), /open qlhelp\.html/, 'the page still says why');
  assert.equal(await fromDisk.evaluate('location.protocol + location.pathname.slice(-10)'), 'file:index.html', 'the page stays');
  await noProblems(fromDisk);
});

test('the settings file in the address\'s fragment, however long, and the server\'s answer to an address too long', async () => {
  const hex = SETTINGS.bright + '00'.repeat(20000);  // 40 KB of address, past what a server reads
  const { page } = await play(pageFile(releaseBuild, '#config=' + hex), settingsInputs, SETTINGS.bright, 'fragment');
  assert.match(await page.evaluate('document.getElementById("status").textContent'), /from the address \(20011 bytes\)/);
  await noProblems(page);
  const served = await open(server.url + '#config=' + hex);
  assertSameScreen(await frame(served), expectedScreens([], SETTINGS.bright).screens[0], 'served, fragment');
  await noProblems(served);
  // In the query it is too long for the server, which says why and what to do.
  const tooLong = await browser.newPage();
  await tooLong.navigate(server.url + '?config=' + hex);
  assert.match(await tooLong.evaluate('document.body.innerText'), /too long for this server.*#config=/s);
  await tooLong.close();
});

test('a config= that is not hexadecimal starts the viewer without a settings file', async () => {
  const { page } = await play(pageFile(testBuild, '?config=0g'), [], undefined, 'bad config');
  assert.match(await page.evaluate('document.getElementById("status").textContent'), /not hexadecimal/);
  await noProblems(page);
});

test('Escape ends the viewer, the last screen stays and the page offers to start again', async () => {
  const { page, want } = await play(pageFile(testBuild), [key('down'), key('escape')], undefined, 'escape');
  assert.equal(want.exit, 0);
  assert.equal(await page.evaluate('qlhelp.run.status'), 0);
  assert.equal(await page.evaluate('document.getElementById("again").hidden'), false);
  assert.equal(await page.evaluate('document.activeElement.id'), 'again');
  // A screen reader is told the list no longer answers; and so that it is told, the list still takes the focus.
  const list = async () => (await accessibilityTree(page)).nodes.find((n) => n.role?.value === 'listbox');
  const tree = await accessibilityTree(page);
  assert.equal(tree.property(await list(), 'disabled'), true, 'the ended list is unavailable');
  assert.equal(tree.property(await list(), 'focusable'), true);
  // Keys after the end change nothing; starting again gives the opening screen.
  await give(page, key('down'));
  assertSameScreen(await frame(page), want.screens[2], 'after the end');
  await page.evaluate('document.getElementById("again").click()');
  assert.equal(await idleState(page), 'idle');
  assertSameScreen(await frame(page), expectedScreens([]).screens[0], 'started again');
  assert.equal(tree.property(await list(), 'disabled'), undefined, 'started again, the list answers');
  assert.equal(await page.evaluate('document.activeElement.id'), 'screen', 'and has the keyboard');
  await noProblems(page);
});

test('an idle page runs no code for 3 s: no timer, no wait, no present', async () => {
  const page = await open(pageFile(testBuild));
  await give(page, key('down'));
  await idleState(page);
  const before = await page.evaluate('JSON.stringify(qlhelp.run.counts)');
  const start = await page.metrics();
  await new Promise((resolve) => setTimeout(resolve, 3000));
  const end = await page.metrics();
  assert.equal(await page.evaluate('JSON.stringify(qlhelp.run.counts)'), before);
  assert.ok(end.ScriptDuration - start.ScriptDuration < 0.0005,
    'script time while idle: ' + ((end.ScriptDuration - start.ScriptDuration) * 1000).toFixed(3) + ' ms');
  await noProblems(page);
});

test('the page as make web gives it: the single file from disk', async () => {
  const { page } = await play(pageFile(releaseBuild), [key('down'), ...click(5, 6)], undefined, 'file://');
  await noProblems(page);
});

test('the page as make web gives it: served over HTTP, with and without the wasm type', async () => {
  for (const url of [server.url, server.url + 'qlhelp.html']) {
    const { page } = await play(url, [key('down'), ...click(5, 6)], undefined, url);
    await noProblems(page);
  }
  const plain = await serve(releaseBuild, { wasmType: 'application/octet-stream' });
  try {
    const { page } = await play(plain.url, [key('up')], undefined, 'served as octet-stream');
    await noProblems(page);
  } finally {
    plain.server.close();
  }
});

test('without JavaScript, without WebAssembly, or index.html from disk: a plain message', async () => {
  const noScript = await browser.newPage();
  await noScript.send('Emulation.setScriptExecutionDisabled', { value: true });
  await noScript.navigate(pageFile(releaseBuild));
  assert.match(await noScript.evaluate('document.body.innerText'), /needs JavaScript/);
  assert.doesNotMatch(await noScript.evaluate('document.body.innerText'), /Starting the viewer|Settings file/, 'no promise the page cannot keep');
  assert.equal(await noScript.evaluate('document.getElementById("screen").tabIndex'), -1, 'no empty screen to Tab to');
  assert.deepEqual((await accessibilityTree(noScript)).nodes.filter((n) => n.role?.value === 'region'), [], 'no empty region for the page');
  await noProblems(noScript);

  const noWasm = await browser.newPage();
  await noWasm.send('Page.addScriptToEvaluateOnNewDocument', { source: 'delete globalThis.WebAssembly;' });
  await noWasm.navigate(pageFile(releaseBuild));
  assert.match(await noWasm.evaluate('document.getElementById("status").textContent'), /cannot run WebAssembly/);
  assert.deepEqual((await accessibilityTree(noWasm)).nodes.filter((n) => n.role?.value === 'region'), [], 'no empty region for the page');
  await noProblems(noWasm);

  const fromDisk = await browser.newPage();
  await fromDisk.navigate(pathToFileURL(path.join(releaseBuild, 'index.html')).href);
  await fromDisk.evaluate('qlhelp.ready');
  assert.match(await fromDisk.evaluate('document.getElementById("status").textContent'), /open qlhelp\.html/);
  await noProblems(fromDisk);
});

// ---- Firefox: the same screens, and what differs between the browsers (row heights, the icon)

test('Firefox: 18 Downs and clicks, every screen the scripted back-end\'s, from disk and served', async () => {
  const inputs = [...Array.from({ length: 18 }, () => key('down')), ...click(5, 8), ...click(11, 23), key('up')];
  for (const url of [pageFile(testBuild), pageFile(releaseBuild), server.url]) {
    const { page } = await play(url, inputs, undefined, 'Firefox ' + url, firefox);
    assert.deepEqual(page.requests.filter((r) => !r.startsWith(url.replace(/[^/]*$/, '')) && !r.startsWith('data:')), [],
      'nothing asked for but the page\'s own files (no /favicon.ico)');
    await noProblems(page);
  }
});

test('Firefox: Escape ends the viewer with the screen as drawn, and the settings file by the address', async () => {
  const { page } = await play(pageFile(testBuild, '#config=' + SETTINGS.bright), [...settingsInputs, key('escape')],
    SETTINGS.bright, 'Firefox settings', firefox);
  assert.equal(await page.evaluate('qlhelp.run.status'), 0);
  await noProblems(page);
});

test('Firefox: zoom enlarges the text, and the Mouse Help picture\'s lines join at every scale', async () => {
  const inputs = Array.from({ length: 5 }, () => key('down'));
  const { page } = await play(pageFile(testBuild), inputs, undefined, 'Firefox to Mouse Help', firefox);
  const size = () => page.evaluate('parseFloat(getComputedStyle(document.getElementById("screen")).fontSize) * devicePixelRatio');
  const settle = () => page.evaluate('new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))');
  const plain = await size();
  await page.setViewport(700, 450, 2);
  // Firefox may tell the page of the new size and of the new ratio a few frames apart: the text's size
  // is read once it has stayed the same for five frames (a second at most).
  let grown = 0;
  for (let same = 0, frames = 0; same < 5 && frames < 60; frames++) {
    await settle();
    const now = (await size()) / plain;
    same = now === grown ? same + 1 : 0;
    grown = now;
  }
  assert.ok(Math.abs(grown - 2) <= 0.2, 'at 200% the text is ' + grown.toFixed(2) + ' times as large');
  const reader = await browser.newPage();
  for (const scale of [1, 1.25, 1.5, 1.75, 2]) {
    await page.setViewport(1111, 655, scale);
    await settle();
    const top = await cellCentre(page, 21, 5);
    const bottom = await cellCentre(page, 21, 20);
    const w = (bottom.y - top.y) / 15 * 0.5;
    const data = await page.screenshot({ x: top.x - w / 2, y: top.y, width: w, height: bottom.y - top.y });
    const rows = await uniformRowsOf(reader, data);
    const gaps = rows.map((same, y) => same ? y : -1).filter((y) => y >= 0);
    assert.deepEqual(gaps, [], 'pixel rows with no line in them at a device pixel ratio of ' + scale);
  }
  await reader.close();
  await noProblems(page);
});
