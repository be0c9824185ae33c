// Makes the preview pictures of the page templates, Templates/Resource/<name>.png: the bundled demo
// is converted with every installed template and each page, as Chromium shows it before playing,
// is photographed at 1280 x 720 and stored at 448 x 252 (the size the template choosers show).
// The advertisement template shows a banner that Chromium renders from a bit of HTML.
//
// Usage: node tools/templates/make-previews.cjs [BUILD_DIR]   (BUILD_DIR defaults to build/)
// Needs a build (reelwright-cli, the demo, web/'s packages) and Debian's Chromium.
'use strict';

const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');

const here = path.resolve(__dirname, '../..');
const build = path.resolve(process.argv[2] || path.join(here, 'build'));
const bin = path.join(build, 'bin');
const { chromium } = require(path.join(build, 'web', 'node_modules', 'playwright-core'));
const resource = path.join(here, 'Templates', 'Resource');

const BANNER = `<!DOCTYPE html><html><body style="margin:0">
<div style="width:468px;height:60px;display:flex;align-items:center;justify-content:center;gap:12px;
 background:linear-gradient(90deg,#ff8a3d,#ff3d77);color:#fff;font:700 22px system-ui,sans-serif">
 <span style="font-size:30px">&#9733;</span> Your studio here</div></body></html>`;

function run(program, args, env) {
  const result = childProcess.spawnSync(program, args, { encoding: 'utf8', env });
  if (result.status !== 0) {
    throw new Error(`${program} ${args.join(' ')} failed:\n${result.stderr}`);
  }
  return result.stdout;
}

async function main() {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'reelwright-previews-'));
  const home = path.join(work, 'home');
  fs.mkdirSync(home);
  // The user's own settings, log and history stay out of it.
  const env = {
    ...process.env, HOME: home, XDG_CONFIG_HOME: path.join(home, '.config'),
    XDG_DATA_HOME: path.join(home, '.local/share'), TMPDIR: work,
  };
  const browser = await chromium.launch({
    executablePath: process.env.REELWRIGHT_CHROMIUM || '/usr/bin/chromium',
    args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [],
  });
  try {
    const banner = path.join(work, 'banner.png');
    const bannerPage = await browser.newPage({ viewport: { width: 468, height: 60 } });
    await bannerPage.setContent(BANNER);
    await bannerPage.screenshot({ path: banner });
    await bannerPage.close();

    const cli = path.join(bin, 'reelwright-cli');
    const templates = run(cli, ['templates'], env).trim().split('\n').slice(1)
      .map((line) => line.split('\t'));
    fs.mkdirSync(resource, { recursive: true });
    for (const [index, name, ad] of templates) {
      const args = ['convert', path.join(bin, 'examples', 'demo.swf'), '--out',
        path.join(work, 'out', name), '--formats', 'webm', '--template', index, '--no-autoplay',
        '--title', 'Reelwright demo'];
      if (ad === 'yes') args.push('--ad', banner, '--ad-link', 'https://reelwright.example/');
      const page = run(cli, args, env).trim();
      const context = await browser.newContext({ viewport: { width: 1280, height: 720 },
        deviceScaleFactor: 0.35 });
      const tab = await context.newPage();
      await tab.goto(pathToFileURL(page).href, { waitUntil: 'load' });
      await tab.waitForFunction(() => {
        const poster = document.querySelector('.vjs-poster img');
        return poster && poster.complete && poster.naturalWidth > 0;
      });
      await tab.evaluate(() => document.fonts.ready);
      const file = path.join(resource, `${name}.png`);
      await tab.screenshot({ path: file });
      await context.close();
      console.log(`${file} (${fs.statSync(file).size} bytes)`);
    }
  } finally {
    await browser.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error.message);
  process.exit(1);
});
