// puttsim_screenshot OUT.png: shows the window on the current X display and
// saves what the display shows of the window's client area, for the docs.
#include <cstdio>

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include "ui/form.h"

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.png\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    putt::TForm1 Form1;
    Form1.show();
    bool saved = false;
    // Give the display time to map and paint the window before reading it back.
    QTimer::singleShot(700, &Form1, [&] {
        const QPixmap shot = Form1.screen()->grabWindow(Form1.winId());
        saved = shot.save(QString::fromLocal8Bit(argv[1]), "PNG");
        app.quit();
    });
    app.exec();
    if (!saved) {
        std::fprintf(stderr, "could not save %s\n", argv[1]);
        return 1;
    }
    return 0;
}
