// The main window driven as a user drives it: clicks, typed text, timer
// ticks, on the offscreen platform. Expected pixels and readouts come from
// the worked examples of the views and from closed-form estimates; expected
// states from a reference run of the simulation beside the window.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "green_grids.h"
#include "sim/ball_state.h"
#include "sim/initial_position.h"
#include "sim/step.h"
#include "params/params_file.h"
#include "sim/user_params.h"
#include "ui/display.h"
#include "ui/form.h"
#include "ui/params_option.h"

using namespace putt;

namespace {

constexpr int kFieldCount = sizeof(TBallState) / sizeof(double);

double Field(const TBallState& state, int index) { return (&state.X)[index]; }

// Fields [first, kFieldCount) of the two states are equal bit for bit.
bool SameFieldsFrom(const TBallState& a, const TBallState& b, int first) {
    return std::memcmp(&(&a.X)[first], &(&b.X)[first], sizeof(double) * (kFieldCount - first)) == 0;
}

bool SameState(const TBallState& a, const TBallState& b) { return SameFieldsFrom(a, b, 0); }

bool SameParams(const TSimParams& a, const TSimParams& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The state `steps` steps after `from`, computed beside the window. Leaves
// Ball as it found it.
TBallState Stepped(const TBallState& from, int steps) {
    const TBallState saved = Ball;
    Ball = from;
    for (int i = 0; i < steps; ++i) SimulationStep();
    const TBallState result = Ball;
    Ball = saved;
    return result;
}

// A state the ball reaches in flight, far from anything the start looks like.
TBallState SomeMovedState() {
    TBallState state{};
    state.X = 0.0123;
    state.Y = -0.004;
    state.Z = 0.03;
    state.VX = 0.7;
    state.VY = -0.1;
    state.VZ = 0.2;
    state.WX = 3;
    state.WY = 40;
    state.WZ = -2;
    state.PhiX = 0.5;
    state.PhiY = 1.5;
    state.PhiZ = -0.25;
    state.Time = 0.375;
    return state;
}

QColor PixelOf(TImage* image, int x, int y) {
    const TColor c = image->Canvas().Pixel(x, y);
    return QColor(c.R, c.G, c.B);
}

QByteArray BitsOf(TImage* image) {
    TRasterCanvas& canvas = image->Canvas();
    return QByteArray(reinterpret_cast<const char*>(canvas.Bits()), 3 * canvas.Width() * canvas.Height());
}

// Covers a picture in red, so a repaint of it shows.
void Smear(TImage* image) {
    TRasterCanvas& canvas = image->Canvas();
    canvas.Pen.Color = clRed;
    canvas.Brush.Color = clRed;
    canvas.Rectangle(canvas.ClientRect());
}

const QColor kGreen(0, 128, 0), kBlack(0, 0, 0), kWhite(255, 255, 255), kRed(255, 0, 0);

// Counts the paint events a widget receives.
class TPaintCounter : public QObject {
public:
    explicit TPaintCounter(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }
    int Count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++Count;
        return false;
    }
};

QString InvalidText(const char* text) { return QStringLiteral("'%1' is not a valid floating point value").arg(QLatin1String(text)); }

}  // namespace

class TestForm : public QObject {
    Q_OBJECT

    QStringList Errors;  // the messages the window showed, in order

    // The messages shown so far. A box opens from the event loop after the
    // failed handler has ended, so the events are let through first.
    QStringList ErrorsShown() {
        QCoreApplication::processEvents();
        return Errors;
    }

    std::unique_ptr<TForm1> MakeForm(char separator = '.') {
        return std::make_unique<TForm1>(separator, [this](QWidget*, const QString& message) { Errors << message; });
    }

private slots:
    void init() { Errors.clear(); }

    void startState() {
        auto form = MakeForm();
        QCOMPARE(ErrorsShown(), QStringList{});
        QCOMPARE(form->windowTitle(),
                 QStringLiteral("Simulation of the Brandelic golf ball -  Korvex 2012 - Team of Veldoria "));
        QCOMPARE(form->Label1->text(), QStringLiteral("Time"));
        QCOMPARE(form->Label2->text(), QStringLiteral("Position x"));
        QCOMPARE(form->Button4->text(), QStringLiteral("Start"));
        QVERIFY(!form->Timer1->isActive());
        QCOMPARE(form->Timer1->interval(), 30);
        QCOMPARE(form->Edit1->text(), QStringLiteral("1.95"));
        QCOMPARE(form->Edit2->text(), QStringLiteral("0"));
        QCOMPARE(Ball.X, -0.06);
        QCOMPARE(Ball.Y, 0.0);
        QCOMPARE(Ball.Z, 0.02135);
        QCOMPARE(Ball.VX, 1.95);
        QCOMPARE(Ball.Time, 0.0);
        QCOMPARE(form->Image1->Canvas().Width(), 433);
        QCOMPARE(form->Image1->Canvas().Height(), 185);
        QCOMPARE(form->Image2->Canvas().Width(), 745);
        QCOMPARE(form->Image2->Canvas().Height(), 353);
    }

    // `--params FILE` is taken out of the arguments, Qt's own stay; a set
    // made current before the form starts the ball where it says and draws
    // its hole. Top view: 800 px/m around (216, 92).
    void paramsOption() {
        const QString path = QDir::temp().filePath(QStringLiteral("puttsim-params-test-%1.toml").arg(QCoreApplication::applicationPid()));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[hole]\nradius = 0.054\n[putt]\nstart_distance = 0.1\n");
        }
        QByteArray a0("puttsim"), a1("-platform"), a2("offscreen"), a3("--params"), a4 = path.toUtf8();
        char* argv[] = {a0.data(), a1.data(), a3.data(), a4.data(), a2.data(), nullptr};
        int argc = 5;
        const std::optional<TParamsOption> option = TakeParamsOption(argc, argv);
        QFile::remove(path);
        QVERIFY(option.has_value());
        QCOMPARE(argc, 3);
        QCOMPARE(QByteArray(argv[1]), a1);
        QCOMPARE(QByteArray(argv[2]), a2);
        QCOMPARE(QByteArray::fromStdString(option->Path), a4);
        const TUserParams* const set = &option->Params;
        QCOMPARE(set->HoleRadius, 0.054);

        int bare_argc = 2;
        char* bare[] = {a0.data(), a3.data(), nullptr};
        QVERIFY_THROWS_EXCEPTION(TParamsError, TakeParamsOption(bare_argc, bare));
        // A directory is no parameter file (not an empty one, the defaults).
        QByteArray folder = QDir::tempPath().toUtf8();
        int folder_argc = 3;
        char* with_folder[] = {a0.data(), a3.data(), folder.data(), nullptr};
        QVERIFY_THROWS_EXCEPTION(TParamsError, TakeParamsOption(folder_argc, with_folder));
        int none_argc = 1;
        char* none[] = {a0.data(), nullptr};
        QVERIFY(!TakeParamsOption(none_argc, none).has_value());

        // 42 px above the hole's centre: beyond 0.0504 m, within 0.054 m.
        {
            auto form = MakeForm();
            QCOMPARE(PixelOf(form->Image1, 216, 92 - 42), kGreen);
        }
        UseUserParams(*set);
        auto form = MakeForm();
        UseUserParams(TUserParams{});  // the other tests run on the defaults
        QCOMPARE(Ball.X, -0.1);
        QCOMPARE(PixelOf(form->Image1, 216, 92 - 42), kBlack);
        QCOMPARE(PixelOf(form->Image1, 216 - 88, 92), kWhite);  // the ball, 0.1 m short, left of its centre
    }

    // Without a file the parameters are the presentation's, as the label
    // says; with one, the label names it (its path in the tool tip), and a
    // long name is shortened to keep the text clear of the top view.
    void paramsFileNamedInLabel3() {
        auto form = MakeForm();
        QCOMPARE(form->Label3->text(), QStringLiteral("Other parameters are from the presentation"));
        form->NameParamsFile("/home/me/greens/green.toml");
        QCOMPARE(form->Label3->text(), QStringLiteral("Other parameters are from green.toml"));
        QCOMPARE(form->Label3->toolTip(), QStringLiteral("/home/me/greens/green.toml"));
        QCOMPARE(form->Label3->size(), form->Label3->sizeHint());
        const std::string long_name = "a-green-of-my-own-with-a-very-long-name-indeed-" + std::string(100, 'x') + ".toml";
        form->NameParamsFile(long_name);
        const QString text = form->Label3->text();
        QVERIFY2(text.startsWith(QStringLiteral("Other parameters are from a-green")), qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral(".toml")) && text.contains(QChar(0x2026)), qPrintable(text));
        QVERIFY(!form->Label3->geometry().intersects(form->Image1->geometry()));
    }

    // The pictures at the start: ball 0.06 m short of the hole, no rotation.
    void startPixels_data() {
        QTest::addColumn<int>("view");  // 1 = Image1 (top), 2 = Image2 (side)
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<QColor>("colour");
        QTest::addRow("top: green in the corner") << 1 << 2 << 2 << kGreen;
        QTest::addRow("top: hole at the centre") << 1 << 216 << 92 << kBlack;
        QTest::addRow("top: ball left of its centre") << 1 << 160 << 92 << kWhite;
        QTest::addRow("top: ball above its centre") << 1 << 169 << 82 << kWhite;
        QTest::addRow("top: rotation line to the right") << 1 << 175 << 92 << kRed;
        QTest::addRow("top: green left of the ball") << 1 << 148 << 92 << kGreen;
        QTest::addRow("side: black above the ground") << 2 << 2 << 2 << kBlack;
        QTest::addRow("side: ground") << 2 << 2 << 300 << kGreen;
        QTest::addRow("side: inside the cup") << 2 << 372 << 300 << kBlack;
        QTest::addRow("side: ball left of the dot") << 2 << 300 << 222 << kWhite;
        QTest::addRow("side: ball above the dot") << 2 << 313 << 207 << kWhite;
        QTest::addRow("side: marker dot on the centre") << 2 << 312 << 221 << kBlack;
        QTest::addRow("side: rotation line right of the dot") << 2 << 325 << 222 << kRed;
    }
    void startPixels() {
        QFETCH(int, view);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(QColor, colour);
        auto form = MakeForm();
        QCOMPARE(PixelOf(view == 1 ? form->Image1 : form->Image2, x, y), colour);
    }

    // What the widget paints is its raster, pixel for pixel, unscaled.
    void imageShowsItsRaster_data() {
        QTest::addColumn<int>("view");
        QTest::addRow("top view") << 1;
        QTest::addRow("side view") << 2;
    }
    void imageShowsItsRaster() {
        QFETCH(int, view);
        auto form = MakeForm();
        TImage* image = view == 1 ? form->Image1 : form->Image2;
        const QImage shown = image->grab().toImage();
        const TRasterCanvas& canvas = image->Canvas();
        QCOMPARE(shown.size(), QSize(canvas.Width(), canvas.Height()));
        for (int y = 0; y < canvas.Height(); ++y)
            for (int x = 0; x < canvas.Width(); ++x) {
                const TColor c = canvas.Pixel(x, y);
                if (shown.pixel(x, y) != qRgb(c.R, c.G, c.B))
                    QFAIL(qPrintable(QStringLiteral("pixel %1, %2 differs").arg(x).arg(y)));
            }
    }

    // Every command that draws also puts the new pictures on screen.
    void commandsRepaintTheImages_data() {
        QTest::addColumn<int>("command");  // 1 to 4: Button1 to Button3, a tick
        QTest::addRow("Draw") << 1;
        QTest::addRow("One step") << 2;
        QTest::addRow("Initial position") << 3;
        QTest::addRow("timer tick") << 4;
    }
    void commandsRepaintTheImages() {
        QFETCH(int, command);
        auto form = MakeForm();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTest::qWait(50);  // the first paint of the window is over
        auto* top = new TPaintCounter(form->Image1);
        auto* side = new TPaintCounter(form->Image2);
        QTest::qWait(50);
        QCOMPARE(top->Count, 0);  // nothing repaints on its own
        QPushButton* const buttons[] = {form->Button1, form->Button2, form->Button3};
        if (command <= 3)
            QTest::mouseClick(buttons[command - 1], Qt::LeftButton);
        else
            form->Timer1Timer();
        QTRY_VERIFY(top->Count > 0 && side->Count > 0);
    }

    void controls_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<QSize>("size");  // invalid for labels, which fit their text; a height alone is kept
        QTest::addColumn<QString>("text");
        QTest::addRow("Image1") << "Image1" << QPoint(336, 16) << QSize(433, 185) << QString();
        QTest::addRow("Image2") << "Image2" << QPoint(16, 208) << QSize(745, 353) << QString();
        QTest::addRow("Label1") << "Label1" << QPoint(128, 24) << QSize() << "Time";
        QTest::addRow("Label2") << "Label2" << QPoint(128, 48) << QSize() << "Position x";
        QTest::addRow("Label3") << "Label3" << QPoint(120, 144) << QSize()
                                << "Other parameters are from the presentation";
        QTest::addRow("Label4") << "Label4" << QPoint(632, 568) << QSize() << "Putting green simulation";
        QTest::addRow("Button1") << "Button1" << QPoint(16, 32) << QSize(97, 33) << "Draw";
        QTest::addRow("Button2") << "Button2" << QPoint(16, 72) << QSize(97, 33) << "One step";
        QTest::addRow("Button3") << "Button3" << QPoint(16, 112) << QSize(97, 33) << "Initial position";
        QTest::addRow("Button4") << "Button4" << QPoint(16, 152) << QSize(97, 33) << "Start";
        QTest::addRow("Edit1") << "Edit1" << QPoint(224, 88) << QSize(65, 21) << "1.95";
        QTest::addRow("Edit2") << "Edit2" << QPoint(224, 112) << QSize(65, 21) << "0";
        // Static texts fit their text in width, and are 17 px high.
        QTest::addRow("StaticText1") << "StaticText1" << QPoint(128, 96) << QSize(-1, 17) << "Initial velocity";
        QTest::addRow("StaticText2") << "StaticText2" << QPoint(128, 120) << QSize(-1, 17) << "Position on y axis";
    }
    void controls() {
        QFETCH(QString, name);
        QFETCH(QPoint, position);
        QFETCH(QSize, size);
        QFETCH(QString, text);
        auto form = MakeForm();
        auto* control = form->findChild<QWidget*>(name);
        QVERIFY(control);
        QCOMPARE(control->parentWidget(), form.get());
        QCOMPARE(control->pos(), position);
        QCOMPARE(control->size(), size.isValid() ? size : control->sizeHint());
        if (size.height() >= 0) QCOMPARE(control->height(), size.height());
        if (auto* label = qobject_cast<QLabel*>(control)) QCOMPARE(label->text(), text);
        if (auto* button = qobject_cast<QPushButton*>(control)) QCOMPARE(button->text(), text);
        if (auto* edit = qobject_cast<QLineEdit*>(control)) QCOMPARE(edit->text(), text);
        // The controls stay where they are when the window is resized.
        form->show();
        const QRect before = control->geometry();
        form->resize(1000, 700);
        QCoreApplication::processEvents();
        QCOMPARE(control->geometry(), before);
        form->resize(400, 300);
        QCoreApplication::processEvents();
        QCOMPARE(control->geometry(), before);
    }

    // The replacement font must not push a text into its neighbour.
    void textsFitBesideTheirNeighbours_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("neighbour");
        QTest::addRow("Label3 left of the top view") << "Label3" << "Image1";
        QTest::addRow("Label1 left of the top view") << "Label1" << "Image1";
        QTest::addRow("StaticText1 left of Edit1") << "StaticText1" << "Edit1";
        QTest::addRow("StaticText2 left of Edit2") << "StaticText2" << "Edit2";
        QTest::addRow("Label4 above the bottom edge") << "Label4" << "";
    }
    void textsFitBesideTheirNeighbours() {
        QFETCH(QString, text);
        QFETCH(QString, neighbour);
        auto form = MakeForm();
        const QRect box = form->findChild<QWidget*>(text)->geometry();
        QVERIFY(form->rect().contains(box));
        if (!neighbour.isEmpty()) QVERIFY(!box.intersects(form->findChild<QWidget*>(neighbour)->geometry()));
    }

    void window() {
        auto form = MakeForm();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // The offscreen platform reports a frame as soon as the window is
        // shown; the frame, not the client area, has the outer size.
        QCOMPARE(form->frameGeometry(), QRect(419, 60, 794, 620));
        const QMargins frame = form->windowHandle()->frameMargins();
        QVERIFY(!frame.isNull());
        QCOMPARE(form->size(), QSize(794 - frame.left() - frame.right(), 620 - frame.top() - frame.bottom()));
        QCOMPARE(form->font().pixelSize(), 11);
        QCOMPARE(form->Button1->font().pixelSize(), 11);
        QCOMPARE(form->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Button));
        QCOMPARE(form->Label1->focusPolicy(), Qt::NoFocus);
        QCOMPARE(form->StaticText1->focusPolicy(), Qt::NoFocus);
    }

    void startAndStop() {
        auto form = MakeForm();
        const TBallState start = Ball;
        QSignalSpy ticks(form->Timer1, &QTimer::timeout);
        QTest::mouseClick(form->Button4, Qt::LeftButton);
        QCOMPARE(form->Button4->text(), QStringLiteral("Stop"));
        QVERIFY(form->Timer1->isActive());
        QTRY_VERIFY(ticks.count() >= 1);
        QTest::mouseClick(form->Button4, Qt::LeftButton);
        QCOMPARE(form->Button4->text(), QStringLiteral("Start"));
        QVERIFY(!form->Timer1->isActive());
        QCOMPARE(ErrorsShown(), QStringList{});
        const int ticksRun = int(ticks.count());
        QVERIFY(SameState(Ball, Stepped(start, ticksRun * StepsPerTick)));
        const TBallState reached = Ball;

        // Stopped: nothing moves.
        QTest::qWait(100);
        QCOMPARE(int(ticks.count()), ticksRun);
        QVERIFY(SameState(Ball, reached));

        // Started again: the run goes on from the state reached.
        QTest::mouseClick(form->Button4, Qt::LeftButton);
        QTRY_VERIFY(int(ticks.count()) > ticksRun);
        QTest::mouseClick(form->Button4, Qt::LeftButton);
        QVERIFY(SameState(Ball, Stepped(reached, (int(ticks.count()) - ticksRun) * StepsPerTick)));
    }

    // Start/Stop asks the timer, not the caption.
    void startStopFollowsTheTimer() {
        auto form = MakeForm();
        form->Button4->setText(QStringLiteral("Stop"));
        QTest::mouseClick(form->Button4, Qt::LeftButton);
        QVERIFY(form->Timer1->isActive());
        QCOMPARE(form->Button4->text(), QStringLiteral("Stop"));
        form->Button4->setText(QStringLiteral("Start"));
        QTest::mouseClick(form->Button4, Qt::LeftButton);
        QVERIFY(!form->Timer1->isActive());
        QCOMPARE(form->Button4->text(), QStringLiteral("Start"));
    }

    void oneStep() {
        auto form = MakeForm();
        const TBallState start = Ball;
        Smear(form->Image1);
        Smear(form->Image2);
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        QCOMPARE(ErrorsShown(), QStringList{});
        QCOMPARE(Ball.Time, start.Time + Params.Dt);
        QVERIFY(SameState(Ball, Stepped(start, 1)));
        QCOMPARE(form->Label1->text(), QStringLiteral("Time 0s"));
        QCOMPARE(form->Label2->text(), QStringLiteral("Position x -0.06m"));
        QCOMPARE(form->Label2->size(), form->Label2->sizeHint());
        QCOMPARE(PixelOf(form->Image1, 2, 2), kGreen);
        QCOMPARE(PixelOf(form->Image1, 160, 92), kWhite);
        QCOMPARE(PixelOf(form->Image2, 2, 2), kBlack);
        QCOMPARE(PixelOf(form->Image2, 300, 222), kWhite);
    }

    // On a real green the window shows the region of the hole as on the
    // plane: the hole at the centre of the top view. The ball starts on the
    // green's surface, 1.5 m short, and the window's step and tick are the
    // simulation's, beside it.
    void realGreen() {
        UseUserParams(test::OnGrid(test::GridOf(40, 40, 0.25, test::Undulating()), test::East(5.1), test::North(5.3),
                                   test::East(3.9), test::North(6.2)));
        auto form = MakeForm();
        const TBallState start = Ball;
        QVERIFY(Params.Curved);
        QCOMPARE(start.X, -UserParams.StartDistance);
        QVERIFY(start.Z != Params.BallRadius);  // on the surface, not on the plane
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        form->Timer1Timer();
        QCOMPARE(ErrorsShown(), QStringList{});
        QVERIFY(SameState(Ball, Stepped(start, 2001)));
        QCOMPARE(PixelOf(form->Image1, 216, 92), kBlack);
        UseUserParams(TUserParams{});  // the other tests run on the defaults
    }

    // The shipped green, from its example file as `puttsim --params` reads
    // it (the rasters beside the file, read from disk): the window shows the
    // region of the hole as on the plane, the cup at the top view's centre;
    // the ball starts on the surface, its in-plane distance short of the
    // hole (5.93 m: hypot(2.75, 5.25) over a plane tilted 2 %), and a tick
    // runs the simulation's steps.
    void shippedGreen() {
        int argc = 3;
        std::string program = "puttsim", option = "--params",
                    path = PUTT_SOURCE_DIR "/docs/examples/green-crooked-tree-07.toml";
        char* argv[] = {program.data(), option.data(), path.data(), nullptr};
        const std::optional<TParamsOption> params = TakeParamsOption(argc, argv);
        QVERIFY(params && params->Params.Surface);
        UseUserParams(params->Params);
        auto form = MakeForm();
        form->NameParamsFile(params->Path);
        const TBallState start = Ball;
        QVERIFY(Params.Curved);
        QVERIFY(std::fabs(start.X + std::hypot(2.75, 5.25)) < 2e-3);
        QCOMPARE(PixelOf(form->Image1, 216, 92), kBlack);
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        form->Timer1Timer();
        QCOMPARE(ErrorsShown(), QStringList{});
        QVERIFY(SameState(Ball, Stepped(start, 2001)));
        QVERIFY(Ball.X > start.X);  // rolling towards the hole
        UseUserParams(TUserParams{});  // the other tests run on the defaults
    }

    void timerTick() {
        auto form = MakeForm();
        const TBallState start = Ball;
        const QSize shortCaption = form->Label1->size();
        Smear(form->Image1);
        Smear(form->Image2);
        form->Timer1Timer();
        QVERIFY(SameState(Ball, Stepped(start, 2000)));
        QCOMPARE(form->Label1->text(), QStringLiteral("Time 0.002s"));
        // Rolling resistance brakes the rolling ball at 5/7 g RollingArm / r,
        // about 0.49 m/s²: in 2 ms it covers 1.95 * 0.002 - 0.49 * 0.002² / 2 m,
        // so it lies near -0.056101 m.
        QCOMPARE(form->Label2->text(), QStringLiteral("Position x -0.0561m"));
        QVERIFY(form->Label1->width() > shortCaption.width());
        QCOMPARE(form->Label1->size(), form->Label1->sizeHint());
        QCOMPARE(PixelOf(form->Image1, 2, 2), kGreen);
        QCOMPARE(PixelOf(form->Image2, 2, 2), kBlack);
    }

    void resetWhileRunning() {
        auto form = MakeForm();
        const TBallState start = Ball;
        QTest::mouseClick(form->Button4, Qt::LeftButton);
        form->Timer1Timer();
        form->Timer1Timer();
        QCOMPARE(form->Label1->text(), QStringLiteral("Time 0.004s"));

        QSignalSpy ticks(form->Timer1, &QTimer::timeout);
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        QCOMPARE(ticks.count(), 0);
        QVERIFY(SameState(Ball, start));
        QCOMPARE(form->Label1->text(), QStringLiteral("Time 0.004s"));
        QVERIFY(form->Timer1->isActive());
        QCOMPARE(form->Button4->text(), QStringLiteral("Stop"));

        QTRY_VERIFY(ticks.count() >= 1);
        QTest::mouseClick(form->Button4, Qt::LeftButton);
        QVERIFY(SameState(Ball, Stepped(start, int(ticks.count()) * StepsPerTick)));
        QCOMPARE(ErrorsShown(), QStringList{});
    }

    void drawChangesNoState() {
        auto form = MakeForm();
        Ball = SomeMovedState();
        Ball.X = 0;  // over the hole's centre
        Ball.Y = 0;
        const TBallState before = Ball;
        const TSimParams paramsBefore = Params;
        QCOMPARE(PixelOf(form->Image1, 210, 85), kBlack);  // the hole, as drawn at the start
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QVERIFY(SameState(Ball, before));
        QVERIFY(SameParams(Params, paramsBefore));
        QCOMPARE(PixelOf(form->Image1, 210, 85), kWhite);  // the ball now covers it
        QCOMPARE(form->Label1->text(), QStringLiteral("Time"));
    }

    // A reset with an input that is not a number stops where the conversion
    // failed and repaints nothing.
    void invalidInput_data() {
        QTest::addColumn<QString>("velocity");
        QTest::addColumn<QString>("y");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("fieldsReset");  // X, Y, Z reset in this order
        QTest::addRow("velocity abc") << "abc" << "0.01" << InvalidText("abc") << 3;
        QTest::addRow("empty velocity") << "" << "0" << InvalidText("") << 3;
        QTest::addRow("y abc") << "1.95" << "abc" << InvalidText("abc") << 1;
        QTest::addRow("y too large") << "1.95" << "1e400" << "Floating point overflow" << 1;
    }
    void invalidInput() {
        QFETCH(QString, velocity);
        QFETCH(QString, y);
        QFETCH(QString, message);
        QFETCH(int, fieldsReset);
        auto form = MakeForm();
        Ball = SomeMovedState();
        const TBallState before = Ball;
        const QByteArray top = BitsOf(form->Image1), side = BitsOf(form->Image2);

        form->Edit1->selectAll();
        QTest::keyClick(form->Edit1, Qt::Key_Backspace);
        QTest::keyClicks(form->Edit1, velocity);
        form->Edit2->selectAll();
        QTest::keyClick(form->Edit2, Qt::Key_Backspace);
        QTest::keyClicks(form->Edit2, y);
        QCOMPARE(form->Edit1->text(), velocity);
        QTest::mouseClick(form->Button3, Qt::LeftButton);

        QCOMPARE(ErrorsShown(), QStringList{message});
        const double start[] = {-0.06, y.toDouble(), 0.02135};
        for (int i = 0; i < fieldsReset; ++i) QCOMPARE(Field(Ball, i), start[i]);
        QVERIFY(SameFieldsFrom(Ball, before, fieldsReset));
        QVERIFY(BitsOf(form->Image1) == top);
        QVERIFY(BitsOf(form->Image2) == side);

        // The partial reset shows at the next repaint.
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QVERIFY(BitsOf(form->Image1) != top);
        QCOMPARE(Errors.size(), 1);
    }

    void decimalSeparator_data() {
        QTest::addColumn<char>("separator");
        QTest::addColumn<QString>("velocity");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("time");      // Label1 after one tick
        QTest::addColumn<QString>("position");  // Label2 after one tick
        QTest::addRow("full stop: 1.95") << '.' << "1.95" << true << "Time 0.002s" << "Position x -0.0561m";
        QTest::addRow("full stop: 1,95") << '.' << "1,95" << false << "" << "";
        QTest::addRow("comma: 1,95") << ',' << "1,95" << true << "Time 0,002s" << "Position x -0,0561m";
        QTest::addRow("comma: 1.95") << ',' << "1.95" << false << "" << "";
    }
    void decimalSeparator() {
        QFETCH(char, separator);
        QFETCH(QString, velocity);
        QFETCH(bool, accepted);
        QFETCH(QString, time);
        QFETCH(QString, position);
        auto form = MakeForm(separator);
        QCOMPARE(form->DecimalSeparator(), separator);
        ErrorsShown();
        Errors.clear();  // with a comma the default text fails at creation (tested below)
        form->Edit1->setText(velocity);
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        if (!accepted) {
            QCOMPARE(ErrorsShown(), QStringList{QStringLiteral("'%1' is not a valid floating point value").arg(velocity)});
            return;
        }
        QCOMPARE(ErrorsShown(), QStringList{});
        QCOMPARE(Ball.VX, 1.95);
        form->Timer1Timer();
        QCOMPARE(form->Label1->text(), time);
        QCOMPARE(form->Label2->text(), position);
    }

    // Where the default text is not a number, the window still comes up,
    // with white views and the partial reset.
    void creationErrorStillShowsTheWindow() {
        Ball = SomeMovedState();
        const TBallState before = Ball;
        auto form = MakeForm(',');
        QCOMPARE(ErrorsShown(), QStringList{InvalidText("1.95")});
        QCOMPARE(Ball.X, -0.06);
        QCOMPARE(Ball.Y, 0.0);
        QCOMPARE(Ball.Z, 0.02135);
        QVERIFY(SameFieldsFrom(Ball, before, 3));
        QVERIFY(BitsOf(form->Image1) == QByteArray(3 * 433 * 185, char(255)));
        QVERIFY(BitsOf(form->Image2) == QByteArray(3 * 745 * 353, char(255)));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QCOMPARE(PixelOf(form->Image1, 2, 2), kGreen);
    }

    // Once the state fails at every tick, the running timer must not stack a
    // new modal box every 30 ms on top of the one still open, nor open a new
    // one as soon as it is closed.
    void oneErrorBoxAtATime() {
        int calls = 0, depth = 0, deepest = 0;
        double timeAtOpen = 0, timeAtClose = 0;
        qsizetype ticksAtOpen = 0, ticksAtClose = -1;
        QStringList messages;
        std::unique_ptr<TForm1> form;
        QSignalSpy* spy = nullptr;
        form = std::make_unique<TForm1>('.', [&](QWidget*, const QString& message) {
            ++calls;
            messages << message;
            deepest = std::max(deepest, ++depth);
            if (calls == 1) {  // the first box stays open for 300 ms
                timeAtOpen = Ball.Time;
                ticksAtOpen = spy->count();
                QEventLoop box;
                QTimer::singleShot(300, &box, &QEventLoop::quit);
                box.exec();
                timeAtClose = Ball.Time;
                ticksAtClose = spy->count();
            }
            --depth;
        });
        QSignalSpy ticks(form->Timer1, &QTimer::timeout);
        spy = &ticks;
        Ball.X = std::numeric_limits<double>::quiet_NaN();
        QTest::mouseClick(form->Button4, Qt::LeftButton);
        QTRY_VERIFY(ticksAtClose >= 0);
        QTRY_VERIFY(ticks.count() >= ticksAtClose + 5);  // failing ticks after the box was closed
        QTest::mouseClick(form->Button4, Qt::LeftButton);

        QCOMPARE(deepest, 1);
        QCOMPARE(messages, QStringList{QStringLiteral("Invalid floating point operation")});
        // The timer went on while the box was open: every failing tick
        // still made its first step (Time grows by Dt before the step fails).
        QVERIFY(ticksAtClose - ticksAtOpen >= 3);
        QVERIFY(std::abs((timeAtClose - timeAtOpen) - double(ticksAtClose - ticksAtOpen) * Params.Dt) < 1e-12);
    }

    // After its box is closed, a message that keeps failing stays quiet until
    // the user acts on the window again; another message shows at once.
    void closedErrorShowsAgainAfterTheUserActs_data() {
        QTest::addColumn<int>("action");  // see below
        QTest::addColumn<QStringList>("expected");
        const QString invalid = QStringLiteral("Invalid floating point operation");
        const QString overflow = QStringLiteral("Floating point overflow");
        QTest::addRow("nothing done") << 0 << QStringList{invalid};
        QTest::addRow("Draw pressed") << 1 << QStringList{invalid, invalid};
        QTest::addRow("velocity typed") << 2 << QStringList{invalid, invalid};
        QTest::addRow("y erased by keyboard") << 3 << QStringList{invalid, invalid};
        QTest::addRow("another message") << 4 << QStringList{invalid, overflow};
    }
    void closedErrorShowsAgainAfterTheUserActs() {
        QFETCH(int, action);
        QFETCH(QStringList, expected);
        auto form = MakeForm();
        QSignalSpy ticks(form->Timer1, &QTimer::timeout);
        Ball.X = std::numeric_limits<double>::quiet_NaN();  // every step fails
        QTest::mouseClick(form->Button4, Qt::LeftButton);
        QTRY_COMPARE(ErrorsShown().size(), 1);  // shown and closed at once
        QTRY_VERIFY(ticks.count() >= 5);
        QCOMPARE(ErrorsShown().size(), 1);

        switch (action) {
        case 1: QTest::mouseClick(form->Button1, Qt::LeftButton); break;
        case 2: QTest::keyClicks(form->Edit1, QStringLiteral("5")); break;
        case 3:
            form->Edit2->setFocus();
            QTest::keyClick(form->Edit2, Qt::Key_End);
            QTest::keyClick(form->Edit2, Qt::Key_Backspace);
            break;
        case 4:
            // In flight at an absurd speed: the drag overflows.
            Ball = SomeMovedState();
            Ball.VX = 1e308;
            break;
        }
        const qsizetype after = ticks.count();
        QTRY_VERIFY(ticks.count() >= after + 5);
        QTest::mouseClick(form->Button4, Qt::LeftButton);
        QCOMPARE(ErrorsShown(), expected);
    }

    // The way out for a user whose run fails at every tick: "1e308" as the
    // velocity, "Initial position" (whose reset already overflows), OK,
    // "Start", OK on the box of the failing tick, and "Stop" lands.
    void failingRunCanBeStopped() {
        TForm1 form('.');  // the real box
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QStringList shown;
        // The user reads each box as it opens and presses its OK button.
        QTimer user;
        connect(&user, &QTimer::timeout, &form, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            shown << box->text();
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        user.start(10);

        form.Edit1->selectAll();
        QTest::keyClicks(form.Edit1, QStringLiteral("1e308"));
        QTest::mouseClick(form.Button3, Qt::LeftButton);
        QTRY_COMPARE(shown, QStringList{QStringLiteral("Floating point overflow")});

        QSignalSpy ticks(form.Timer1, &QTimer::timeout);
        QTest::mouseClick(form.Button4, Qt::LeftButton);
        QTRY_COMPARE(shown.size(), 2);
        QCOMPARE(shown.back(), QStringLiteral("Floating point overflow"));
        QTest::qWait(300);  // ten ticks: the run goes on behind
        QVERIFY(ticks.count() >= 5);
        // No message comes back once its box was closed. (A step whose
        // overflow left an infinity in the state fails differently at the
        // next tick; that message shows once, too.)
        const QStringList sinceStart = shown.mid(1);
        QCOMPARE(QSet<QString>(sinceStart.begin(), sinceStart.end()).size(), sinceStart.size());
        QVERIFY(!QApplication::activeModalWidget());

        QTest::mouseClick(form.Button4, Qt::LeftButton);
        QCOMPARE(form.Button4->text(), QStringLiteral("Start"));
        QVERIFY(!form.Timer1->isActive());
    }

    // The real box: error icon, one OK button, the application's name.
    // The velocity is pasted, as a text with a NUL could only come in; the
    // message quotes it whole, past the NUL.
    void errorBox_data() {
        QTest::addColumn<QString>("velocity");
        QTest::addRow("letters") << QStringLiteral("abc");
        QTest::addRow("a NUL inside") << QStringLiteral("1") + QChar(0) + QStringLiteral("5");
        QTest::addRow("a NUL first") << QString(QChar(0)) + QStringLiteral("2.5");
    }
    void errorBox() {
        QFETCH(QString, velocity);
        TForm1 form('.');
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        QApplication::clipboard()->setText(velocity);
        form.Edit1->setFocus(Qt::TabFocusReason);  // selects the whole text
        QTest::keyClick(form.Edit1, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(form.Edit1->text(), velocity);
        QTest::mouseClick(form.Button3, Qt::LeftButton);
        QTimer::singleShot(50, &form, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;  // fails below on the empty text
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = box->standardButtons();
            box->accept();
        });
        QTRY_VERIFY(!text.isEmpty());
        const QString expected = QStringLiteral("'") + velocity + QStringLiteral("' is not a valid floating point value");
        QCOMPARE(text.size(), expected.size());
        QCOMPARE(text, expected);
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(title, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        QCOMPARE(title, QCoreApplication::applicationName());
        QVERIFY(!QApplication::activeModalWidget());
        // The program goes on.
        form.Edit1->setText(QStringLiteral("1.95"));
        QTest::mouseClick(form.Button3, Qt::LeftButton);
        QCOMPARE(Ball.VX, 1.95);
    }

    void tabOrderAndSelection() {
        auto form = MakeForm();
        form->show();
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->Button1->setFocus(Qt::OtherFocusReason);
        QWidget* const order[] = {form->Button2, form->Button3, form->Button4, form->Edit1, form->Edit2, form->Button1};
        for (QWidget* next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), form->Edit2);
        QCOMPARE(form->Edit2->selectedText(), QStringLiteral("0"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), form->Edit1);
        QCOMPARE(form->Edit1->selectedText(), QStringLiteral("1.95"));
        // A click puts the cursor where it lands and selects nothing.
        form->Button1->setFocus(Qt::OtherFocusReason);
        form->Edit1->deselect();
        QTest::mouseClick(form->Edit1, Qt::LeftButton, {}, QPoint(4, 10));
        QCOMPARE(QApplication::focusWidget(), form->Edit1);
        QVERIFY(!form->Edit1->hasSelectedText());
    }

    // Return, Enter and Space on the focused button click that button, once.
    void keysClickTheFocusedButton_data() {
        QTest::addColumn<int>("button");  // 0 to 3: Button1 to Button4
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        const char* const names[] = {"Draw", "One step", "Initial position", "Start"};
        for (int button = 0; button < 4; ++button) {
            QTest::addRow("Return on %s", names[button]) << button << int(Qt::Key_Return) << int(Qt::NoModifier);
            QTest::addRow("Enter on %s", names[button]) << button << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
            QTest::addRow("Space on %s", names[button]) << button << int(Qt::Key_Space) << int(Qt::NoModifier);
        }
    }
    void keysClickTheFocusedButton() {
        QFETCH(int, button);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        auto form = MakeForm();
        form->show();
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QPushButton* const buttons[] = {form->Button1, form->Button2, form->Button3, form->Button4};
        std::vector<std::unique_ptr<QSignalSpy>> clicks;
        for (QPushButton* b : buttons) clicks.push_back(std::make_unique<QSignalSpy>(b, &QPushButton::clicked));
        const double time = Ball.Time;
        buttons[button]->setFocus(Qt::TabFocusReason);
        QTest::keyClick(buttons[button], Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        for (int b = 0; b < 4; ++b) QCOMPARE(int(clicks[b]->count()), b == button ? 1 : 0);
        // The click ran the button's command.
        if (button == 1) QCOMPARE(Ball.Time, time + Params.Dt);
        if (button == 3) QCOMPARE(form->Button4->text(), QStringLiteral("Stop"));
        QCOMPARE(ErrorsShown(), QStringList{});
    }

    void localeSeparator_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<char>("separator");
        QTest::addRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << '.';
        QTest::addRow("German") << QLocale(QLocale::German, QLocale::Germany) << ',';
        QTest::addRow("French") << QLocale(QLocale::French, QLocale::France) << ',';
        QTest::addRow("C") << QLocale::c() << '.';
        QTest::addRow("Arabic, not ASCII") << QLocale(QLocale::Arabic, QLocale::Egypt) << '.';
    }
    void localeSeparator() {
        QFETCH(QLocale, locale);
        QFETCH(char, separator);
        QCOMPARE(DecimalSeparatorOf(locale), separator);
    }

    void displayCheck_data() {
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<QByteArray>("wayland");
        QTest::addColumn<QByteArray>("platform");
        QTest::addColumn<bool>("canOpen");
        QTest::addRow("nothing set") << QByteArray() << QByteArray() << QByteArray() << false;
        QTest::addRow("all empty") << QByteArray("") << QByteArray("") << QByteArray("") << false;
        QTest::addRow("X display") << QByteArray(":0") << QByteArray() << QByteArray() << true;
        QTest::addRow("Wayland") << QByteArray() << QByteArray("wayland-0") << QByteArray() << true;
        QTest::addRow("offscreen") << QByteArray() << QByteArray() << QByteArray("offscreen") << true;
    }
    void displayCheck() {
        QFETCH(QByteArray, display);
        QFETCH(QByteArray, wayland);
        QFETCH(QByteArray, platform);
        QFETCH(bool, canOpen);
        auto value = [](const QByteArray& v) { return v.isNull() ? nullptr : v.constData(); };
        QCOMPARE(CanOpenWindow(value(display), value(wayland), value(platform)), canOpen);
        const std::string message = NoDisplayMessage("build/ui/puttsim");
        QVERIFY(message.find('\n') == std::string::npos);
        QVERIFY(message.ends_with("xvfb-run -a build/ui/puttsim"));
    }
};

QTEST_MAIN(TestForm)
#include "test_form.moc"
