// The page around the viewer's module: it loads the module, starts a run of it, shows the screen the
// module presents as DOM text, and hands it keys and the mouse as the PC's keyboard and mouse driver
// would. The module suspends (binaryen's asyncify) whenever it waits, so the page runs nothing while
// the viewer is idle.
(function (global) {
  'use strict';

  const COLUMNS = 80;
  const ROWS = 25;
  const CELLS = COLUMNS * ROWS;
  // At most this much of a settings file is handed to the viewer, which reads 63 bytes of it.
  const MAX_SETTINGS_BYTES = 65536;

  // ---- Keys, as the PC's keyboard gives them: an ordinary character code, or 0 then a scan code.

  // Extended keys by name, their plain scan codes; the codes with Shift, Ctrl or Alt come from the module.
  const EXTENDED = {
    ArrowUp: 72, ArrowDown: 80, ArrowLeft: 75, ArrowRight: 77, Home: 71, End: 79, PageUp: 73, PageDown: 81,
    Insert: 82, Delete: 83, F1: 59, F2: 60, F3: 61, F4: 62, F5: 63, F6: 64, F7: 65, F8: 66, F9: 67, F10: 68,
    F11: 133, F12: 134,
  };
  const HELD_SHIFT = 1, HELD_CTRL = 2, HELD_ALT = 4;
  // For Alt with a letter or digit: what the physical key types unshifted on a US layout, whose
  // extended code the module gives.
  function placeOf(code) {
    const key = /^(?:Key([A-Z])|Digit([0-9]))$/.exec(code);
    if (key) return (key[1] || key[2]).toLowerCase();
    return { Minus: '-', Equal: '=' }[code];
  }
  // Ctrl with a punctuation key gives a control character.
  const CTRL_PUNCTUATION = { BracketLeft: 27, Backslash: 28, BracketRight: 29, Digit6: 30, Minus: 31 };
  // What the browser keeps for itself with Ctrl: reload, tabs and windows, the address bar, copy,
  // zoom. Meta (the Command or Windows key) and Ctrl+Shift combinations are always the browser's.
  const BROWSER_CTRL = new Set(['KeyR', 'KeyW', 'KeyT', 'KeyN', 'KeyQ', 'KeyL', 'KeyC', 'Insert', 'Tab', 'PageUp',
    'PageDown', 'Equal', 'Minus', 'Digit0', 'NumpadAdd', 'NumpadSubtract', 'F4']);
  // Full screen and the developer tools, unshifted.
  const BROWSER_KEYS = new Set(['F11', 'F12']);

  function browserKeeps(e) {
    if (e.metaKey) return true;
    if (e.ctrlKey && e.shiftKey) return true;
    if (e.ctrlKey && !e.altKey && BROWSER_CTRL.has(e.code)) return true;
    if (e.altKey && (e.key === 'F4' || e.key === 'Tab')) return true;
    // Reload, in all its forms.
    if (e.key === 'F5') return true;
    // Tab and Shift+Tab move the keyboard focus on, so that it can leave the screen; the viewer ignores them.
    if (e.key === 'Tab' && !e.ctrlKey && !e.altKey) return true;
    return !e.ctrlKey && !e.altKey && !e.shiftKey && BROWSER_KEYS.has(e.key);
  }

  function ordinary(code) { return { extended: false, code: code }; }
  function extended(code) { return { extended: true, code: code }; }

  // The PC key of a keydown, or null when it gives none (a modifier alone, a character code page 437
  // lacks) or the browser keeps it. toCp437 maps a Unicode character to its code, or undefined;
  // pcCodes holds the module's tables: modified(plain, held), an extended key's code with what is held,
  // and alt(character), the code of Alt with the key that types it; each 0 for none.
  function keyOf(e, toCp437, pcCodes) {
    if (browserKeeps(e)) return null;
    const altGraph = typeof e.getModifierState === 'function' && e.getModifierState('AltGraph');
    const ctrl = e.ctrlKey && !altGraph;
    const alt = e.altKey && !altGraph;
    const named = EXTENDED[e.key];
    if (named) {
      const code = pcCodes.modified(named, (e.shiftKey ? HELD_SHIFT : 0) | (ctrl ? HELD_CTRL : 0) | (alt ? HELD_ALT : 0));
      return code ? extended(code) : null;
    }
    switch (e.key) {
      case 'Escape': return alt ? extended(1) : ordinary(27);
      case 'Enter': return alt ? extended(28) : ordinary(ctrl ? 10 : 13);
      case 'Backspace': return alt ? extended(14) : ordinary(ctrl ? 127 : 8);
      case 'Tab': return null;  // only Ctrl+Alt+Tab comes this far: the PC gives nothing for it
      default: break;
    }
    if (alt && !ctrl) {
      const place = placeOf(e.code);
      const code = place ? pcCodes.alt(place.charCodeAt(0)) : 0;
      return code ? extended(code) : null;
    }
    if (ctrl && !alt) {
      const letter = /^Key([A-Z])$/.exec(e.code);
      if (letter) return ordinary(letter[1].charCodeAt(0) - 64);
      if (e.code === 'Digit2') return extended(3);  // Ctrl-@: a zero character, given as 0 then 3
      return CTRL_PUNCTUATION[e.code] ? ordinary(CTRL_PUNCTUATION[e.code]) : null;
    }
    if (ctrl || alt) return null;
    const chars = Array.from(e.key);
    if (chars.length !== 1) return null;  // a named key without a PC code, or a modifier
    const c = chars[0].codePointAt(0);
    if (c >= 32 && c < 127) return ordinary(c);
    const code = toCp437(chars[0]);
    return code === undefined || code === 0 ? null : ordinary(code);
  }

  // The module's key tables, as keyOf takes them.
  function pcCodesOf(exports) { return { modified: exports.qlhelp_modified_key, alt: exports.qlhelp_alt_key }; }

  // ---- The settings file: config=HEX in the address is read as the file's bytes.

  // undefined when the address names no settings file, null when it is not hexadecimal byte pairs. It
  // may come in the fragment (#config=...), which is never sent to a server and so may be as long as
  // a file; the fragment's wins over the query's.
  function settingsFromQuery(search, fragment = '') {
    let params = new URLSearchParams(fragment.replace(/^#/, ''));
    if (!params.has('config')) params = new URLSearchParams(search);
    if (!params.has('config')) return undefined;
    const hex = params.get('config').trim();
    if (!/^(?:[0-9a-fA-F]{2})*$/.test(hex)) return null;
    // As much of it as of a file.
    const bytes = new Uint8Array(Math.min(hex.length / 2, MAX_SETTINGS_BYTES));
    for (let i = 0; i < bytes.length; ++i) bytes[i] = parseInt(hex.substr(2 * i, 2), 16);
    return bytes;
  }

  // ---- One run of the module: a new instance, suspended and resumed through asyncify.

  class RunEnded extends Error {
    constructor(status) { super('the viewer ended'); this.status = status; }
  }

  const ASYNCIFY_SAVE_BYTES = 4096;
  const UNWINDING = 1;

  class Run {
    // settings: the file's bytes, or null for none. display(frame) shows a screen; ended(run) is
    // told when the viewer has ended or failed.
    constructor(module, settings, display, ended) {
      this.module = module;
      this.settings = settings;
      this.display = display;
      this.ended = ended;
      this.queue = [];
      this.frame = new Uint16Array(CELLS);
      this.written = new Uint16Array(CELLS);
      this.state = 'starting';  // running, waiting (a timed wait), idle (waits for the user), ended
      this.status = undefined;
      this.error = undefined;
      this.counts = { waits: 0, presents: 0, timers: 0 };
      this.presentedAt = undefined;  // performance.now() of the last present
      this.timer = undefined;
      this.rewinding = false;
      this.idleWaiters = [];
      this.exports = undefined;
    }

    // A new instance of the module; nothing of it runs yet.
    instantiate() {
      const run = this;
      const imports = {
        qlhelp: {
          wait: (ms) => run.onWait(ms),
          now: () => Math.floor(performance.now() - run.startedAt) | 0,
          next_event: (address) => run.onNextEvent(address),
          present: (shown, written) => run.onPresent(shown, written),
          exit: (status) => { throw new RunEnded(status); },
        },
      };
      this.exports = new WebAssembly.Instance(this.module, imports).exports;
    }

    start() {
      this.startedAt = performance.now();
      if (this.settings) {
        this.settingsAt = this.exports.qlhelp_alloc(Math.max(this.settings.length, 1));
        new Uint8Array(this.exports.memory.buffer, this.settingsAt, this.settings.length).set(this.settings);
      } else {
        this.settingsAt = 0;
      }
      this.saveAt = this.exports.qlhelp_alloc(ASYNCIFY_SAVE_BYTES);
      this.enter();
    }

    // Into the module: the first time, and each time a suspended wait is over.
    enter() {
      this.state = 'running';
      try {
        this.exports.qlhelp_run(this.settingsAt, this.settings ? this.settings.length : -1);
      } catch (e) {
        this.finish(e instanceof RunEnded ? e.status : undefined, e instanceof RunEnded ? undefined : e);
        return;
      }
      if (this.exports.asyncify_get_state() !== UNWINDING) {
        this.finish(undefined, new Error('the viewer returned without ending'));
        return;
      }
      this.exports.asyncify_stop_unwind();
      if (this.waitMs < 0) {
        this.state = 'idle';
        this.settle();
      } else {
        this.state = 'waiting';
        this.counts.timers++;
        this.timer = setTimeout(() => this.wake(), this.waitMs);
      }
    }

    onWait(ms) {
      if (this.rewinding) {
        // Back from the suspension: the wait is over.
        this.rewinding = false;
        this.exports.asyncify_stop_rewind();
        return;
      }
      this.counts.waits++;
      if (this.queue.length > 0) return;  // something came already: no need to wait
      const view = new Int32Array(this.exports.memory.buffer, this.saveAt, 2);
      view[0] = this.saveAt + 8;
      view[1] = this.saveAt + ASYNCIFY_SAVE_BYTES;
      this.waitMs = ms;
      this.exports.asyncify_start_unwind(this.saveAt);
    }

    wake() {
      if (this.state !== 'idle' && this.state !== 'waiting') return;
      clearTimeout(this.timer);
      this.timer = undefined;
      this.rewinding = true;
      this.exports.asyncify_start_rewind(this.saveAt);
      this.enter();
    }

    onNextEvent(address) {
      const event = this.queue.shift();
      if (!event) return 0;
      new Int32Array(this.exports.memory.buffer, address, 4).set(event);
      return event[0];
    }

    onPresent(shown, written) {
      this.frame = new Uint16Array(this.exports.memory.buffer, shown, CELLS).slice();
      this.written = new Uint16Array(this.exports.memory.buffer, written, CELLS).slice();
      this.counts.presents++;
      this.presentedAt = performance.now();
      this.display(this.frame, this.written);
    }

    // An input from the page: [kind, a, b, c] as the module's page_event.
    push(event) {
      if (this.state === 'ended') return;
      // Not bounded here: the push wakes a waiting module, which takes every input at once into its
      // own bounded key queue, the one that keeps an Escape.
      this.queue.push(event);
      this.wake();
    }

    key(key) { this.push([1, key.extended ? 1 : 0, key.code, 0]); }
    mouse(column, row, buttons) { this.push([2, column, row, buttons]); }

    stop() {
      clearTimeout(this.timer);
      this.timer = undefined;
      this.state = 'ended';
      this.settle();
    }

    finish(status, error) {
      this.status = status;
      this.error = error;
      this.stop();
      this.ended(this);
    }

    // For whoever drives the page: resolved once the viewer waits for nothing but the user, or has ended.
    whenIdle() {
      return new Promise((resolve) => { this.idleWaiters.push(resolve); this.settle(); });
    }

    settle() {
      if (!(this.state === 'ended' || (this.state === 'idle' && this.queue.length === 0))) return;
      const waiters = this.idleWaiters;
      this.idleWaiters = [];
      for (const resolve of waiters) resolve(this.state);
    }
  }

  // ---- The screen: 25 rows of runs of one attribute, as DOM text that can be selected and copied.

  // The font the screen is drawn in; its cell is measured once, on a canvas, which lays nothing out.
  const SCREEN_FONT = '"DejaVu Sans Mono", "Cascadia Mono", Consolas, Menlo, monospace';
  // Never smaller than this (CSS px): past it the page scrolls instead.
  const LEAST_FONT_PX = 12;

  // A cell's width and the glyphs' height (ascent and descent, where the backgrounds reach), per pixel
  // of font size.
  function cellMetrics() {
    const context = document.createElement('canvas').getContext('2d');
    const fallback = { width: 0.6021, height: 1.1641 };  // DejaVu Sans Mono's
    if (!context) return fallback;
    context.font = '100px ' + SCREEN_FONT;
    const m = context.measureText('\u2588'.repeat(COLUMNS));
    const height = (m.fontBoundingBoxAscent + m.fontBoundingBoxDescent) / 100;
    return { width: m.width / COLUMNS / 100 || fallback.width, height: height > 0 ? height : fallback.height };
  }

  class Screen {
    constructor(element, glyphs) {
      this.element = element;
      this.glyphs = glyphs;
      this.rows = [];
      this.shown = new Uint16Array(CELLS);
      this.drawn = false;
      this.metrics = cellMetrics();
      element.textContent = '';
      element.style.fontFamily = SCREEN_FONT;
      for (let row = 0; row < ROWS; ++row) {
        const div = document.createElement('div');
        // The grid is what the eye reads; a screen reader is given the topics and the page apart.
        div.setAttribute('aria-hidden', 'true');
        element.appendChild(div);
        this.rows.push(div);
      }
    }

    draw(frame) {
      for (let row = 0; row < ROWS; ++row) {
        const from = row * COLUMNS;
        let same = this.drawn;
        for (let i = from; same && i < from + COLUMNS; ++i) same = frame[i] === this.shown[i];
        if (!same) this.drawRow(row, frame);
      }
      this.shown.set(frame);
      this.drawn = true;
    }

    drawRow(row, frame) {
      const div = this.rows[row];
      const runs = document.createDocumentFragment();
      const from = row * COLUMNS;
      for (let start = from; start < from + COLUMNS;) {
        const attribute = frame[start] >> 8;
        let end = start;
        let text = '';
        while (end < from + COLUMNS && frame[end] >> 8 === attribute) text += this.glyphs[frame[end++] & 0xFF];
        // The run's colours on the outer span, its text in an inner one, which the style sheet paints
        // after every row's backgrounds: a glyph's foot (an underscore) that reaches into the row below
        // stays above that row's background.
        const span = document.createElement('span');
        span.className = 'f' + (attribute & 15) + ' b' + (attribute >> 4);
        span.appendChild(document.createElement('span')).textContent = text;
        runs.appendChild(span);
        start = end;
      }
      div.replaceChildren(runs);
    }

    // The text cell under a point of the window, clamped to the screen.
    cellAt(clientX, clientY) {
      const box = this.element.getBoundingClientRect();
      const clamp = (v, n) => Math.min(n - 1, Math.max(0, v));
      return {
        column: clamp(Math.floor((clientX - box.left) * COLUMNS / box.width), COLUMNS),
        row: clamp(Math.floor((clientY - box.top) * ROWS / box.height), ROWS),
      };
    }

    // The largest whole font size at which all 80 columns and 25 rows fit in the room given (CSS px),
    // but never below the least. Rows are a whole number of device pixels, a little shorter than the
    // glyphs: each row's backgrounds and frame lines reach into the next, so nothing between them shows
    // at any scale.
    fit(width, height, deviceRatio) {
      const m = this.metrics;
      const size = Math.max(LEAST_FONT_PX, Math.floor(Math.min(width / (COLUMNS * m.width), height / (ROWS * m.height))));
      const row = Math.max(1, Math.floor(size * m.height * deviceRatio - 1)) / deviceRatio;
      this.element.style.fontSize = size + 'px';
      this.element.style.lineHeight = row + 'px';
    }
  }

  // ---- What a screen reader is given: the topics as a list box (the screen itself, which has the
  // keyboard), the page's text as a region, and after each change of topic a polite note of the topic's
  // name and its page. All of it is read from the screen as the viewer wrote it, so it says what the
  // screen shows.

  const LIST_TOP = 4;        // the topics are on rows 4..21 at column 2, 15 characters each
  const LIST_COLUMN = 2;
  const NAME_WIDTH = 15;
  const TOPICS = 18;
  const AREA_LEFT = 19;      // the working area: columns 19..78 of rows 4..21
  const AREA_RIGHT = 78;

  // Box drawing, blocks and shades are the pictures' lines, and the arrows point its labels at its parts:
  // left out of what is read, where they would be heard as a string of "up arrow".
  const DRAWING = /[\u2190-\u2195\u21A8\u2500-\u259F\u25A0\u25B2\u25BA\u25BC\u25C4]/g;

  class Reading {
    // list: the screen element; region, note: where the page's text and the note go; choose(topic)
    // picks a topic as a click on its name would.
    constructor(list, region, note, glyphs, choose) {
      this.list = list;
      this.region = region;
      this.note = note;
      this.glyphs = glyphs;
      this.options = [];
      this.selected = -1;
      this.said = undefined;
      list.setAttribute('role', 'listbox');
      list.setAttribute('aria-label', 'Help topics');
      for (let topic = 0; topic < TOPICS; ++topic) {
        const option = document.createElement('span');
        option.id = 'topic-' + (topic + 1);
        option.className = 'unseen';
        option.setAttribute('role', 'option');
        option.setAttribute('aria-selected', 'false');
        // A screen reader's activation (a double tap on a phone) is a click on the name.
        option.addEventListener('click', () => choose(topic));
        list.appendChild(option);
        this.options.push(option);
      }
    }

    text(frame, row, from, to) {
      let s = '';
      for (let column = from; column <= to; ++column) s += this.glyphs[frame[row * COLUMNS + column] & 0xFF];
      return s.replace(DRAWING, ' ').replace(/\s+/g, ' ').trim();
    }

    // The topic in the highlight: the one name whose colours differ from all the others'.
    selectedTopic(frame) {
      const looks = [];
      for (let topic = 0; topic < TOPICS; ++topic) looks.push(frame[(LIST_TOP + topic) * COLUMNS + LIST_COLUMN] >> 8);
      const alone = looks.filter((look) => looks.indexOf(look) === looks.lastIndexOf(look));
      return alone.length === 1 ? looks.indexOf(alone[0]) : -1;
    }

    update(frame) {
      for (let topic = 0; topic < TOPICS; ++topic) {
        const name = this.text(frame, LIST_TOP + topic, LIST_COLUMN, LIST_COLUMN + NAME_WIDTH - 1);
        if (this.options[topic].textContent !== name) this.options[topic].textContent = name;
      }
      const selected = this.selectedTopic(frame);
      if (selected !== this.selected) {
        if (this.selected >= 0) this.options[this.selected].setAttribute('aria-selected', 'false');
        if (selected >= 0) {
          this.options[selected].setAttribute('aria-selected', 'true');
          this.list.setAttribute('aria-activedescendant', this.options[selected].id);
        } else {
          this.list.removeAttribute('aria-activedescendant');
        }
        this.selected = selected;
      }
      const lines = [];
      for (let row = LIST_TOP; row < LIST_TOP + TOPICS; ++row) {
        const line = this.text(frame, row, AREA_LEFT, AREA_RIGHT);
        if (line) lines.push(line);
      }
      const name = selected >= 0 ? this.options[selected].textContent : '';
      const said = name + '\n' + lines.join('\n');
      if (said === this.said) return;
      const paragraphs = (heading) => [heading, ...lines.map((line) => {
        const p = document.createElement('p');
        p.textContent = line;
        return p;
      })];
      const heading = document.createElement('h2');
      heading.textContent = name || 'Help page';
      this.region.replaceChildren(...paragraphs(heading));
      this.region.setAttribute('aria-label', heading.textContent);
      // The first page is read with the list when the screen takes the focus; each one after it is told.
      if (this.said !== undefined) {
        const title = document.createElement('p');
        title.textContent = name;
        this.note.replaceChildren(...paragraphs(title));
      }
      this.said = said;
    }
  }

  // ---- The page

  // The window's layout size in CSS pixels (its width and height in vw and vh): the style sheet turns
  // them into lengths, which a style recalculation gives without laying the page out (the document's own
  // measures would lay it out, and on a phone innerWidth is the part zoomed to, which may be wider).
  function viewport() {
    const style = getComputedStyle(document.documentElement);
    const length = (name, otherwise) => {
      const value = style.getPropertyValue(name).trim();
      return /^[\d.]+px$/.test(value) ? parseFloat(value) : otherwise;
    };
    return { width: length('--view-width', window.innerWidth), height: length('--view-height', window.innerHeight),
      ratio: window.devicePixelRatio || 1 };
  }

  function decodeBase64(text) {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  class PageProblem extends Error {}

  async function compileModule() {
    if (typeof global.QLHELP_WASM_BASE64 === 'string') {
      const bytes = decodeBase64(global.QLHELP_WASM_BASE64);
      // Compiled at once, so that the first screen comes with the page's first paint; browsers that
      // refuse to compile on the main thread are given the time they want.
      try {
        return new WebAssembly.Module(bytes);
      } catch (e) {
        return WebAssembly.compile(bytes);
      }
    }
    if (location.protocol === 'file:') {
      throw new PageProblem('Opened from a file, this page cannot load qlhelp.wasm (the browser refuses it): ' +
        'open qlhelp.html instead, which carries the viewer within it, or serve this folder over HTTP.');
    }
    // The served page asks for the module as it starts to be read (a failure there is asked again here).
    const early = global.QLHELP_WASM_FETCH;
    global.QLHELP_WASM_FETCH = undefined;
    const response = (early && await early) || await fetch('qlhelp.wasm');
    if (!response.ok) throw new PageProblem('The viewer (qlhelp.wasm) could not be loaded: ' + response.status + ' ' + response.statusText + '.');
    // Compiling while the bytes arrive needs the right type; a server that sends another gets the slow way.
    if ((response.headers.get('Content-Type') || '').split(';')[0].trim() === 'application/wasm') {
      return WebAssembly.compileStreaming(response);
    }
    return WebAssembly.compile(await response.arrayBuffer());
  }

  function page() {
    const element = document.getElementById('screen');
    const status = document.getElementById('status');
    const again = document.getElementById('again');
    const picker = document.getElementById('settings');
    const bar = document.getElementById('bar');
    const region = document.getElementById('page');
    const note = document.getElementById('note');
    const api = { run: undefined, runs: 0, timing: { scriptStart: performance.now() }, ready: undefined };
    global.qlhelp = api;

    const say = (text) => { status.textContent = text; };

    if (typeof WebAssembly !== 'object' || typeof WebAssembly.Instance !== 'function') {
      say('This browser cannot run WebAssembly, which the viewer needs. Open the page in a browser that can, ' +
        'or run the viewer in a terminal.');
      bar.querySelector('#pick').hidden = true;
      api.ready = Promise.resolve();
      return;
    }

    let module;
    let screen;
    let reading;
    let toCp437;
    let settings = null;
    let settingsName = 'no settings file';
    let last = null;  // what the viewer was last told of the mouse

    // The glyphs come from the module's own code page 437 chart.
    function makeScreen(chart) {
      const glyphs = [];
      const codes = new Map();
      for (let code = 0; code < 256; ++code) {
        const text = String.fromCodePoint(chart(code));
        glyphs.push(text);
        if (!codes.has(text)) codes.set(text, code);
      }
      toCp437 = (character) => codes.get(character);
      screen = new Screen(element, glyphs);
      reading = new Reading(element, region, note, glyphs, chooseTopic);
      // Hidden until there is a page to read in it: without the script it would be an empty landmark.
      region.hidden = false;
      // Only now is there a screen to take the keyboard: without the script there is nothing to focus.
      element.tabIndex = 0;
      // While the page is still being read it has not been laid out, and anything that knows the window's
      // size would force a layout: then the screen is fitted once laid out, before that frame is painted.
      if (typeof ResizeObserver === 'function' && document.readyState === 'loading') {
        const first = new ResizeObserver(() => { first.disconnect(); fitScreen(); });
        first.observe(element);
      } else {
        fitScreen();
      }
    }

    // The browser's zoom, as a factor over the zoom the page opened at: a zoom changes the device pixel
    // ratio and shrinks the window's CSS size by as much, while the window keeps its size on the display
    // (a move to a display of another scale keeps the CSS size instead). The screen is fitted to the
    // window as it would be unzoomed, so that zooming in makes the text larger and the page scrolls.
    // The tab keeps what it was last fitted at, so that a page reloaded while zoomed stays zoomed.
    let zoom = 1;
    let seen;
    // A zoom may reach the page as two changes, the size and then the ratio or the other way round (an
    // emulated one in Firefox does), neither a zoom alone: a change soon after another is also judged
    // against the window as it was before that one.
    let prior;
    const kept = (a, b) => Math.abs(a - b) <= Math.max(2, 0.02 * b);
    function zoomed(now, before, zoomBefore) {
      if (now.ratio === before.ratio || !kept(now.width * now.ratio, before.width * before.ratio) ||
          !kept(now.height * now.ratio, before.height * before.ratio)) return zoomBefore;
      const factor = zoomBefore * now.ratio / before.ratio;
      return Math.abs(factor - 1) < 0.01 ? 1 : factor;
    }
    function trackZoom() {
      const now = viewport();
      if (!seen) {
        try {
          const last = JSON.parse(sessionStorage.getItem('qlhelp-fitted') || 'null');
          if (last && last.width > 0 && last.height > 0 && last.ratio > 0 && last.zoom > 0) zoom = zoomed(now, last, last.zoom);
        } catch (e) {
          // No storage here (a page from disk in some browsers): the zoom the page opens at counts as none.
        }
        seen = now;
      }
      if (now.width !== seen.width || now.height !== seen.height || now.ratio !== seen.ratio) {
        const at = performance.now();
        const step = zoomed(now, seen, zoom);
        const pair = prior && at - prior.at <= 500 ? prior : undefined;
        prior = { view: seen, zoom, at };
        if (step !== zoom) {
          zoom = step;
        } else if (pair) {
          const across = zoomed(now, pair.view, pair.zoom);
          if (across !== pair.zoom) zoom = across;
        }
      }
      seen = now;
      try {
        sessionStorage.setItem('qlhelp-fitted', JSON.stringify({ ...now, zoom }));
      } catch (e) {
        // As above.
      }
    }

    // The bar's height as last laid out (a resize observer says, so fitting never forces a layout); until
    // then, one line of it.
    let barHeight = 34;
    let fittedBarHeight;
    function fitScreen() {
      trackZoom();
      fittedBarHeight = barHeight;
      screen.fit(seen.width * zoom - 16, seen.height * zoom - barHeight - 16, seen.ratio);
    }

    // A topic picked in the list box as a click on its name picks it.
    function chooseTopic(topic) {
      const run = api.run;
      if (!run || run.state === 'ended') return;
      const column = LIST_COLUMN;
      const row = LIST_TOP + topic;
      run.mouse(column, row, 1);
      run.mouse(column, row, 0);
      last = { column, row, buttons: 0 };
    }

    function startRun() {
      if (api.run) api.run.stop();
      api.runs++;
      last = null;
      again.hidden = true;
      element.removeAttribute('aria-disabled');
      say('Settings: ' + settingsName + '.');
      const run = new Run(module, settings, (frame, written) => {
        if (api.timing.firstPresent === undefined) api.timing.firstPresent = performance.now();
        screen.draw(frame);
        reading.update(written);
      }, (ended) => {
        if (ended.error) {
          say('The viewer stopped with an error (' + ended.error.message + '). ');
        } else {
          say('The viewer has ended; its last screen stays as it was. ');
        }
        // The list stays as the screen shows it, but no longer answers: a screen reader says so.
        element.setAttribute('aria-disabled', 'true');
        again.hidden = false;
        again.focus();
      });
      api.run = run;
      run.instantiate();
      if (!screen) makeScreen(run.exports.qlhelp_unicode);
      run.start();
      // The first time only once the first screen has been drawn: focusing lays the page out.
      const focus = () => { if (api.run === run && run.state !== 'ended') element.focus({ preventScroll: true }); };
      if (api.runs > 1) {
        focus();
        return Promise.resolve();
      }
      // (A tab opened in the background draws no frame: it is focused a little later all the same.)
      return new Promise((resolve) => {
        let late;
        const once = () => {
          if (late === undefined) return;
          clearTimeout(late);
          late = undefined;
          focus();
          resolve();
        };
        late = setTimeout(once, 250);
        requestAnimationFrame(() => setTimeout(once));
      });
    }

    async function useFile(file) {
      // Until the module is there (or when it could not be had) there is no viewer to start.
      if (!module) return;
      let bytes;
      try {
        bytes = new Uint8Array(await file.slice(0, MAX_SETTINGS_BYTES).arrayBuffer());
      } catch (e) {
        // A folder, or a file gone or unreadable: the run goes on as it was.
        say(file.name + ' could not be read; the settings stay as they were (' + settingsName + ').');
        return;
      }
      settings = bytes;
      settingsName = file.name + ' (' + file.size + ' bytes)';
      startRun();
    }

    // Keys go to the viewer while the screen has the focus.
    element.addEventListener('keydown', (e) => {
      if (!api.run || e.isComposing) return;
      const key = keyOf(e, toCp437, pcCodesOf(api.run.exports));
      if (!key) return;
      e.preventDefault();
      api.timing.keyAt = e.timeStamp;
      api.run.key(key);
    });

    // The mouse: a cell and the buttons, sent when either changes. A drag goes on outside the screen
    // (the pointer is captured); Shift+drag is the browser's, to select text.
    let selecting = false;
    function sendMouse(e) {
      if (!api.run) return;
      const cell = screen.cellAt(e.clientX, e.clientY);
      const buttons = e.buttons & 7;
      if (last && last.column === cell.column && last.row === cell.row && last.buttons === buttons) return;
      last = { column: cell.column, row: cell.row, buttons: buttons };
      api.run.mouse(cell.column, cell.row, buttons);
    }
    element.addEventListener('pointerdown', (e) => {
      if (e.shiftKey) { selecting = true; return; }
      e.preventDefault();
      element.focus({ preventScroll: true });
      element.setPointerCapture(e.pointerId);
      sendMouse(e);
    });
    element.addEventListener('pointermove', (e) => { if (!selecting) sendMouse(e); });
    element.addEventListener('pointerup', (e) => {
      if (selecting) { selecting = e.buttons !== 0; return; }
      sendMouse(e);
    });
    element.addEventListener('pointercancel', (e) => { selecting = false; sendMouse(e); });
    element.addEventListener('contextmenu', (e) => e.preventDefault());

    again.addEventListener('click', () => startRun());
    picker.addEventListener('change', () => { if (picker.files.length > 0) useFile(picker.files[0]); });
    document.addEventListener('dragover', (e) => { e.preventDefault(); document.body.classList.add('dropping'); });
    document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
    document.addEventListener('drop', (e) => {
      e.preventDefault();
      document.body.classList.remove('dropping');
      if (e.dataTransfer.files.length > 0) useFile(e.dataTransfer.files[0]);
    });
    window.addEventListener('resize', () => { if (screen) fitScreen(); });
    // A display of another scale: the rows are placed on its pixels.
    (function watchRatio() {
      if (typeof matchMedia !== 'function') return;
      const query = matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
      query.addEventListener('change', function changed() {
        query.removeEventListener('change', changed);
        if (screen) fitScreen();
        watchRatio();
      });
    })();
    // The bar under the screen grows when its message or buttons take another line: the screen makes room.
    if (typeof ResizeObserver === 'function') {
      new ResizeObserver((entries) => {
        const entry = entries[entries.length - 1];
        barHeight = entry.borderBoxSize ? entry.borderBoxSize[0].blockSize : entry.target.offsetHeight;
        if (screen && barHeight !== fittedBarHeight) fitScreen();
      }).observe(bar);
    }

    api.ready = compileModule().then((compiled) => {
      module = compiled;
      api.timing.compiled = performance.now();
      const fromAddress = settingsFromQuery(location.search, location.hash);
      if (fromAddress === null) {
        settingsName = 'none (the address\'s config= is not hexadecimal byte pairs)';
      } else if (fromAddress !== undefined) {
        settings = fromAddress;
        settingsName = 'from the address (' + fromAddress.length + ' bytes)';
      }
      return startRun();
    }, (problem) => {
      say(problem instanceof PageProblem ? problem.message : 'The viewer could not be started: ' + problem.message);
      bar.querySelector('#pick').hidden = true;
    });
  }

  if (typeof module === 'object' && module.exports) {
    module.exports = { keyOf, pcCodesOf, browserKeeps, settingsFromQuery };
  } else {
    page();
  }
})(typeof window === 'object' ? window : globalThis);
