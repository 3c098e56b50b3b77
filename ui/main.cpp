// puttsim: the window of the putt simulation.
#include <cstdio>
#include <cstdlib>
#include <optional>

#include <QApplication>

#include "params/params_file.h"
#include "sim/user_params.h"
#include "ui/display.h"
#include "ui/form.h"
#include "ui/params_option.h"

int main(int argc, char* argv[]) {
    // A parameter file, read before anything opens: a file that cannot be
    // used ends the program at once, as `putt` does, with status 2.
    std::optional<putt::TParamsOption> params;
    try {
        params = putt::TakeParamsOption(argc, argv);
    } catch (const putt::TParamsError& e) {
        std::fprintf(stderr, "puttsim: error: %s\n", e.what());
        return 2;
    }
    if (!putt::CanOpenWindow(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"),
                             std::getenv("QT_QPA_PLATFORM"))) {
        std::fprintf(stderr, "%s\n", putt::NoDisplayMessage(argc > 0 ? argv[0] : "puttsim").c_str());
        return 1;
    }
    // No application name is set: error boxes take Qt's default, the
    // program's file name.
    QApplication app(argc, argv);
    // The set is this (the UI) thread's before the form's reset reads it.
    if (params) putt::UseUserParams(params->Params);
    putt::TForm1 Form1;
    if (params) Form1.NameParamsFile(params->Path);
    Form1.show();
    return app.exec();
}
