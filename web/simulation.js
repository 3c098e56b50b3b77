// The WebAssembly module (web_api.cpp) as the page uses it: texts in and
// out as UTF-8 bytes, errors as exceptions carrying the program's message.

const encoder = new TextEncoder();
const decoder = new TextDecoder();

// An error raised by the simulation, the views or the parameter reader; its
// message is the text the window would show in its box.
export class SimError extends Error {}

export class Simulation {
  constructor(module) {
    this.m = module;
  }

  // Loads puttsim.js's module (served beside the page).
  static async load() {
    const module = await createPuttSim();
    return new Simulation(module);
  }

  // The text the last call left (a message or a caption), whole: NULs in a
  // quoted input included.
  text() {
    const m = this.m;
    const start = m._putt_text();
    return decoder.decode(m.HEAPU8.slice(start, start + m._putt_text_size()));
  }

  // Calls fn with each string as (pointer, length) of its UTF-8 bytes in the
  // module's memory, freed afterwards.
  withBytes(strings, fn) {
    const m = this.m;
    const blocks = strings.map((s) => {
      const bytes = encoder.encode(s);
      const pointer = m._malloc(Math.max(bytes.length, 1));
      m.HEAPU8.set(bytes, pointer);
      return [pointer, bytes.length];
    });
    try {
      return fn(...blocks.flat());
    } finally {
      for (const [pointer] of blocks) m._free(pointer);
    }
  }

  check(status) {
    if (status !== 0) throw new SimError(this.text());
  }

  open(top, side) {
    this.check(this.m._putt_open(top.width, top.height, side.width, side.height));
  }

  initialPosition(velocityText, yText, separator) {
    const code = separator.charCodeAt(0);
    this.check(this.withBytes([velocityText, yText], (v, vn, y, yn) => this.m._putt_initial_position(v, vn, y, yn, code)));
  }

  draw() { this.check(this.m._putt_draw()); }
  oneStep() { this.check(this.m._putt_one_step()); }
  tick() { this.check(this.m._putt_tick()); }
  steps(count) { this.check(this.m._putt_steps(count)); }

  readout(which, separator) {
    this.m._putt_readout(which, separator.charCodeAt(0));
    return this.text();
  }
  timeCaption(separator) { return this.readout(1, separator); }
  positionCaption(separator) { return this.readout(2, separator); }

  // The view's pixels as the canvas's ImageData (1 top, 2 side), a view
  // into the module's memory (putImageData copies them); null before open.
  imageData(view) {
    const m = this.m;
    const width = m._putt_width(view), height = m._putt_height(view);
    if (width === 0 || height === 0) return null;
    const pixels = new Uint8ClampedArray(m.HEAPU8.buffer, m._putt_pixels(view), 4 * width * height);
    return new ImageData(pixels, width, height);
  }

  // The 13 doubles of the ball's state, X to Time, as a live view into the
  // module's memory (a new one after every call that may grow the memory).
  ball() {
    return new Float64Array(this.m.HEAPU8.buffer, this.m._putt_ball(), 13);
  }

  useParams(text, name) {
    this.check(this.withBytes([text, name], (t, tn, n, nn) => this.m._putt_use_params(t, tn, n, nn)));
  }
  useDefaultParams() { this.m._putt_use_default_params(); }
  // A file in the module's memory, for a parameter file to name (bytes: a
  // Uint8Array).
  writeFile(filePath, bytes) {
    const m = this.m;
    const pointer = m._malloc(Math.max(bytes.length, 1));
    try {
      m.HEAPU8.set(bytes, pointer);
      this.check(this.withBytes([filePath], (p, pn) => m._putt_write_file(p, pn, pointer, bytes.length)));
    } finally {
      m._free(pointer);
    }
  }
  // The ball's centre in the raster's coordinates [east, north, height] on
  // a real green; null without one.
  ballOnRaster() {
    const m = this.m;
    const pointer = m._malloc(24);
    try {
      if (m._putt_ball_on_raster(pointer) !== 0) return null;
      return Array.from(new Float64Array(m.HEAPU8.buffer, pointer, 3));
    } finally {
      m._free(pointer);
    }
  }
  paramsInUse() {
    this.m._putt_params_in_use();
    return this.text();
  }
  defaultParamsFile() {
    this.m._putt_default_params_file();
    return this.text();
  }
}

export const kBallFields = ["X", "Y", "Z", "VX", "VY", "VZ", "WX", "WY", "WZ", "PhiX", "PhiY", "PhiZ", "Time"];
