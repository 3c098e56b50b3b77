// The page's benchmark: what a tick of the run timer costs in this browser,
// beside the native figures of bench/bench_sim and bench/bench_ui (README,
// "Performance"). The clock of a page is coarse (0.1 ms in Chromium), so
// every figure is a mean over many ticks; the median of five rounds is kept.
// Everything runs once untimed first: the browser compiles WebAssembly
// quickly at first and well only once a function has run for a while.

const kRounds = 5;
const kTicks = 50; // ticks per round

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// The mean time of `count` calls of `body` after `setup` (not timed), in
// ms, as the median of kRounds rounds.
function timeEach(setup, body, count) {
  const rounds = [];
  for (let r = 0; r < kRounds; ++r) {
    let total = 0;
    for (let i = 0; i < count; ++i) {
      setup(i);
      const start = performance.now();
      body();
      total += performance.now() - start;
    }
    rounds.push(total / count);
  }
  return median(rounds);
}

export class BenchPanel {
  constructor(form, sim) {
    this.form = form;
    this.sim = sim;
    this.button = document.getElementById("BenchRun");
    this.output = document.getElementById("BenchResult");
    this.button.addEventListener("click", () => {
      this.output.textContent = "measuring ...";
      // Let the text show before the page is busy for a few seconds.
      setTimeout(() => this.form.run(() => this.show(this.measure())), 50);
    });
  }

  // The figures, in ms; the ball is put back as it was.
  measure() {
    const sim = this.sim;
    const saved = Float64Array.from(sim.ball());
    const captions = [this.form.Label1.textContent, this.form.Label2.textContent];
    const reset = () => sim.initialPosition("1.95", "0", ".");
    try {
      this.run(reset);
      const figures = {};
      // 2000 steps from the start position of the default putt, rolling on
      // the green (bench_ui: "2000 steps alone, start position").
      figures.ticksFromStart = timeEach((i) => { if (i === 0) reset(); }, () => sim.steps(2000), kTicks);
      // A tick that begins with a 1 m/s impact on the cup wall, the worst a
      // putt meets (bench_sim: BM_TickWithWallImpact): the ball at the wall,
      // falling, its first move reaching the wall.
      const atTheWall = () => {
        sim.initialPosition("0", "0", ".");
        const ball = sim.ball();
        ball.fill(0);
        ball[0] = 0.0504 - 0.02135; // X: HoleRadius - BallRadius of the defaults, m
        ball[2] = -0.05; // Z, m
        ball[3] = 1; // VX, m/s
        ball[5] = -0.2; // VZ, m/s
        ball[0] -= ball[3] * 1e-6 / 2;
      };
      figures.wallImpactTick = timeEach(atTheWall, () => sim.steps(2000), 10);
      // The default putt from the start to rest, tick by tick: its mean and
      // its slowest tick.
      [figures.defaultPuttMeanTick, figures.defaultPuttSlowestTick] = this.run(reset);
      // The whole tick as the timer runs it: the steps, both views drawn and
      // put on their canvases, the readouts.
      figures.wholeTickFromStart = timeEach((i) => { if (i === 0) reset(); },
        () => { this.form.timer1Timer(); this.form.showViews(); }, kTicks);
      return figures;
    } finally {
      sim.ball().set(saved);
      sim.draw();
      [this.form.Label1.textContent, this.form.Label2.textContent] = captions;
    }
  }

  // The default putt's 632 ticks from `reset` to rest (1.264 s): the mean
  // and the slowest tick's time, in ms.
  run(reset) {
    reset();
    let slowest = 0, total = 0;
    for (let tick = 0; tick < 632; ++tick) {
      const start = performance.now();
      this.sim.steps(2000);
      const took = performance.now() - start;
      total += took;
      slowest = Math.max(slowest, took);
    }
    return [total / 632, slowest];
  }

  show(f) {
    const ms = (v) => `${v.toFixed(2)} ms`;
    const share = (v) => `${(100 * v / 30).toFixed(0)} % of the 30 ms interval`;
    this.output.textContent = [
      `2000 steps from the start position:          ${ms(f.ticksFromStart)}`,
      `2000 steps beginning with a wall impact:     ${ms(f.wallImpactTick)} (${share(f.wallImpactTick)})`,
      `the default putt's 632 ticks, mean:          ${ms(f.defaultPuttMeanTick)}`,
      `the default putt's slowest tick:             ${ms(f.defaultPuttSlowestTick)} (${share(f.defaultPuttSlowestTick)})`,
      `whole tick from the start (steps, views, readouts): ${ms(f.wholeTickFromStart)}`,
    ].join("\n");
  }
}
