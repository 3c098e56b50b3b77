// puttsim: the window of the putt simulation.
#include <cstdio>
#include <cstdlib>

#include <QApplication>

#include "ui/display.h"
#include "ui/form.h"

int main(int argc, char* argv[]) {
    if (!putt::CanOpenWindow(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"),
                             std::getenv("QT_QPA_PLATFORM"))) {
        std::fprintf(stderr, "%s\n", putt::NoDisplayMessage(argc > 0 ? argv[0] : "puttsim").c_str());
        return 1;
    }
    // No application name is set: error boxes take Qt's default, the
    // program's file name.
    QApplication app(argc, argv);
    putt::TForm1 Form1;
    Form1.show();
    return app.exec();
}
