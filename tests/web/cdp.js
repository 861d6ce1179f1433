// A small driver for headless Chromium over the DevTools protocol on a pipe (--remote-debugging-pipe:
// the browser reads commands on its fd 3 and writes answers on fd 4, each a JSON text ended by a NUL).
// No port is opened and no package is needed.
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const CHROMIUM = process.env.QLHELP_CHROMIUM || '/usr/bin/chromium-headless-shell';
const VIEWPORT = { width: 1400, height: 900 };  // input outside the viewport is dropped

class Browser {
  static async launch() {
    if (!fs.existsSync(CHROMIUM)) {
      throw new Error(CHROMIUM + ' is missing: install the Debian package chromium-headless-shell (scripts/install-deps web)');
    }
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'qlhelp-chromium-'));
    const args = ['--remote-debugging-pipe', '--user-data-dir=' + profile, '--headless', '--disable-gpu',
      '--no-first-run', '--no-default-browser-check', '--disable-dev-shm-usage', '--disable-extensions',
      '--disable-background-networking', '--disable-component-update', '--disable-sync', '--mute-audio',
      '--window-size=' + VIEWPORT.width + ',' + VIEWPORT.height, 'about:blank'];
    // Chromium refuses to start as root inside its sandbox.
    if (typeof process.getuid === 'function' && process.getuid() === 0) args.unshift('--no-sandbox');
    const child = spawn(CHROMIUM, args, { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
    const browser = new Browser(child, profile);
    await browser.send('Target.setDiscoverTargets', { discover: true });
    return browser;
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    this.stderr = '';
    this.exited = false;
    let buffer = Buffer.alloc(0);
    child.stdio[4].on('data', (chunk) => {
      buffer = Buffer.concat([buffer, chunk]);
      for (let end = buffer.indexOf(0); end >= 0; end = buffer.indexOf(0)) {
        const message = JSON.parse(buffer.subarray(0, end).toString('utf8'));
        buffer = buffer.subarray(end + 1);
        this.dispatch(message);
      }
    });
    child.stderr.on('data', (chunk) => { this.stderr = (this.stderr + chunk).slice(-4000); });
    child.on('exit', () => {
      this.exited = true;
      for (const { reject } of this.pending.values()) reject(new Error('Chromium ended: ' + this.stderr));
      this.pending.clear();
    });
  }

  dispatch(message) {
    if (message.id !== undefined) {
      const waiting = this.pending.get(message.id);
      this.pending.delete(message.id);
      if (!waiting) return;
      if (message.error) waiting.reject(new Error(waiting.method + ': ' + message.error.message));
      else waiting.resolve(message.result);
      return;
    }
    for (const listener of this.listeners.slice()) listener(message);
  }

  send(method, params = {}, sessionId = undefined) {
    if (this.exited) return Promise.reject(new Error('Chromium has ended: ' + this.stderr));
    const id = this.nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject, method });
      this.child.stdio[3].write(JSON.stringify(message) + '\0');
    });
  }

  on(listener) { this.listeners.push(listener); return () => { this.listeners = this.listeners.filter((l) => l !== listener); }; }

  async newPage() {
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    const page = new Page(this, targetId, sessionId);
    await page.init();
    return page;
  }

  async close() {
    if (!this.exited) {
      const ended = new Promise((resolve) => this.child.once('exit', resolve));
      this.send('Browser.close').catch(() => {});
      await Promise.race([ended, new Promise((resolve) => setTimeout(resolve, 3000))]);
      if (!this.exited) this.child.kill('SIGKILL');
    }
    // Helper processes may still write into the profile for a moment.
    for (let attempt = 0; attempt < 10; ++attempt) {
      try {
        fs.rmSync(this.profile, { recursive: true, force: true });
        return;
      } catch (e) {
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
    }
  }
}

class Page {
  constructor(browser, targetId, sessionId) {
    this.browser = browser;
    this.targetId = targetId;
    this.sessionId = sessionId;
    this.problems = [];  // console errors, uncaught exceptions, failed loads
    this.loaded = null;
    browser.on((message) => {
      if (message.sessionId !== sessionId) return;
      const p = message.params;
      if (message.method === 'Runtime.consoleAPICalled' && (p.type === 'error' || p.type === 'assert')) {
        this.problems.push('console.' + p.type + ': ' + p.args.map((a) => a.value ?? a.description).join(' '));
      } else if (message.method === 'Runtime.exceptionThrown') {
        this.problems.push('exception: ' + (p.exceptionDetails.exception?.description || p.exceptionDetails.text));
      } else if (message.method === 'Log.entryAdded' && p.entry.level === 'error') {
        this.problems.push('log: ' + p.entry.text + (p.entry.url ? ' (' + p.entry.url + ')' : ''));
      } else if (message.method === 'Page.loadEventFired' && this.loaded) {
        this.loaded();
      }
    });
  }

  send(method, params) { return this.browser.send(method, params, this.sessionId); }

  async init() {
    await Promise.all([this.send('Page.enable'), this.send('Runtime.enable'), this.send('Log.enable'),
      this.send('DOM.enable'), this.send('Performance.enable')]);
    await this.send('Emulation.setDeviceMetricsOverride',
      { width: VIEWPORT.width, height: VIEWPORT.height, deviceScaleFactor: 1, mobile: false });
  }

  async navigate(url) {
    const loaded = new Promise((resolve) => { this.loaded = resolve; });
    const answer = await this.send('Page.navigate', { url });
    if (answer.errorText) throw new Error('navigation to ' + url + ' failed: ' + answer.errorText);
    await loaded;
    this.loaded = null;
  }

  async evaluate(expression) {
    const { result, exceptionDetails } = await this.send('Runtime.evaluate',
      { expression, awaitPromise: true, returnByValue: true });
    if (exceptionDetails) throw new Error('in the page: ' + (exceptionDetails.exception?.description || exceptionDetails.text));
    return result.value;
  }

  // A key as a keyboard gives it: modifiers held, key down, key up.
  async key({ key, code = key, keyCode = 0, text = undefined, modifiers = 0 }) {
    const base = { key, code, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode, modifiers };
    await this.send('Input.dispatchKeyEvent', text === undefined ? { type: 'rawKeyDown', ...base } : { type: 'keyDown', text, ...base });
    await this.send('Input.dispatchKeyEvent', { type: 'keyUp', ...base });
  }

  // type: mouseMoved, mousePressed, mouseReleased; buttons: the buttons held after the event.
  mouse(type, x, y, button = 'none', buttons = 0, modifiers = 0) {
    return this.send('Input.dispatchMouseEvent', { type, x, y, button, buttons, clickCount: 1, modifiers });
  }

  async setFiles(selector, files) {
    const { root } = await this.send('DOM.getDocument', { depth: 0 });
    const { nodeId } = await this.send('DOM.querySelector', { nodeId: root.nodeId, selector });
    await this.send('DOM.setFileInputFiles', { nodeId, files });
  }

  async screenshot(file) {
    const { data } = await this.send('Page.captureScreenshot', { format: 'png' });
    fs.writeFileSync(file, Buffer.from(data, 'base64'));
  }

  async metrics() {
    const { metrics } = await this.send('Performance.getMetrics');
    return Object.fromEntries(metrics.map((m) => [m.name, m.value]));
  }

  close() { return this.browser.send('Target.closeTarget', { targetId: this.targetId }); }
}

module.exports = { Browser, VIEWPORT };
