// The generated pages in a real browser: Debian's Chromium, driven headless by playwright-core.
// A test movie is converted once with every installed template; each page is then opened from a
// server on 127.0.0.1 and from file://, and must show its poster, load and play the video at the
// converted size and length, show its advertisement where it has one, log no error and ask for
// nothing beyond this machine. Screenshots of every page at a desktop and two phone widths land
// in REELWRIGHT_SCREENSHOTS.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');

const env = (name) => {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set (run this test through ctest)`);
  return value;
};
const BIN = env('REELWRIGHT_BIN');
const FIXTURES = env('REELWRIGHT_PAGE_FIXTURES');
const SCREENSHOTS = env('REELWRIGHT_SCREENSHOTS');
const { chromium } = require(path.join(env('REELWRIGHT_NODE_MODULES'), 'playwright-core'));
const CHROMIUM = process.env.REELWRIGHT_CHROMIUM || '/usr/bin/chromium';

const WIDTH = 320;
const HEIGHT = 240;
const SECONDS = 49 / 25;            // recorded length of the 50-frame movie, within a frame
const FRAME = 1 / 25;
const STAGE = [0x20, 0x60, 0xc0];   // the movie's stage colour: its first pictures are only that
// A title and a link that would add markup and script if they were not escaped.
const TITLE = 'Stage <b>one</b> & "two" <img src=x onerror="window.injected=1"> \'é\'';
const LINK = 'https://shop.example/?a=1&b="2"<script>window.injected=1</script>';
const AD = { width: 234, height: 30 };  // the 468 x 60 banner halved by --ad-size
const VIEWPORTS = [
  { name: 'desktop', width: 1280, height: 800 },
  { name: 'phone-390', width: 390, height: 844, phone: true },
  { name: 'phone-360', width: 360, height: 740, phone: true },
];

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'reelwright-pages-'));
const home = path.join(work, 'home');
fs.mkdirSync(home);
const cliEnv = {
  ...process.env, HOME: home, XDG_CONFIG_HOME: path.join(home, '.config'),
  XDG_DATA_HOME: path.join(home, '.local/share'), TMPDIR: work,
};
const CLI = path.join(BIN, 'reelwright-cli');
let browser;
let server;
let origin;

function run(program, args, options = {}) {
  const result = childProcess.spawnSync(program, args, { encoding: 'utf8', ...options });
  if (result.status !== 0) {
    throw new Error(`${program} ${args.join(' ')} failed (${result.status}):\n${result.stderr}`);
  }
  return result.stdout;
}

// The installed templates: index, name, whether it shows an advertisement.
const TEMPLATES = run(CLI, ['templates'], { env: cliEnv }).trim().split('\n').slice(1)
  .map((line) => line.split('\t'))
  .map(([index, name, ad]) => ({ index, name, hasAd: ad === 'yes', folder: null }));

// A static server for the conversions, bound to 127.0.0.1, with byte ranges as media need.
function serve(root) {
  const types = {
    '.html': 'text/html; charset=utf-8', '.css': 'text/css', '.js': 'text/javascript',
    '.png': 'image/png', '.webm': 'video/webm', '.mp4': 'video/mp4', '.ogv': 'video/ogg',
  };
  return http.createServer((request, response) => {
    const file = path.join(root, decodeURIComponent(new URL(request.url, 'http://x').pathname));
    if (!file.startsWith(root + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    fs.stat(file, (error, stat) => {
      if (error || !stat.isFile()) {
        response.writeHead(404).end();
        return;
      }
      const headers = {
        'Content-Type': types[path.extname(file)] || 'application/octet-stream',
        'Accept-Ranges': 'bytes',
      };
      const range = /^bytes=(\d*)-(\d*)$/.exec(request.headers.range || '');
      let start = 0;
      let end = stat.size - 1;
      if (range) {
        start = range[1] ? Number(range[1]) : stat.size - Number(range[2]);
        end = range[1] && range[2] ? Math.min(Number(range[2]), end) : end;
        if (start > end || start >= stat.size) {
          response.writeHead(416, { 'Content-Range': `bytes */${stat.size}` }).end();
          return;
        }
        headers['Content-Range'] = `bytes ${start}-${end}/${stat.size}`;
      }
      headers['Content-Length'] = end - start + 1;
      response.writeHead(range ? 206 : 200, headers);
      if (request.method === 'HEAD') {
        response.end();
        return;
      }
      fs.createReadStream(file, { start, end }).pipe(response);
    });
  });
}

function isLocal(url) {
  return url.startsWith('file://') || url.startsWith('data:') || url.startsWith('blob:') ||
    url.startsWith(origin + '/');
}

function near(actual, expected, tolerance) {
  return actual.every((value, i) => Math.abs(value - expected[i]) <= tolerance);
}

before(async () => {
  run(FIXTURES, [work]);
  for (const entry of TEMPLATES) {
    const root = path.join(work, 'out', entry.name);
    const args = ['convert', path.join(work, 'movie.swf'), '--out', root, '--size', `${WIDTH}x${HEIGHT}`,
      '--fps', '25', '--formats', 'mp4,webm,ogg', '--template', entry.index, '--no-autoplay',
      '--title', TITLE];
    if (entry.hasAd) {
      args.push('--ad', path.join(work, 'ad.png'), '--ad-link', LINK,
        '--ad-size', `${AD.width}x${AD.height}`);
    }
    const page = run(CLI, args, { env: cliEnv }).trim();
    assert.equal(page, path.join(root, 'movie', 'index.html'));
    entry.folder = path.dirname(page);
  }
  server = serve(path.join(work, 'out'));
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${server.address().port}`;
  browser = await chromium.launch({
    executablePath: CHROMIUM,
    args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [],
  });
  fs.mkdirSync(SCREENSHOTS, { recursive: true });
});

after(async () => {
  if (browser) await browser.close();
  if (server) await new Promise((resolve) => server.close(resolve));
  fs.rmSync(work, { recursive: true, force: true });
});

// Opens a page and watches what it logs and asks for.
async function open(url, viewport) {
  const context = await browser.newContext({ viewport });
  const seen = { errors: [], outside: [] };
  await context.route((url) => !isLocal(url.href), (route) => {
    seen.outside.push(route.request().url());
    return route.abort();
  });
  const page = await context.newPage();
  page.on('console', (message) => {
    if (message.type() === 'error') seen.errors.push(message.text());
  });
  page.on('pageerror', (error) => seen.errors.push(String(error)));
  page.on('request', (request) => {
    if (!isLocal(request.url())) seen.outside.push(request.url());
  });
  await page.goto(url, { waitUntil: 'load' });
  return { context, page, seen };
}

// The colour at the middle of a picture or of the video's current frame (same origin only).
async function middleColour(page, selector) {
  return page.evaluate((selector) => {
    const source = document.querySelector(selector);
    const width = source.videoWidth || source.naturalWidth;
    const height = source.videoHeight || source.naturalHeight;
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext('2d');
    context.drawImage(source, 0, 0, width, height);
    return Array.from(context.getImageData(width >> 1, height >> 1, 1, 1).data.slice(0, 3));
  }, selector);
}

async function checkPage(entry, url, fromServer) {
  const { context, page, seen } = await open(url, VIEWPORTS[0]);
  try {
    // Escaping: the title reads as written and added neither markup nor script.
    assert.equal(await page.title(), TITLE);
    assert.equal(await page.evaluate(() => window.injected), undefined, 'no script ran');
    assert.equal(await page.locator('h1').textContent(), TITLE);
    assert.equal(await page.locator('h1 b, h1 img').count(), 0, 'no markup from the title');

    // The player is up, and the poster shows before anything plays.
    const video = page.locator('video').first();
    await page.waitForFunction(() => document.querySelector('.video-js.vjs-paused') !== null);
    const poster = page.locator('.vjs-poster img');
    await poster.waitFor({ state: 'visible' });
    assert.match(await poster.getAttribute('src'), /poster\.png$/);
    await page.waitForFunction(() => document.querySelector('.vjs-poster img').naturalWidth > 0);
    assert.deepEqual(await poster.evaluate((img) => [img.naturalWidth, img.naturalHeight]),
      [WIDTH, HEIGHT]);
    assert.equal(await video.evaluate((v) => v.paused && v.currentTime === 0), true);

    // The browser picked a format it plays, and decoded the first picture.
    await page.waitForFunction(() => document.querySelector('video').readyState >= 2,
      null, { timeout: 15000 });
    const media = await video.evaluate((v) => ({
      width: v.videoWidth, height: v.videoHeight, duration: v.duration, src: v.currentSrc,
    }));
    assert.equal(media.width, WIDTH);
    assert.equal(media.height, HEIGHT);
    assert.ok(Math.abs(media.duration - SECONDS) <= FRAME + 0.03, `duration ${media.duration}`);
    assert.match(media.src, /video\.(webm|mp4)$/, 'not the Ogg file, which Chromium cannot play');
    if (fromServer) {
      // Pictures of this origin can be read back: the poster and the first frame are the stage.
      assert.ok(near(await middleColour(page, '.vjs-poster img'), STAGE, 2), 'poster colour');
      assert.ok(near(await middleColour(page, 'video'), STAGE, 16), 'first frame colour');
    }

    // It plays, started from the keyboard as a person without a mouse would.
    await page.focus('.vjs-big-play-button');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => {
      const v = document.querySelector('video');
      return !v.paused && v.currentTime > 0.3;
    }, null, { timeout: 15000 });
    await page.keyboard.press('Space');  // the player's keys: space pauses
    await page.waitForFunction(() => document.querySelector('video').paused);

    // Every visible control of the player has a name a screen reader can say.
    const unnamed = await page.evaluate(() => Array.from(
      document.querySelectorAll('.video-js button, .video-js [role="slider"]'))
      .filter((element) => element.offsetParent !== null)
      .filter((element) => !(element.getAttribute('aria-label') || element.textContent.trim() ||
        element.getAttribute('title')))
      .map((element) => element.className));
    assert.deepEqual(unnamed, []);
    assert.equal(await page.locator('img:not([alt])').count(), 0, 'every picture has a text');
    assert.equal(await page.locator('html[lang]').count(), 1);
    assert.equal(await page.locator('main').count(), 1);

    // The advertisement shows, at its size, and links where it was told.
    if (entry.hasAd) {
      const link = page.locator('.sponsor-link');
      const logo = link.locator('img');
      await logo.scrollIntoViewIfNeeded();
      assert.equal(await logo.isVisible(), true);
      assert.equal(await link.getAttribute('href'), LINK);
      await page.waitForFunction(() => document.querySelector('.sponsor-link img').naturalWidth > 0);
      assert.deepEqual(await logo.evaluate((img) => [img.naturalWidth, img.naturalHeight]),
        [AD.width, AD.height]);
    } else {
      assert.equal(await page.locator('.sponsor').count(), 0);
    }

    // Every width fits: nothing runs off the side, the player stays on the screen.
    for (const viewport of VIEWPORTS) {
      await page.setViewportSize({ width: viewport.width, height: viewport.height });
      await page.evaluate(() => window.scrollTo(0, 0));
      const fit = await page.evaluate(() => {
        const box = document.querySelector('.video-js').getBoundingClientRect();
        return {
          overflow: document.documentElement.scrollWidth - window.innerWidth,
          left: box.left, right: box.right, width: box.width, height: box.height,
        };
      });
      assert.ok(fit.overflow <= 0, `${viewport.name}: ${fit.overflow}px wider than the screen`);
      assert.ok(fit.left >= 0 && fit.right <= viewport.width, `${viewport.name}: player leaves the screen`);
      assert.ok(Math.abs(fit.width / fit.height - WIDTH / HEIGHT) < 0.02,
        `${viewport.name}: the player keeps the video's shape (${fit.width} x ${fit.height})`);
      if (viewport.phone) {
        assert.ok(fit.width >= viewport.width * 0.8, `${viewport.name}: the player uses the width`);
      }
      if (fromServer) {
        await page.screenshot({ path: path.join(SCREENSHOTS, `${entry.name}-${viewport.name}.png`) });
      }
    }

    assert.deepEqual(seen.errors, [], 'console errors');
    assert.deepEqual(seen.outside, [], 'requests that leave the machine');
  } finally {
    await context.close();
  }
}

test('at least four templates are installed, one of them with advertisements', () => {
  assert.ok(TEMPLATES.length >= 4, TEMPLATES.map((entry) => entry.name).join(', '));
  assert.ok(TEMPLATES.some((entry) => entry.hasAd));
});

for (const entry of TEMPLATES) {
  test(`${entry.name} plays from a server on 127.0.0.1`, async () => {
    const relative = path.relative(path.join(work, 'out'), entry.folder).split(path.sep)
      .map(encodeURIComponent).join('/');
    await checkPage(entry, `${origin}/${relative}/index.html`, true);
  });
  test(`${entry.name} plays from file://`, async () => {
    await checkPage(entry, pathToFileURL(path.join(entry.folder, 'index.html')).href, false);
  });
}

test('the Ogg file, which Chromium no longer plays, holds Theora that FFmpeg decodes', () => {
  const file = path.join(TEMPLATES[0].folder, 'video.ogv');
  const streams = run('ffprobe', ['-v', 'error', '-show_entries',
    'stream=codec_type,codec_name,width,height', '-of', 'csv=p=0', file]).trim().split('\n');
  assert.ok(streams.includes(`theora,video,${WIDTH},${HEIGHT}`), streams.join(' | '));
  assert.ok(streams.some((line) => line.startsWith('flac,audio')), streams.join(' | '));
  const frame = childProcess.spawnSync('ffmpeg', ['-v', 'error', '-i', file, '-frames:v', '1',
    '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-'], { maxBuffer: 1 << 24 });
  assert.equal(frame.status, 0, String(frame.stderr));
  assert.equal(frame.stdout.length, WIDTH * HEIGHT * 3);
  const middle = ((HEIGHT >> 1) * WIDTH + (WIDTH >> 1)) * 3;
  assert.ok(near(Array.from(frame.stdout.subarray(middle, middle + 3)), STAGE, 16));
  const decoded = run('ffprobe', ['-v', 'error', '-count_frames', '-select_streams', 'v',
    '-show_entries', 'stream=nb_read_frames', '-of', 'csv=p=0', file]).trim();
  assert.ok(Number(decoded) > 0, `decoded ${decoded} pictures`);
});
