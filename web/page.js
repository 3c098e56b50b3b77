// The window in the page: its two inputs, four buttons, two views, two
// readouts and the run timer, with the handlers of the Qt window (ui/form.cpp)
// calling the same simulation and views through the WebAssembly module.
import { Simulation } from "./simulation.js";
import { ParamsPanel } from "./params_panel.js";
import { BenchPanel } from "./bench.js";
import { GreenPanel } from "./green_panel.js";

const kTimerInterval = 30; // ms between two ticks of the run timer

// The decimal separator of the browser's locale when it is one ASCII
// character, else the full stop (the inputs and the readouts are byte
// strings to the simulation), as the window takes its system locale's.
export function decimalSeparatorOf(locale) {
  const part = new Intl.NumberFormat(locale).formatToParts(1.5).find((p) => p.type === "decimal");
  const separator = part ? part.value : ".";
  return separator.length === 1 && separator.charCodeAt(0) < 0x80 ? separator : ".";
}

export class Form1 {
  constructor(sim, separator) {
    this.sim = sim;
    this.separator = separator;
    for (const id of ["Image1", "Image2", "Button1", "Button2", "Button3", "Button4", "Label1", "Label2",
      "Edit1", "Edit2", "ErrorBox", "ErrorText", "ErrorOk"])
      this[id] = document.getElementById(id);
    this.timer = null; // the run timer's interval while it runs
    this.errorShown = null; // the message in the box, while it is open
    // Messages whose box the user has closed since the last button pressed or
    // input edited: they are not shown again until then (see reportError).
    this.mutedErrors = new Set();
    // Called after each step or tick, with the readouts (the green's path).
    this.afterSteps = [];

    // A button pressed or an input edited is the user acting again: muted
    // messages may show again, also one raised by this very press.
    this.onButton(this.Button1, () => this.button1Click());
    this.onButton(this.Button2, () => this.button2Click());
    this.onButton(this.Button3, () => this.button3Click());
    this.onButton(this.Button4, () => this.button4Click());
    for (const edit of [this.Edit1, this.Edit2]) edit.addEventListener("input", () => this.mutedErrors.clear());
    this.ErrorOk.addEventListener("click", () => this.closeError());
    this.ErrorBox.addEventListener("keydown", (event) => {
      if (event.key === "Escape") this.closeError();
    });

    this.run(() => this.formCreate());
  }

  onButton(button, handler) {
    button.addEventListener("click", () => {
      this.mutedErrors.clear();
      this.run(handler);
    });
  }

  // Runs a handler; an error ends it where it was raised, keeping what it had
  // assigned, and its message goes to the box. Whatever the views drew is
  // shown either way.
  run(handler) {
    try {
      handler();
    } catch (error) {
      this.reportError(error.message);
    } finally {
      this.showViews();
    }
  }

  showViews() {
    for (const [canvas, view] of [[this.Image1, 1], [this.Image2, 2]]) {
      const pixels = this.sim.imageData(view);
      if (pixels) canvas.getContext("2d").putImageData(pixels, 0, 0);
    }
  }

  formCreate() {
    this.sim.open(this.Image1, this.Image2);
    this.initialPosition();
  }

  initialPosition() {
    this.sim.initialPosition(this.Edit1.value, this.Edit2.value, this.separator);
  }

  // "Draw": both views from the state as it is.
  button1Click() { this.sim.draw(); }

  // "One step".
  button2Click() {
    this.sim.oneStep();
    this.showReadouts();
  }

  // "Initial position": the readouts keep what they show until the next step.
  button3Click() { this.initialPosition(); }

  // A tick of the run timer: 2000 steps (2 ms of simulated time), both
  // views, the readouts.
  timer1Timer() {
    this.sim.tick();
    this.showReadouts();
  }

  // "Start"/"Stop": the timer, not the caption, says whether the run is on.
  // A running timer goes on through errors.
  button4Click() {
    if (this.timer !== null) {
      clearInterval(this.timer);
      this.timer = null;
      this.Button4.textContent = "Start";
    } else {
      this.timer = setInterval(() => this.run(() => this.timer1Timer()), kTimerInterval);
      this.Button4.textContent = "Stop";
    }
  }

  showReadouts() {
    this.Label1.textContent = this.sim.timeCaption(this.separator);
    this.Label2.textContent = this.sim.positionCaption(this.separator);
    for (const after of this.afterSteps) after();
  }

  // One box at a time, and no box again for a message the user has closed
  // until a button is pressed or an input edited: once the state fails,
  // every tick fails, and a box for each would bring it back 30 ms after
  // every OK. The box is not modal, so "Stop" and everything else stay
  // within reach while it is open; further errors meanwhile are dropped.
  reportError(message) {
    if (this.errorShown !== null || this.mutedErrors.has(message)) return;
    this.errorShown = message;
    this.focusBefore = document.activeElement;
    this.ErrorText.textContent = message;
    this.ErrorBox.hidden = false;
    this.ErrorOk.focus();
  }

  closeError() {
    if (this.errorShown === null) return;
    this.mutedErrors.add(this.errorShown);
    this.errorShown = null;
    this.ErrorBox.hidden = true;
    if (this.focusBefore && this.focusBefore !== document.body) this.focusBefore.focus();
  }
}

async function main() {
  const sim = await Simulation.load();
  const form = new Form1(sim, decimalSeparatorOf(undefined));
  const params = new ParamsPanel(form, sim);
  const bench = new BenchPanel(form, sim);
  const green = new GreenPanel(form, sim, params);
  await green.ready;
  // For the browser tests: the window, the module, the panels.
  window.puttPage = { form, sim, params, bench, green, ready: true };
}

main();
