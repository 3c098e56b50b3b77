// The page's benchmark in headless Chromium, printed: what `bash
// scripts/web.sh --bench` runs against the page it serves.
//
//   node web/measure.mjs URL
import path from "node:path";
import { fileURLToPath } from "node:url";
import { mkdtempSync, rmSync } from "node:fs";
import os from "node:os";

const here = path.dirname(fileURLToPath(import.meta.url));
const { chromium } = await import(path.join(here, "node_modules", "playwright-core", "index.mjs"));
const profile = mkdtempSync(path.join(os.tmpdir(), "puttsim-bench-"));
try {
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync"],
  });
  const page = context.pages()[0] ?? (await context.newPage());
  await page.goto(process.argv[2]);
  await page.waitForFunction(() => window.puttPage?.ready === true);
  console.log(await page.evaluate(() => navigator.userAgent));
  await page.click("#BenchRun");
  await page.waitForFunction(() => /ms/.test(document.getElementById("BenchResult").textContent), null,
    { timeout: 600000 });
  console.log(await page.textContent("#BenchResult"));
  await context.close();
} finally {
  rmSync(profile, { recursive: true, force: true });
}
