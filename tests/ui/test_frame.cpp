// The window's outer size under a window manager that frames it, run by
// with_window_manager.sh on a virtual X display with openbox. Skipped where
// there is no X display or no window manager frames the window.
#include <QApplication>
#include <QGuiApplication>
#include <QTest>
#include <QWindow>

#include "ui/form.h"

using namespace putt;

class TestFrame : public QObject {
    Q_OBJECT

    // Shows `form` and waits until the window manager has framed it. Returns
    // why it cannot be framed here, or nothing.
    static const char* ShowFramed(TForm1& form) {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            return "needs an X display with a window manager (run through with_window_manager.sh)";
        form.show();
        if (!QTest::qWaitForWindowExposed(&form)) return "the window was never shown";
        if (!QTest::qWaitFor([&] { return !form.windowHandle()->frameMargins().isNull(); }, 5000))
            return "no window manager framed the window";
        return nullptr;
    }

private slots:
    // The frame, not the client area, is 794 x 620 at 419, 60.
    void outerGeometry() {
        TForm1 form('.', [](QWidget*, const QString&) {});
        if (const char* reason = ShowFramed(form)) QSKIP(reason);
        const QMargins frame = form.windowHandle()->frameMargins();
        qInfo("frame margins: left %d, top %d, right %d, bottom %d", frame.left(), frame.top(), frame.right(),
              frame.bottom());
        QTRY_COMPARE(form.frameGeometry(), QRect(419, 60, 794, 620));
        QCOMPARE(form.size(), QSize(794 - frame.left() - frame.right(), 620 - frame.top() - frame.bottom()));
        QCOMPARE(form.geometry().topLeft(), QPoint(419 + frame.left(), 60 + frame.top()));
        // The controls stay where they are in the client area.
        QCOMPARE(form.Image2->geometry(), QRect(16, 208, 745, 353));
    }

    // The correction is made once: a later move is the user's and keeps the size.
    void laterMovesKeepTheSize() {
        TForm1 form('.', [](QWidget*, const QString&) {});
        if (const char* reason = ShowFramed(form)) QSKIP(reason);
        QTRY_COMPARE(form.frameGeometry(), QRect(419, 60, 794, 620));
        form.move(100, 50);
        QTRY_COMPARE(form.frameGeometry(), QRect(100, 50, 794, 620));
        QTest::qWait(100);
        QCOMPARE(form.frameGeometry(), QRect(100, 50, 794, 620));
    }
};

QTEST_MAIN(TestFrame)
#include "test_frame.moc"
