// A green of one's own: a parameter file chosen or edited in the page, read by
// the reader of `putt --params` and the window's --params (params/), with the
// same messages. A file that reads is this page's set from the reset that
// follows at once; one that does not changes nothing and shows its error in
// the window's box.
export class ParamsPanel {
  constructor(form, sim) {
    this.form = form;
    this.sim = sim;
    for (const id of ["ParamsFile", "ParamsText", "ParamsUse", "ParamsDefaults", "ParamsInUse"])
      this[id] = document.getElementById(id);
    // The name that stands for the text in messages, where a file's path
    // stands in those of `putt`: the chosen file's name, else "parameters".
    this.name = "parameters";
    this.ParamsText.value = sim.defaultParamsFile();

    this.ParamsFile.addEventListener("change", () => this.chooseFile());
    this.onButton(this.ParamsUse, () => this.use());
    this.onButton(this.ParamsDefaults, () => this.useDefaults());
  }

  onButton(button, handler) {
    button.addEventListener("click", () => {
      this.form.mutedErrors.clear();
      this.form.run(handler);
    });
  }

  async chooseFile() {
    const file = this.ParamsFile.files[0];
    if (!file) return;
    this.ParamsText.value = await file.text();
    this.name = file.name;
    this.form.mutedErrors.clear();
    this.form.run(() => this.use());
  }

  // A parameter file made by the page (the green's), shown and used as one
  // chosen under `name`.
  useText(text, name) {
    this.ParamsText.value = text;
    this.name = name;
    this.ParamsFile.value = "";
    this.use();
  }

  use() {
    try {
      this.sim.useParams(this.ParamsText.value, this.name);
    } finally {
      this.showInUse();
    }
    this.form.initialPosition();
  }

  useDefaults() {
    this.sim.useDefaultParams();
    this.name = "parameters";
    this.ParamsFile.value = "";
    this.ParamsText.value = this.sim.defaultParamsFile();
    this.showInUse();
    this.form.initialPosition();
  }

  showInUse() {
    const keys = this.sim.paramsInUse();
    this.ParamsInUse.textContent = keys ? `Parameters: ${keys}` : "Parameters: the defaults";
  }
}
