// The page driven in headless Chromium as a user drives it (clicks, typed
// text, a chosen file), its results held to the native x87 build's: the
// putt's course bit for bit, the views pixel for pixel, the messages word for
// word. Run by browser_test.sh, which makes the native outputs (REF_DIR) and
// serves the page (PAGE_URL).
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import { execFileSync } from "node:child_process";
import { inflateSync } from "node:zlib";
import path from "node:path";

const { chromium } = await import(path.join(process.env.DRIVER, "index.mjs"));
const ref = (name) => path.isAbsolute(name) ? name : path.join(process.env.REF_DIR, name);
const refText = (name) => readFileSync(ref(name), "utf8").trimEnd();

const kSteps = 2000; // steps per tick of the run timer

// ---- the native course: step -> the 13 state doubles as hex, X to Time

function hexOf(value) {
  const view = new DataView(new ArrayBuffer(8));
  view.setFloat64(0, value);
  return view.getBigUint64(0).toString(16).padStart(16, "0");
}

// CSV columns: step,Time,X,Y,Z,VX,VY,VZ,WX,WY,WZ,PhiX,PhiY,PhiZ,contacts. Each
// double is the shortest text that reads back as it, which Number() reads
// back exactly.
function readCourse(name) {
  const rows = new Map();
  const lines = refText(name).split("\n").slice(1);
  for (const line of lines) {
    const cells = line.split(",");
    const time = cells[1];
    rows.set(Number(cells[0]), [...cells.slice(2, 14), time].map((text) => hexOf(Number(text))));
  }
  return rows;
}

const kFields = ["X", "Y", "Z", "VX", "VY", "VZ", "WX", "WY", "WZ", "PhiX", "PhiY", "PhiZ", "Time"];

function assertSameState(pageHex, expectedHex, what) {
  const differ = kFields.filter((_, i) => pageHex[i] !== expectedHex[i]);
  assert.deepEqual(differ, [], `${what}: fields differing from the native course: ${differ
    .map((f) => `${f} page 0x${pageHex[kFields.indexOf(f)]} native 0x${expectedHex[kFields.indexOf(f)]}`)
    .join(", ")}`);
}

// ---- PNG (8-bit RGB, as the raster writes it) to RGB bytes

function readPng(name) {
  const file = readFileSync(ref(name));
  let offset = 8;
  let width = 0, height = 0;
  const data = [];
  while (offset < file.length) {
    const length = file.readUInt32BE(offset);
    const type = file.toString("latin1", offset + 4, offset + 8);
    const body = file.subarray(offset + 8, offset + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.deepEqual([body[8], body[9], body[12]], [8, 2, 0], `${name}: 8-bit RGB, not interlaced`);
    } else if (type === "IDAT") {
      data.push(body);
    }
    offset += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = 3 * width;
  const rgb = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= 3 ? rgb[y * stride + x - 3] : 0;
      const b = y > 0 ? rgb[(y - 1) * stride + x] : 0;
      const c = x >= 3 && y > 0 ? rgb[(y - 1) * stride + x - 3] : 0;
      let predicted = 0;
      if (filter === 1) predicted = a;
      else if (filter === 2) predicted = b;
      else if (filter === 3) predicted = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      rgb[y * stride + x] = (line[x] + predicted) & 0xff;
    }
  }
  return { width, height, rgb };
}

// ---- the page

let context, page;

before(async () => {
  context = await chromium.launchPersistentContext(process.env.PROFILE_DIR, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync", "--lang=en-US"],
    viewport: { width: 830, height: 1160 },
  });
  page = context.pages()[0] ?? (await context.newPage());
  page.on("pageerror", (error) => console.error("page error:", error.message));
  await openPage(page);
});

after(async () => {
  await context?.close();
});

// Loads the page and waits for the module; nothing may come from elsewhere.
async function openPage(p) {
  const origin = new URL(process.env.PAGE_URL).origin;
  const elsewhere = [];
  p.on("request", (request) => {
    if (!request.url().startsWith(origin)) elsewhere.push(request.url());
  });
  await p.goto(process.env.PAGE_URL);
  await p.waitForFunction(() => window.puttPage?.ready === true);
  assert.deepEqual(elsewhere, [], "requests beyond the page's own server");
}

// The ball's state as 13 hex words (the sign of a zero kept).
function pageState(p = page) {
  return p.evaluate(() => {
    const bits = new BigUint64Array(Float64Array.from(window.puttPage.sim.ball()).buffer);
    return Array.from(bits, (b) => b.toString(16).padStart(16, "0"));
  });
}

function pageTime(p = page) {
  return p.evaluate(() => window.puttPage.sim.ball()[12]);
}

// `count` ticks of the run timer, each as the timer runs it.
function ticks(count, p = page) {
  return p.evaluate((n) => {
    const form = window.puttPage.form;
    for (let i = 0; i < n; ++i) form.run(() => form.timer1Timer());
  }, count);
}

async function typeInto(selector, text, p = page) {
  await p.fill(selector, "");
  await p.type(selector, text);
}

async function initialPosition(velocity, y = "0", p = page) {
  await typeInto("#Edit1", velocity, p);
  await typeInto("#Edit2", y, p);
  await p.click("#Button3");
}

function text(selector, p = page) {
  return p.textContent(selector);
}

async function errorShown(p = page) {
  return (await p.isVisible("#ErrorBox")) ? text("#ErrorText", p) : null;
}

async function closeError(p = page) {
  await p.click("#ErrorOk");
  assert.equal(await errorShown(p), null);
}

// The canvas's pixels as RGB bytes.
async function canvasRgb(id) {
  const base64 = await page.evaluate((canvasId) => {
    const canvas = document.getElementById(canvasId);
    const rgba = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    let binary = "";
    for (let i = 0; i < rgba.length; i += 4) binary += String.fromCharCode(rgba[i], rgba[i + 1], rgba[i + 2]);
    return btoa(binary);
  }, id);
  return Buffer.from(base64, "base64");
}

async function assertViewAsPng(id, pngName) {
  const png = readPng(pngName);
  const size = await page.evaluate((canvasId) => {
    const canvas = document.getElementById(canvasId);
    return [canvas.width, canvas.height];
  }, id);
  assert.deepEqual(size, [png.width, png.height], `${id} has the size of ${pngName}`);
  const pixels = await canvasRgb(id);
  let differing = 0, first = null;
  for (let i = 0; i < pixels.length; i += 3) {
    if (pixels[i] !== png.rgb[i] || pixels[i + 1] !== png.rgb[i + 1] || pixels[i + 2] !== png.rgb[i + 2]) {
      if (first === null) first = [(i / 3) % png.width, Math.floor(i / 3 / png.width)];
      ++differing;
    }
  }
  assert.equal(differing, 0, `${id}: ${differing} pixels differ from ${pngName}, the first at ${first}`);
}

// render_views prints "Time 0.404s, Position x 0.0123m".
function captionsOf(name) {
  return refText(name).split(", ");
}

// ---- the tests

test("at start: the window's captions, the default inputs, the start position's views", async () => {
  assert.deepEqual([await text("#Label1"), await text("#Label2"), await text("#Button4")], ["Time", "Position x", "Start"]);
  assert.deepEqual([await page.inputValue("#Edit1"), await page.inputValue("#Edit2")], ["1.95", "0"]);
  assert.equal(await errorShown(), null);
  await assertViewAsPng("Image1", "start-top.png");
  await assertViewAsPng("Image2", "start-side.png");
});

test("the default putt's course equals putt run's after 1, 1000, 100,000, 404,000 and 1,264,000 steps", async () => {
  const first = readCourse("first-steps.csv");
  const course = readCourse("default.csv");
  await initialPosition("1.95");
  await page.click("#Button2"); // One step
  assertSameState(await pageState(), first.get(1), "after One step");
  assert.deepEqual([await text("#Label1"), await text("#Label2")], ["Time 0s", "Position x -0.06m"]);
  await page.evaluate(() => { for (let i = 0; i < 999; ++i) window.puttPage.form.button2Click(); });
  assertSameState(await pageState(), course.get(1000), "after 1000 steps");

  const readouts = [await text("#Label1"), await text("#Label2")];
  await page.click("#Button3"); // Initial position: the readouts keep what they show
  assert.deepEqual([await text("#Label1"), await text("#Label2")], readouts);
  await ticks(100000 / kSteps);
  assertSameState(await pageState(), course.get(100000), "after 100,000 steps");
  await ticks((404000 - 100000) / kSteps);
  assertSameState(await pageState(), course.get(404000), "after 404,000 steps (in the cup)");
  // The views and the readouts of the same state as render_views draws them.
  await assertViewAsPng("Image1", "mid-top.png");
  await assertViewAsPng("Image2", "mid-side.png");
  assert.deepEqual([await text("#Label1"), await text("#Label2")], captionsOf("mid.txt"));
  await page.screenshot({ path: process.env.SCREENSHOT, fullPage: false });
  await ticks((1264000 - 404000) / kSteps);
  const last = Math.max(...course.keys());
  assert.equal(last, 1264000, "the native putt is at rest after 1,264,000 steps");
  assertSameState(await pageState(), course.get(last), "after 1,264,000 steps, at rest");
});

test("Start and Stop: the timer runs ticks from the reached state and stops", async () => {
  const course = readCourse("default.csv");
  await initialPosition("1.95");
  await page.click("#Button4");
  assert.equal(await text("#Button4"), "Stop");
  await page.waitForFunction(() => window.puttPage.sim.ball()[12] >= 0.006); // three ticks
  await page.click("#Button4");
  assert.equal(await text("#Button4"), "Start");
  const stopped = await pageState();
  const steps = Math.round((await pageTime()) / 1e-6);
  assert.equal(steps % kSteps, 0, "whole ticks ran");
  assertSameState(stopped, course.get(steps), `stopped after ${steps} steps`);
  await page.waitForTimeout(150); // five intervals: no tick comes
  assert.deepEqual(await pageState(), stopped);
  // Start again: on from where it stopped.
  await page.click("#Button4");
  await page.waitForFunction((t) => window.puttPage.sim.ball()[12] >= t + 0.004, steps * 1e-6);
  await page.click("#Button4");
  const again = await pageState();
  const total = Math.round((await pageTime()) / 1e-6);
  assert.ok(total > steps);
  assertSameState(again, course.get(total), `stopped again after ${total} steps`);
});

test("a bad input shows its message, one box at a time, and the page keeps working", async () => {
  await initialPosition("abc");
  assert.equal(await errorShown(), refText("abc.txt"));
  await closeError();

  // A run that fails at every tick: one box, the ticks go on behind it, and
  // "Stop" is within reach.
  await initialPosition("1e308");
  assert.equal(await errorShown(), refText("overflow.txt"));
  await closeError();
  await page.click("#Button4");
  await page.waitForFunction(() => !document.getElementById("ErrorBox").hidden);
  assert.equal(await errorShown(), refText("overflow.txt"));
  await page.waitForTimeout(200);
  assert.equal(await page.locator("#ErrorBox:visible").count(), 1);
  await page.click("#Button4"); // Stop, with the box open
  assert.equal(await text("#Button4"), "Start");
  await closeError();

  // Working again: a good input, a step, no box.
  const first = readCourse("first-steps.csv");
  await initialPosition("1.95");
  await page.click("#Button2");
  assert.equal(await errorShown(), null);
  assertSameState(await pageState(), first.get(1), "one step after the errors");
});

test("a parameter file chosen or pasted: the reader's messages, and a sloped putt bit for bit", async () => {
  // A file that cannot be used changes nothing.
  await page.setInputFiles("#ParamsFile", ref("bad-radius.toml"));
  await page.waitForFunction(() => !document.getElementById("ErrorBox").hidden);
  assert.equal(await errorShown(), refText("bad-radius.txt"));
  await closeError();
  assert.equal(await text("#ParamsInUse"), "Parameters: the defaults");
  // Pasted after "Defaults", the text is named "parameters".
  await page.click("#ParamsDefaults");
  await page.fill("#ParamsText", readFileSync(ref("parameters"), "utf8"));
  await page.click("#ParamsUse");
  assert.equal(await errorShown(), refText("bad-pasted.txt"));
  await closeError();

  // The sloped green, chosen as a file.
  await typeInto("#Edit1", "1.2");
  await page.setInputFiles("#ParamsFile", ref("slope.toml"));
  await page.waitForFunction(() => document.getElementById("ParamsInUse").textContent.includes("slope"));
  assert.equal(await errorShown(), null);
  const course = readCourse("slope.csv");
  assertSameState(await pageState(), course.get(0), "the start on the slope");
  await ticks(100000 / kSteps);
  assertSameState(await pageState(), course.get(100000), "100,000 steps on the slope");
  const last = Math.max(...course.keys());
  await ticks(Math.floor((last - 100000) / kSteps));
  await page.evaluate((n) => window.puttPage.sim.steps(n), (last - 100000) % kSteps);
  assertSameState(await pageState(), course.get(last), `${last} steps on the slope`);

  await page.click("#ParamsDefaults");
  assert.equal(await text("#ParamsInUse"), "Parameters: the defaults");
});

// The parameter file the green panel made, for `putt` natively: the heights
// text named where the sources keep it.
function nativeGreenParams(pageText, name) {
  const file = path.join(process.env.WORK_DIR, name);
  writeFileSync(file, pageText.replace("/greens/", `${process.env.GREENS_DIR}/`));
  return file;
}

// `putt`'s error message for a parameter file, in the page's terms.
function nativeMessage(args) {
  try {
    execFileSync(process.env.PUTT, args, { stdio: ["ignore", "ignore", "pipe"] });
  } catch (error) {
    return error.stderr.toString().trimEnd().replace(/^putt: error: /, "")
      .replaceAll(`${process.env.GREENS_DIR}/`, "/greens/").replace(process.env.WORK_DIR + "/", "");
  }
  return null;
}

test("the shipped green: clicks place the ball and the hole, the reader refuses a steep hole, the putt as putt's", async () => {
  await typeInto("#Edit1", "1.95");
  // A hole where the green falls 10 %: the reader's refusal, as putt's.
  await page.click("#GreenCanvas", { position: { x: 301, y: 352 } });
  await page.click("#GreenCanvas", { position: { x: 223, y: 223 } });
  const steepText = await page.inputValue("#ParamsText");
  assert.match(steepText, /surface = "\/greens\/crooked_tree_hole_07.heights"/);
  const steep = nativeGreenParams(steepText, "green.toml");
  const refused = nativeMessage(["run", "--params", steep]);
  assert.match(refused, /too steep to cut a cup/);
  assert.equal(await errorShown(), refused);
  await closeError();
  assert.equal(await text("#ParamsInUse"), "Parameters: the defaults");

  // The refused hole is taken away and the ball stays: the next click is
  // the hole, where one may be cut (that of
  // docs/examples/green-crooked-tree-07.toml, to a pixel).
  assert.equal(await text("#GreenStatus"), "Click where the hole is to be cut.");
  await page.click("#GreenCanvas", { position: { x: 334, y: 289 } });
  assert.equal(await errorShown(), null);
  const greenText = await page.inputValue("#ParamsText");
  const file = nativeGreenParams(greenText, "green.toml");
  execFileSync(process.env.PUTT, ["run", "--params", file, "--speed", "1.95", "--csv",
    path.join(process.env.WORK_DIR, "green.csv"), "--every", "1000"], { stdio: "ignore" });
  const course = readCourse(path.join(process.env.WORK_DIR, "green.csv"));
  assertSameState(await pageState(), course.get(0), "the start on the green");
  await ticks(100000 / kSteps);
  assertSameState(await pageState(), course.get(100000), "100,000 steps on the green");
  const last = Math.max(...course.keys());
  await ticks(Math.floor((last - 100000) / kSteps));
  await page.evaluate((n) => window.puttPage.sim.steps(n), (last - 100000) % kSteps);
  assertSameState(await pageState(), course.get(last), `${last} steps on the green, where putt's ends`);
  // The path drawn: a point per tick, from the start towards the hole.
  const drawn = await page.evaluate(() => window.puttPage.green.path.length);
  assert.ok(drawn >= Math.floor(last / kSteps), `${drawn} points of the path`);
  await page.locator("#GreenPanel").screenshot({ path: process.env.GREEN_SCREENSHOT });

  await page.click("#ParamsDefaults");
  assert.equal(await text("#ParamsInUse"), "Parameters: the defaults");
});

test("the browser's locale gives the decimal separator of the inputs and the readouts", async () => {
  // A second page with the browser's locale German, through the DevTools
  // protocol (a persistent context has one locale).
  const p = await context.newPage();
  const session = await context.newCDPSession(p);
  await session.send("Emulation.setLocaleOverride", { locale: "de-DE" });
  await openPage(p);
  // As the window: the default text "1.95" is no number with a comma.
  assert.equal(await errorShown(p), refText("abc.txt").replace("abc", "1.95"));
  await closeError(p);
  await initialPosition("1,95", "0", p);
  assert.equal(await errorShown(p), null);
  await ticks(1, p);
  assert.deepEqual([await text("#Label1", p), await text("#Label2", p)],
    captionsOf("tick.txt").map((caption) => caption.replace(".", ",")));
  assertSameState(await pageState(p), readCourse("default.csv").get(kSteps), "a tick with 1,95");
  await p.close();
});
