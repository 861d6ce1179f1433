// A WebSocket client of the tests' own (RFC 6455, ws:// only), for the WebDriver BiDi driver: Debian 12's
// Node 18 has no WebSocket at all, and Node 20's needs a flag that Node 18 refuses to start with. It
// speaks what a browser's BiDi server needs: text messages both ways, fragments, ping, close.
'use strict';
const crypto = require('crypto');
const net = require('net');

const GUID = '258EAFA5-E914-47DA-95CA-C5AB0DC85B11';
const TEXT = 0x1, CLOSE = 0x8, PING = 0x9, PONG = 0xa;

class Socket {
  constructor(stream) {
    this.stream = stream;
    this.onmessage = null;  // ({ data }) for each whole text message, as the browser's WebSocket gives
    this.onclose = null;
    this.buffer = Buffer.alloc(0);
    this.fragments = [];
    this.closed = false;
    stream.on('close', () => {
      this.closed = true;
      if (this.onclose) this.onclose();
    });
    stream.on('error', () => {});  // a close follows
  }

  receive(chunk) {
    this.buffer = this.buffer.length ? Buffer.concat([this.buffer, chunk]) : chunk;
    for (;;) {
      const frame = this.frame();
      if (!frame) return;
      this.handle(frame);
    }
  }

  // The next whole frame out of the buffer, or null until it has arrived.
  frame() {
    const b = this.buffer;
    if (b.length < 2) return null;
    let length = b[1] & 0x7f;
    let at = 2;
    if (length === 126) {
      if (b.length < 4) return null;
      length = b.readUInt16BE(2);
      at = 4;
    } else if (length === 127) {
      if (b.length < 10) return null;
      length = Number(b.readBigUInt64BE(2));
      at = 10;
    }
    const masked = (b[1] & 0x80) !== 0;  // a server must not mask, but undo it if one does
    const mask = masked ? b.subarray(at, at + 4) : null;
    if (masked) at += 4;
    if (b.length < at + length) return null;
    const payload = Buffer.from(b.subarray(at, at + length));
    if (mask) for (let i = 0; i < payload.length; i++) payload[i] ^= mask[i & 3];
    this.buffer = b.subarray(at + length);
    return { fin: (b[0] & 0x80) !== 0, opcode: b[0] & 0x0f, payload };
  }

  handle({ fin, opcode, payload }) {
    if (opcode === PING) return this.write(PONG, payload);
    if (opcode === PONG) return undefined;
    if (opcode === CLOSE) {
      if (!this.closed) this.write(CLOSE, payload.subarray(0, 2));
      this.stream.end();
      return undefined;
    }
    this.fragments.push(payload);  // text or binary, or a continuation of one
    if (!fin) return undefined;
    const data = Buffer.concat(this.fragments).toString('utf8');
    this.fragments = [];
    if (this.onmessage) this.onmessage({ data });
    return undefined;
  }

  // A client's frames are masked, always.
  write(opcode, payload) {
    if (this.closed || this.stream.destroyed) return;
    const mask = crypto.randomBytes(4);
    let header;
    if (payload.length < 126) {
      header = Buffer.from([0x80 | opcode, 0x80 | payload.length]);
    } else if (payload.length < 0x10000) {
      header = Buffer.alloc(4);
      header[0] = 0x80 | opcode;
      header[1] = 0x80 | 126;
      header.writeUInt16BE(payload.length, 2);
    } else {
      header = Buffer.alloc(10);
      header[0] = 0x80 | opcode;
      header[1] = 0x80 | 127;
      header.writeBigUInt64BE(BigInt(payload.length), 2);
    }
    const body = Buffer.from(payload);
    for (let i = 0; i < body.length; i++) body[i] ^= mask[i & 3];
    this.stream.write(Buffer.concat([header, mask, body]));
  }

  send(text) {
    if (this.closed) throw new Error('the WebSocket is closed');
    this.write(TEXT, Buffer.from(text, 'utf8'));
  }

  close() {
    if (this.closed) return;
    this.write(CLOSE, Buffer.from([0x03, 0xe8]));  // 1000, a normal close
    this.stream.end();
  }
}

// Opens ws://host:port/path and resolves once the server has accepted the upgrade.
function connect(address, timeoutMs = 30000) {
  const url = new URL(address);
  if (url.protocol !== 'ws:') return Promise.reject(new Error('only ws:// addresses: ' + address));
  const key = crypto.randomBytes(16).toString('base64');
  const accept = crypto.createHash('sha1').update(key + GUID).digest('base64');
  return new Promise((resolve, reject) => {
    const stream = net.connect(Number(url.port) || 80, url.hostname.replace(/^\[|\]$/g, ''));
    const fail = (why) => { stream.destroy(); reject(new Error('no WebSocket to ' + address + ': ' + why)); };
    const timer = setTimeout(() => fail('no answer'), timeoutMs);
    let head = Buffer.alloc(0);
    const onData = (chunk) => {
      head = Buffer.concat([head, chunk]);
      const end = head.indexOf('\r\n\r\n');
      if (end < 0) return;
      clearTimeout(timer);
      stream.off('data', onData);
      stream.off('error', onError);
      const lines = head.subarray(0, end).toString('latin1').split('\r\n');
      const headers = new Map(lines.slice(1).map((l) => {
        const colon = l.indexOf(':');
        return [l.slice(0, colon).trim().toLowerCase(), l.slice(colon + 1).trim()];
      }));
      if (!/^HTTP\/1\.1 101\b/.test(lines[0])) return fail(lines[0]);
      if (headers.get('sec-websocket-accept') !== accept) return fail('a wrong Sec-WebSocket-Accept');
      const socket = new Socket(stream);
      stream.on('data', (more) => socket.receive(more));
      resolve(socket);
      // Anything that came with the answer is read once the caller has had the socket and set onmessage.
      const rest = head.subarray(end + 4);
      if (rest.length) setImmediate(() => socket.receive(rest));
      return undefined;
    };
    const onError = (e) => { clearTimeout(timer); fail(e.message); };
    stream.on('data', onData);
    stream.on('error', onError);
    stream.on('connect', () => {
      stream.write('GET ' + url.pathname + url.search + ' HTTP/1.1\r\nHost: ' + url.host + '\r\nUpgrade: websocket\r\n' +
        'Connection: Upgrade\r\nSec-WebSocket-Key: ' + key + '\r\nSec-WebSocket-Version: 13\r\n\r\n');
    });
  });
}

module.exports = { connect };
