// A shipped real green drawn from above: a click places the ball, the next
// the hole, and the parameter file of that putt is read by the same reader
// as `putt --params` (the same refusals: a hole off the putting surface or
// too steep to cut a cup); the putt's path is drawn over the green as it
// runs. The green comes as its heights text (data/greens/, made from the
// GeoTIFFs by `putt green --heights-text`), which the page's build reads in
// place of the rasters: the same grid, bit for bit.

const kGreenUrl = "greens/crooked_tree_hole_07.heights";
const kGreenFile = "/greens/crooked_tree_hole_07.heights"; // in the module's memory
const kPixelsPerCell = 3;

// The grid of a heights text (inputs/heights_text.h) for drawing: sizes,
// corner and cell in metres, heights (NaN for none), outline classes.
export function parseHeightsText(text) {
  const lines = text.split("\n").filter((line) => line !== "" && !line.startsWith("#"));
  const value = (i, key) => {
    const [k, v] = lines[i].split(" ");
    if (k !== key) throw new Error(`${key} expected`);
    return Number(v);
  };
  const columns = value(1, "columns"), rows = value(2, "rows"), scale = value(3, "scale");
  const grid = { columns, rows, west: value(4, "west") / scale, north: value(5, "north") / scale,
    cell: value(6, "cell") / scale, heights: new Float64Array(columns * rows), classes: null };
  for (let row = 0; row < rows; ++row)
    lines[8 + row].split(" ").forEach((f, column) => {
      grid.heights[row * columns + column] = f === "-" ? NaN : Number(f) / scale;
    });
  if (lines[8 + rows] === "outline") {
    grid.classes = new Uint8Array(columns * rows);
    for (let row = 0; row < rows; ++row)
      lines[9 + rows + row].split(" ").forEach((f, column) => { grid.classes[row * columns + column] = Number(f); });
  }
  return grid;
}

// The parameter file of a putt on the green: stimp 10, the hole and the
// ball's start in the raster's coordinates (m).
export function greenParams(start, hole) {
  return [
    "# Crooked Tree, hole 7 (greens/README.md): the ball and the hole placed on the page",
    "[green]",
    `surface = "${kGreenFile}"`,
    "stimp = 10.0",
    "",
    "[hole]",
    `x = ${hole[0]}`,
    `y = ${hole[1]}`,
    "",
    "[putt]",
    `start_x = ${start[0]}`,
    `start_y = ${start[1]}`,
    "",
  ].join("\n");
}

export class GreenPanel {
  constructor(form, sim, params) {
    this.form = form;
    this.sim = sim;
    this.params = params;
    this.canvas = document.getElementById("GreenCanvas");
    this.status = document.getElementById("GreenStatus");
    this.grid = null;
    this.start = null; // [x, y] of the ball's start, m
    this.hole = null;
    this.path = []; // the ball's centre, [x, y] per step or tick, while this green's putt is in use
    this.ready = this.load().catch((error) => {
      this.status.textContent = `The green could not be loaded: ${error.message}`;
    });
    this.canvas.addEventListener("click", (event) => this.click(event));
    form.afterSteps.push(() => this.record());
  }

  async load() {
    const response = await fetch(kGreenUrl);
    if (!response.ok) throw new Error(`${kGreenUrl}: ${response.status} ${response.statusText}`);
    const bytes = new Uint8Array(await response.arrayBuffer());
    this.sim.writeFile(kGreenFile, bytes);
    this.grid = parseHeightsText(new TextDecoder().decode(bytes));
    this.canvas.width = this.grid.columns * kPixelsPerCell;
    this.canvas.height = this.grid.rows * kPixelsPerCell;
    this.background = this.drawGreen();
    this.draw();
  }

  // The heights as colour, blue (lowest on the putting surface) to red
  // (highest); off it paler; where a hole may be cut (classes 1 to 3)
  // lighter; no height white.
  drawGreen() {
    const g = this.grid;
    let low = Infinity, high = -Infinity;
    g.heights.forEach((h, i) => {
      if (!Number.isNaN(h) && (!g.classes || g.classes[i] !== 255)) {
        low = Math.min(low, h);
        high = Math.max(high, h);
      }
    });
    const image = new ImageData(this.canvas.width, this.canvas.height);
    for (let row = 0; row < g.rows; ++row)
      for (let column = 0; column < g.columns; ++column) {
        const i = row * g.columns + column;
        const h = g.heights[i];
        let rgb = [255, 255, 255];
        if (!Number.isNaN(h)) {
          const t = Math.min(1, Math.max(0, (h - low) / (high - low)));
          rgb = [Math.round(40 + 200 * t), Math.round(90 + 90 * (1 - Math.abs(2 * t - 1))), Math.round(230 - 190 * t)];
          const zone = g.classes ? g.classes[i] : 0;
          const pale = zone === 255 ? 0.6 : zone >= 1 ? 0.25 : 0;
          rgb = rgb.map((c) => Math.round(c + (255 - c) * pale));
        }
        for (let dy = 0; dy < kPixelsPerCell; ++dy)
          for (let dx = 0; dx < kPixelsPerCell; ++dx) {
            const p = 4 * ((row * kPixelsPerCell + dy) * image.width + column * kPixelsPerCell + dx);
            image.data.set([...rgb, 255], p);
          }
      }
    return image;
  }

  // Canvas pixels and the raster's metres.
  toPixel([x, y]) {
    const k = kPixelsPerCell / this.grid.cell;
    return [(x - this.grid.west) * k, (this.grid.north - y) * k];
  }
  toMetres(px, py) {
    // To the millimetre: the parameter file shows short numbers.
    const mm = (v) => Math.round(v * 1000) / 1000;
    const k = this.grid.cell / kPixelsPerCell;
    return [mm(this.grid.west + px * k), mm(this.grid.north - py * k)];
  }

  click(event) {
    if (!this.grid) return;
    const box = this.canvas.getBoundingClientRect();
    const at = this.toMetres(event.clientX - box.left, event.clientY - box.top);
    this.form.mutedErrors.clear();
    if (this.start === null || this.hole !== null) {
      this.start = at;
      this.hole = null;
      this.path = [];
      this.status.textContent = "Ball placed: now click where the hole is to be cut.";
    } else {
      this.hole = at;
      this.form.run(() => this.use());
    }
    this.draw();
  }

  // The putt's parameter file, read as a file of the parameter panel; the
  // ball is put at its start. A hole that cannot be cut there is refused
  // with the reader's message and the hole is taken away again.
  use() {
    this.path = [];
    try {
      this.params.useText(greenParams(this.start, this.hole), "green.toml");
    } catch (error) {
      this.hole = null;
      this.status.textContent = "Click where the hole is to be cut.";
      throw error;
    }
    this.status.textContent = "Ball and hole placed: Start or One step putts (the speed from Initial velocity).";
    this.record();
  }

  // After a step or tick of the window: the ball's place on the green.
  record() {
    if (this.hole === null) return;
    const p = this.sim.ballOnRaster();
    if (!p) return;
    this.path.push([p[0], p[1]]);
    this.draw();
  }

  draw() {
    if (!this.grid) return;
    const c = this.canvas.getContext("2d");
    c.putImageData(this.background, 0, 0);
    if (this.path.length > 1) {
      c.strokeStyle = "#000";
      c.lineWidth = 1.5;
      c.beginPath();
      this.path.forEach((p, i) => (i === 0 ? c.moveTo(...this.toPixel(p)) : c.lineTo(...this.toPixel(p))));
      c.stroke();
    }
    const mark = (p, radius, fill) => {
      const [px, py] = this.toPixel(p);
      c.beginPath();
      c.arc(px, py, radius, 0, 2 * Math.PI);
      c.fillStyle = fill;
      c.fill();
      c.strokeStyle = "#000";
      c.lineWidth = 1;
      c.stroke();
    };
    if (this.hole) mark(this.hole, 4, "#000");
    if (this.start) mark(this.start, 3, "#fff");
    if (this.path.length > 0) mark(this.path[this.path.length - 1], 3, "#ff0");
  }
}
