// Lighthouse's scores for the page as make serve-web gives it, on its desktop and mobile presets
// (make lighthouse-web): figures, not a test. Any audit that cost a point is named under its score.
//
//   node bench/lighthouse_web.js WEB_BUILD LIGHTHOUSE_BIN
//
// CHROME_PATH picks the browser (Debian's chromium-headless-shell by default).
'use strict';
const { execFile } = require('child_process');
const fs = require('fs');
const path = require('path');
const { serve } = require('../scripts/serve-web');

const [build = 'build-web', lighthouse] = process.argv.slice(2);
const chrome = process.env.CHROME_PATH || ['/usr/bin/chromium-headless-shell', '/usr/bin/chromium'].find((f) => fs.existsSync(f));

function run(url, preset) {
  const args = [url, '--quiet', '--output=json', '--output-path=stdout',
    '--chrome-flags=--headless --disable-gpu' + (process.getuid && process.getuid() === 0 ? ' --no-sandbox' : '')];
  if (preset === 'desktop') args.push('--preset=desktop');
  return new Promise((resolve, reject) => {
    execFile(lighthouse, args, { env: { ...process.env, CHROME_PATH: chrome }, maxBuffer: 64 << 20 }, (error, stdout, stderr) => {
      if (error) reject(new Error('lighthouse ' + preset + ': ' + (stderr || error.message).trim().split('\n').pop()));
      else resolve(JSON.parse(stdout));
    });
  });
}

async function main() {
  if (!lighthouse || !fs.existsSync(lighthouse)) throw new Error('no lighthouse at ' + lighthouse + ' (make lighthouse-web installs it)');
  if (!chrome) throw new Error('no Chromium: install chromium-headless-shell, or set CHROME_PATH');
  const site = await serve(path.resolve(build));
  const rows = [];
  try {
    for (const preset of ['desktop', 'mobile']) {
      const report = await run(site.url, preset);
      const score = (id) => report.categories[id].score.toFixed(2);
      const goal = { performance: 0.95, accessibility: 1, 'best-practices': 1, seo: 1 };
      const met = Object.entries(goal).every(([id, least]) => report.categories[id].score >= least);
      rows.push(['| ' + preset, score('performance'), score('accessibility'), score('best-practices'), score('seo'),
        met ? 'pass' : 'miss'].join(' | ') + ' |');
      for (const [id, audit] of Object.entries(report.audits)) {
        if (audit.score !== null && audit.score < 1 && !['informative', 'manual', 'notApplicable'].includes(audit.scoreDisplayMode)) {
          rows.push('|   ' + id + ' | ' + audit.score + ' | ' + (audit.displayValue || '').replace(/\|/g, '/') + ' | | | |');
        }
      }
    }
  } finally {
    site.server.close();
  }
  console.log('Lighthouse ' + require(path.join(path.dirname(fs.realpathSync(lighthouse)), '..', 'package.json')).version +
    ' on ' + path.basename(chrome) + ', ' + new Date().toISOString().slice(0, 16).replace('T', ' ') + ' UTC\n');
  console.log('| preset | performance | accessibility | best practices | SEO | goal (>= 0.95, 1, 1, 1) |');
  console.log('|---|---|---|---|---|---|');
  for (const row of rows) console.log(row);
}

main().catch((error) => {
  console.error('lighthouse-web: ' + error.message);
  process.exit(1);
});
