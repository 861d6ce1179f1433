// Puts the page together from web/ and the module: OUT/index.html with qlhelp.js and qlhelp.wasm for
// a web server, and OUT/qlhelp.html, one file with the script and the module inside it, which works
// when opened from disk (where the browser refuses to fetch files or load modules).
//
//   node web/build-page.js WEB_DIR OUT_DIR      (OUT_DIR holds qlhelp.wasm already)
'use strict';
const fs = require('fs');
const path = require('path');
const crypto = require('crypto');
const zlib = require('zlib');

const [webDir, outDir] = process.argv.slice(2);
const read = (name) => fs.readFileSync(path.join(webDir, name), 'utf8');
const template = read('index.html');
const style = read('qlhelp.css');
const script = read('qlhelp.js');
const wasm = fs.readFileSync(path.join(outDir, 'qlhelp.wasm'));

const hash = (text) => "'sha256-" + crypto.createHash('sha256').update(text, 'utf8').digest('base64') + "'";
// Without scripts the page hides what only the script can make good (the status, the picker).
const unscripted = /<noscript><style>([^<]*)<\/style><\/noscript>/.exec(template);
if (!unscripted) throw new Error('index.html has no style for a page without scripts');
// The page's icon, carried in the page: a browser that finds none asks the server for one, which the
// policy would refuse, and says so in its console.
const icon = 'data:image/svg+xml,' + encodeURIComponent("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 16 16'>" +
  "<rect width='16' height='16' fill='#0a0'/><rect x='1' y='3' width='6' height='2' fill='#aaa'/>" +
  "<rect x='8' y='3' width='7' height='10' fill='#000'/><rect x='1' y='7' width='6' height='1' fill='#000'/>" +
  "<rect x='1' y='10' width='6' height='1' fill='#000'/></svg>");
// Nothing but the page's own script, styles, icon and module runs; no other source is reached.
function policy(scripts, connect) {
  return ["default-src 'none'", 'script-src ' + scripts + " 'wasm-unsafe-eval'",
    'style-src ' + hash(style) + ' ' + hash(unscripted[1]), 'img-src data:',
    'connect-src ' + connect, "base-uri 'none'", "form-action 'none'"].join('; ');
}

function page(csp, scripts) {
  for (const part of scripts) {
    if (/<\/script|<!--/i.test(part)) throw new Error('an inline script would end early');
  }
  return template.replace('{{CSP}}', () => csp).replace('{{ICON}}', () => icon).replace('{{STYLE}}', () => style)
    .replace('{{HEAD}}', () => '')
    .replace('{{SCRIPTS}}', () => scripts.map((s) => '<script>' + s + '</script>').join('\n'));
}

fs.mkdirSync(outDir, { recursive: true });
// The script is asked for while the page is still being read, and run once it has been; the module is
// asked for at once beside it, but not from disk, where the browser refuses it (a preload would fail
// loudly there).
const early = "if (location.protocol !== 'file:') window.QLHELP_WASM_FETCH = fetch('qlhelp.wasm').catch(function () { return null; });";
const served = template.replace('{{CSP}}', () => policy("'self' " + hash(early), "'self'")).replace('{{ICON}}', () => icon)
  .replace('{{STYLE}}', () => style)
  .replace('{{HEAD}}', () => '<script>' + early + '</script>\n<script src="qlhelp.js" defer></script>')
  .replace('{{SCRIPTS}}', () => '');
fs.writeFileSync(path.join(outDir, 'index.html'), served);
fs.writeFileSync(path.join(outDir, 'qlhelp.js'), script);

const carried = 'var QLHELP_WASM_BASE64 = "' + wasm.toString('base64') + '";';
fs.writeFileSync(path.join(outDir, 'qlhelp.html'),
  page(policy(hash(carried) + ' ' + hash(script), "'none'"), [carried, script]));

// The sizes, which move with every change to the page: the README gives them only roughly. gzip -9 as a
// server would compress ahead of time (zlib's where gzip is not there), as make bench-web measures.
for (const name of ['qlhelp.wasm', 'qlhelp.js', 'index.html', 'qlhelp.html']) {
  const file = path.join(outDir, name);
  const bytes = fs.readFileSync(file);
  let packed;
  try {
    packed = require('child_process').execFileSync('gzip', ['-9nc', file]).length;
  } catch {
    packed = zlib.gzipSync(bytes, { level: 9 }).length;
  }
  console.log(`${name}: ${bytes.length.toLocaleString('en')} B, gzip -9 ${packed.toLocaleString('en')} B`);
}
