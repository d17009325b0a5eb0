// SPDX-License-Identifier: GPL-3.0-or-later
// Drives the Quorlane Simulator with Puppeteer, through the developer tools
// it serves on 127.0.0.1. The script starts the simulator as a handset of one
// subscriber, follows a link on the first page, reads the page it lands on,
// saves a screenshot of the pane, opens the first page again from the tools,
// follows a link there that opens a new window (given --window-link) and reads
// the page in it, and ends the simulator:
//
//   npm ci
//   node example.js --xid 0123456789AB --screenshot pane.png http://127.0.0.1:8000/
//
// Every page the pane loads for itself goes out with X-XID and
// Accept-Language, also when the script asks for it; frames, images and
// scripts never carry the id.
'use strict';

const { spawn } = require('node:child_process');
const { once } = require('node:events');
const { parseArgs } = require('node:util');
const puppeteer = require('puppeteer-core');

const { values: options, positionals } = parseArgs({
  options: {
    simulator: { type: 'string', default: 'quorlane-simulator' },
    xid: { type: 'string' },
    lang: { type: 'string', default: 'en-us' },
    pane: { type: 'string', default: '240x320' },
    port: { type: 'string', default: '9222' },
    link: { type: 'string', default: 'a' },
    'window-link': { type: 'string' },
    screenshot: { type: 'string', default: 'pane.png' },
  },
  allowPositionals: true,
});
if (positionals.length !== 1 || !options.xid) {
  console.error('usage: node example.js --xid XID [--simulator PATH] [--lang TAG] [--pane WIDTHxHEIGHT]\n' +
                '                       [--port PORT] [--link SELECTOR] [--window-link SELECTOR] [--screenshot FILE] URL');
  process.exit(2);
}
const address = positionals[0];

// The simulator opens the first page itself: the tools list the pane's page
// once it has loaded one.
function startSimulator() {
  const simulator = spawn(options.simulator, [
    '--xid', options.xid, '--lang', options.lang, '--pane', options.pane,
    '--remote-debugging-port', options.port, address,
  ], { stdio: 'inherit' });
  simulator.on('error', (error) => {
    console.error(`Could not start ${options.simulator}: ${error.message}`);
    process.exit(1);
  });
  return simulator;
}

// The simulator takes a moment to serve its tools: try for a while.
async function connect(simulator) {
  for (let attempt = 1; ; attempt++) {
    if (simulator.exitCode !== null)
      throw new Error(`the simulator ended with code ${simulator.exitCode}`);
    try {
      // defaultViewport: null keeps the pane's own size; Puppeteer would
      // otherwise make the page 800 x 600.
      return await puppeteer.connect({ browserURL: `http://127.0.0.1:${options.port}`, defaultViewport: null });
    } catch (error) {
      if (attempt === 60)
        throw error;
      await new Promise((resolve) => setTimeout(resolve, 500));
    }
  }
}

async function drive(browser) {
  // The pane is the only page there is, and the tools cannot open another
  // (browser.newPage() is refused): use it, once it shows the first page.
  const target = await browser.waitForTarget((t) => t.type() === 'page' && t.url().startsWith(address));
  const page = await target.page();
  await page.waitForFunction(() => document.readyState === 'complete');
  console.log(`The simulator opened ${page.url()}`);

  // Follow a link, as a tap on it would: the locator waits until the link
  // is on screen and still before it clicks.
  await Promise.all([page.waitForNavigation(), page.locator(options.link).click()]);
  console.log(`Followed the link to ${page.url()}`);

  // Read the page as the handset shows it, and keep a picture of the pane.
  const text = await page.evaluate(() => document.body.innerText);
  console.log(`Page text:\n${text}`);
  await page.screenshot({ path: options.screenshot });
  console.log(`Screenshot of the pane saved in ${options.screenshot}`);

  // A navigation the tools start is the pane's own, with the subscriber's id.
  await page.goto(address);
  console.log(`Opened ${page.url()} again from the tools`);

  // A link that opens a new window: the handset shows it over the page, and
  // the tools list it as a new target, opened by the pane's page. The page
  // under it waits out of sight until Back returns to it.
  if (options['window-link']) {
    const [opened] = await Promise.all([
      browser.waitForTarget((t) => t.type() === 'page' && t.opener() === target),
      page.locator(options['window-link']).click(),
    ]);
    const windowPage = await opened.page();
    await windowPage.waitForFunction(() => document.readyState === 'complete' && location.href !== 'about:blank');
    console.log(`Followed the link into a new window at ${windowPage.url()}`);
    const windowText = await windowPage.evaluate(() => document.body.innerText);
    console.log(`New window text:\n${windowText}`);
  }
}

(async () => {
  const simulator = startSimulator();
  const exited = once(simulator, 'exit');
  try {
    const browser = await connect(simulator);
    try {
      await drive(browser);
    } finally {
      // The engine does not close from the tools (browser.close() returns
      // and leaves it running): let go of it, and end the simulator as a
      // desktop session does.
      await browser.disconnect();
    }
  } finally {
    if (simulator.exitCode === null)
      simulator.kill('SIGTERM');
  }
  const [code] = await exited;
  console.log(`The simulator ended with code ${code}`);
  process.exitCode = code === 0 ? 0 : 1;
})().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
