// A small driver for headless Firefox over WebDriver BiDi (--remote-debugging-port: the browser says on
// stderr where its WebSocket listens), through the tests' own WebSocket client, which any Node from 18
// on runs without a flag; no package is needed. Its pages answer as tests/web/cdp.js's do: navigate, evaluate, key, mouse.
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { connect } = require('./websocket');

const FIREFOX = process.env.QLHELP_FIREFOX || ['/usr/bin/firefox-esr', '/usr/bin/firefox'].find((f) => fs.existsSync(f));

// Nothing reached but the page: no updates, studies, reports or first-run pages.
const PREFERENCES = {
  'app.update.disabledForTesting': true, 'browser.shell.checkDefaultBrowser': false,
  'browser.startup.homepage_override.mstone': 'ignore', 'datareporting.policy.dataSubmissionEnabled': false,
  'toolkit.telemetry.reportingpolicy.firstRun': false, 'app.normandy.enabled': false, 'messaging-system.rsexperimentloader.enabled': false,
  'browser.safebrowsing.malware.enabled': false, 'browser.safebrowsing.phishing.enabled': false,
  'network.connectivity-service.enabled': false, 'network.captive-portal-service.enabled': false,
  'extensions.update.enabled': false, 'browser.region.network.url': '', 'services.settings.server': 'data:,',
};

// WebDriver's key values for the keys the tests press.
const KEY_VALUES = { ArrowUp: '\uE013', ArrowDown: '\uE015', ArrowLeft: '\uE012', ArrowRight: '\uE014', Escape: '\uE00C',
  Enter: '\uE007', Tab: '\uE004', F1: '\uE031' };
const SHIFT = '\uE008';
const BUTTONS = { left: 0, middle: 1, right: 2 };

class Firefox {
  static available() { return Boolean(FIREFOX); }

  static async launch() {
    if (!FIREFOX) throw new Error('Firefox is missing: install the Debian package firefox-esr (scripts/install-deps web)');
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'qlhelp-firefox-'));
    fs.writeFileSync(path.join(profile, 'user.js'),
      Object.entries(PREFERENCES).map(([k, v]) => 'user_pref(' + JSON.stringify(k) + ', ' + JSON.stringify(v) + ');\n').join(''));
    const child = spawn(FIREFOX, ['--headless', '--no-remote', '--profile', profile, '--remote-debugging-port=0', 'about:blank'],
      { stdio: ['ignore', 'ignore', 'pipe'], env: { ...process.env, MOZ_CRASHREPORTER_DISABLE: '1' } });
    let stderr = '';
    const address = await new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error('Firefox gave no WebDriver BiDi address: ' + stderr)), 30000);
      child.stderr.on('data', (chunk) => {
        stderr = (stderr + chunk).slice(-8000);
        const found = /WebDriver BiDi listening on (ws:\/\/[^\s]+)/.exec(stderr);
        if (found) { clearTimeout(timer); resolve(found[1]); }
      });
      child.on('exit', () => { clearTimeout(timer); reject(new Error('Firefox ended: ' + stderr)); });
    });
    const socket = await connect(address + '/session');
    const browser = new Firefox(child, profile, socket);
    await browser.send('session.new', { capabilities: { alwaysMatch: { acceptInsecureCerts: false } } });
    await browser.send('session.subscribe', { events: ['log.entryAdded', 'network.beforeRequestSent'] });
    return browser;
  }

  constructor(child, profile, socket) {
    this.child = child;
    this.profile = profile;
    this.socket = socket;
    this.nextId = 1;
    this.pending = new Map();
    this.pages = new Map();  // context -> page, for the events
    this.exited = false;
    socket.onmessage = (event) => this.dispatch(JSON.parse(event.data));
    child.on('exit', () => {
      this.exited = true;
      for (const { reject } of this.pending.values()) reject(new Error('Firefox ended'));
      this.pending.clear();
    });
  }

  dispatch(message) {
    if (message.id !== undefined) {
      const waiting = this.pending.get(message.id);
      this.pending.delete(message.id);
      if (!waiting) return;
      if (message.type === 'error') waiting.reject(new Error(waiting.method + ': ' + message.error + ': ' + message.message));
      else waiting.resolve(message.result);
      return;
    }
    const p = message.params || {};
    const page = this.pages.get(p.source?.context || p.context);
    if (!page) return;
    if (message.method === 'log.entryAdded' && p.level === 'error') page.problems.push('log: ' + p.text);
    if (message.method === 'network.beforeRequestSent') page.requests.push(p.request.url);
  }

  send(method, params = {}) {
    if (this.exited) return Promise.reject(new Error('Firefox has ended'));
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject, method });
      this.socket.send(JSON.stringify({ id, method, params }));
    });
  }

  async newPage() {
    const { context } = await this.send('browsingContext.create', { type: 'tab' });
    const page = new FirefoxPage(this, context);
    this.pages.set(context, page);
    await page.setViewport(1400, 900, 1);
    return page;
  }

  async close() {
    if (!this.exited) {
      const ended = new Promise((resolve) => this.child.once('exit', resolve));
      this.send('browser.close').catch(() => {});
      await Promise.race([ended, new Promise((resolve) => setTimeout(resolve, 5000))]);
      if (!this.exited) this.child.kill('SIGKILL');
    }
    try { this.socket.close(); } catch (e) { /* gone with the browser */ }
    fs.rmSync(this.profile, { recursive: true, force: true });
  }
}

class FirefoxPage {
  constructor(browser, context) {
    this.browser = browser;
    this.context = context;
    this.problems = [];  // errors in the console
    this.requests = [];  // every URL the page asked for
  }

  send(method, params) { return this.browser.send(method, { context: this.context, ...params }); }

  async navigate(url) {
    await this.send('browsingContext.navigate', { url, wait: 'complete' });
  }

  // The expression's value, through JSON (BiDi's own serialisation is of no use to the tests).
  async evaluate(expression) {
    const answer = await this.browser.send('script.evaluate', {
      expression: 'Promise.resolve(' + expression + ').then((v) => JSON.stringify(v === undefined ? null : v))',
      target: { context: this.context }, awaitPromise: true, resultOwnership: 'none' });
    if (answer.type === 'exception') throw new Error('in the page: ' + answer.exceptionDetails.text);
    return JSON.parse(answer.result.value);
  }

  setViewport(width, height, devicePixelRatio) {
    return this.send('browsingContext.setViewport', { viewport: { width, height }, devicePixelRatio });
  }

  async key({ key, text, modifiers = 0 }) {
    const value = KEY_VALUES[key] || text || key;
    const actions = [];
    if (modifiers & 8) actions.push({ type: 'keyDown', value: SHIFT });
    actions.push({ type: 'keyDown', value }, { type: 'keyUp', value });
    if (modifiers & 8) actions.push({ type: 'keyUp', value: SHIFT });
    await this.send('input.performActions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
  }

  // As cdp.js's: type mouseMoved, mousePressed or mouseReleased, at a point of the viewport.
  async mouse(type, x, y, button = 'none') {
    const at = { type: 'pointerMove', x: Math.round(x), y: Math.round(y), duration: 0 };
    const actions = [at];
    if (type === 'mousePressed') actions.push({ type: 'pointerDown', button: BUTTONS[button] });
    if (type === 'mouseReleased') actions.push({ type: 'pointerUp', button: BUTTONS[button] });
    await this.send('input.performActions',
      { actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }] });
  }

  // A PNG of a box of the viewport (CSS pixels), base64, at the device pixel ratio.
  async screenshot(clip) {
    const { data } = await this.send('browsingContext.captureScreenshot',
      { origin: 'viewport', clip: { type: 'box', x: clip.x, y: clip.y, width: clip.width, height: clip.height } });
    return data;
  }

  async close() {
    this.browser.pages.delete(this.context);
    await this.send('browsingContext.close', {});
  }
}

module.exports = { Firefox };
