// Firefox for the page test, driven through its own WebDriver BiDi by
// puppeteer-core (Debian has no geckodriver). Reads one JSON command per line
// on standard input and answers each with one JSON line: {"value": …} or
// {"error": "…"}. The first line it writes is {"pid": …} of the browser.
// usage: node firefox_bridge.mjs PUPPETEER_FOLDER PROFILE_FOLDER WIDTH HEIGHT
import { createRequire } from "node:module";
import readline from "node:readline";
import path from "node:path";

const [folder, profile, width, height] = process.argv.slice(2);
const require = createRequire(path.join(folder, "package.json"));
const puppeteer = require("puppeteer-core");

// Puppeteer's key names, from the test's.
const KEYS = { Space: " " };

const browser = await puppeteer.launch({
    browser: "firefox",
    executablePath: "/usr/bin/firefox-esr",
    headless: true,
    userDataDir: profile,
    args: [`--width=${width}`, `--height=${height}`],
    extraPrefsFirefox: { "toolkit.telemetry.reportingpolicy.firstRun": false, "datareporting.policy.dataSubmissionEnabled": false,
                         "browser.shell.checkDefaultBrowser": false, "app.update.disabledForTesting": true },
});
let page = (await browser.pages())[0] || (await browser.newPage());
let behind = null;  // another tab in front of the page (hide), closed again by show
await page.setViewport({ width: Number(width), height: Number(height) });
const errors = [];
page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
page.on("pageerror", (e) => errors.push(String(e && e.message ? e.message : e)));
process.stdout.write(JSON.stringify({ pid: browser.process().pid }) + "\n");

const OPS = {
    open: async ({ url }) => { await page.goto(url, { waitUntil: "load" }); },
    js: async ({ script }) => page.evaluate(`(function () { ${script} })()`),
    key: async ({ key }) => {
        const parts = key.length > 1 ? key.split("+") : [key];
        const last = parts.pop();
        for (const k of parts) await page.keyboard.down(k);
        await page.keyboard.press(KEYS[last] || last);
        for (const k of parts.reverse()) await page.keyboard.up(k);
    },
    click: async ({ x, y, count }) => { await page.mouse.click(x, y, { count: count || 1 }); },
    viewport: async ({ width, height }) => { await page.setViewport({ width, height }); },
    hide: async () => { behind = await browser.newPage(); await behind.bringToFront(); },
    show: async () => { await behind.close(); behind = null; await page.bringToFront(); },
    screenshot: async () => page.screenshot({ encoding: "base64" }),
    errors: async () => errors.splice(0),
    close: async () => { await browser.close(); },
};

// A tab that stops answering (Firefox's, now and then at a start) fails the
// command instead of holding the test for ever.
const OP_TIMEOUT_MS = 25000;
function within(promise, op) {
    let timer;
    const late = new Promise((_, reject) => { timer = setTimeout(() => reject(new Error(`${op}: no answer in ${OP_TIMEOUT_MS} ms`)), OP_TIMEOUT_MS); });
    return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

for await (const line of readline.createInterface({ input: process.stdin })) {
    const command = JSON.parse(line);
    let answer;
    try {
        answer = { value: (await within(OPS[command.op](command), command.op)) ?? null };
    } catch (e) {
        answer = { error: String(e && e.message ? e.message : e) };
    }
    process.stdout.write(JSON.stringify(answer) + "\n");
    if (command.op === "close") break;
}
process.exit(0);
