#include "ui/form.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QFontInfo>
#include <QLocale>
#include <QMessageBox>
#include <QWindow>

#include "sim/ball_state.h"
#include "sim/float_errors.h"
#include "sim/initial_position.h"
#include "sim/step.h"
#include "views/readouts.h"
#include "views/views.h"

namespace putt {

namespace {

// The layout is in pixels at 96 dots per inch; the window does not scale it.
QLabel* MakeLabel(QWidget* parent, const char* name, const char* text, int left, int top) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(left, top);
    label->adjustSize();  // labels size themselves to their text
    return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* text, int left, int top) {
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(left, top, 97, 33);
    button->setFocusPolicy(Qt::StrongFocus);
    // Return and Enter click the focused button, as Space does. QPushButton
    // does that only for an auto-default button, which is drawn as the
    // default one while it has the focus: the cue that Return presses it.
    button->setAutoDefault(true);
    return button;
}

// A static text is 4 px taller than a label with the same text (17 px at
// this font, against 13), its text at the top as in a label.
QLabel* MakeStaticText(QWidget* parent, const char* name, const char* text, int left, int top) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setContentsMargins(0, 0, 0, 4);
    label->move(left, top);
    label->adjustSize();
    return label;
}

// QLineEdit selects its whole text when it gains the focus by Tab, Backtab
// or a shortcut, and not on a mouse click: what the inputs need.
QLineEdit* MakeEdit(QWidget* parent, const char* name, const char* text, int left, int top) {
    auto* edit = new QLineEdit(QString::fromLatin1(text), parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(left, top, 65, 21);
    return edit;
}

// Sans-serif, 11 pixels high. The family the layout was made with is taken
// where it exists; elsewhere the style hint picks the system's sans-serif,
// narrowed to 80 %. DejaVu Sans, the usual replacement, runs a fifth wider at
// this height, which would push "Other parameters are from the presentation"
// into the top view; narrowed, it takes the 201 px the layout gives it.
QFont WindowFont() {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    if (QFontInfo(font).family() != font.family()) font.setStretch(80);
    return font;
}

}  // namespace

void ShowErrorBox(QWidget* parent, const QString& message) {
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), message, QMessageBox::Ok,
                    parent);
    box.exec();
}

char DecimalSeparatorOf(const QLocale& locale) {
    const QString point = locale.decimalPoint();
    if (point.size() == 1 && point.front().unicode() < 0x80) return static_cast<char>(point.front().unicode());
    return '.';
}

TForm1::TForm1() : TForm1(DecimalSeparatorOf(QLocale::system())) {}

TForm1::TForm1(char decimal_separator, TErrorPresenter show_error)
    : Separator(decimal_separator), ShowError(std::move(show_error)) {
    setWindowTitle(QStringLiteral("Simulation of the Brandelic golf ball -  Korvex 2012 - Team of Veldoria "));
    setFont(WindowFont());
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Button));
    setPalette(colours);
    setAutoFillBackground(true);
    // move() places the frame's corner. Until the frame is known (see
    // FitOuterSize) the client area takes the whole outer size.
    move(kLeft, kTop);
    resize(kOuterWidth, kOuterHeight);

    CreateControls();
    ConnectHandlers();
    Guarded(&TForm1::FormCreate)();
}

void TForm1::CreateControls() {
    // No layouts: every control keeps its place relative to the client
    // area's top-left corner when the window is resized.
    Image1 = new TImage(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(336, 16, 433, 185);
    Image2 = new TImage(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(16, 208, 745, 353);
    Button1 = MakeButton(this, "Button1", "Draw", 16, 32);
    Button2 = MakeButton(this, "Button2", "One step", 16, 72);
    Button3 = MakeButton(this, "Button3", "Initial position", 16, 112);
    Button4 = MakeButton(this, "Button4", "Start", 16, 152);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kTimerInterval);
    Label1 = MakeLabel(this, "Label1", "Time", 128, 24);
    Label2 = MakeLabel(this, "Label2", "Position x", 128, 48);
    Edit1 = MakeEdit(this, "Edit1", "1.95", 224, 88);
    Edit2 = MakeEdit(this, "Edit2", "0", 224, 112);
    StaticText1 = MakeStaticText(this, "StaticText1", "Initial velocity", 128, 96);
    StaticText2 = MakeStaticText(this, "StaticText2", "Position on y axis", 128, 120);
    Label3 = MakeLabel(this, "Label3", "Other parameters are from the presentation", 120, 144);
    Label4 = MakeLabel(this, "Label4", "Putting green simulation", 632, 568);

    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Button3);
    setTabOrder(Button3, Button4);
    setTabOrder(Button4, Edit1);
    setTabOrder(Edit1, Edit2);
}

void TForm1::ConnectHandlers() {
    // A button pressed or an input edited is the user acting on the window
    // again: errors muted after their box was closed may show again. These
    // are connected first, so a handler that fails on the press shows its box.
    const auto unmute = [this] { MutedErrors.clear(); };
    for (QPushButton* button : {Button1, Button2, Button3, Button4}) connect(button, &QPushButton::clicked, this, unmute);
    for (QLineEdit* edit : {Edit1, Edit2}) connect(edit, &QLineEdit::textEdited, this, unmute);
    connect(Button1, &QPushButton::clicked, this, Guarded(&TForm1::Button1Click));
    connect(Button2, &QPushButton::clicked, this, Guarded(&TForm1::Button2Click));
    connect(Button3, &QPushButton::clicked, this, Guarded(&TForm1::Button3Click));
    connect(Button4, &QPushButton::clicked, this, Guarded(&TForm1::Button4Click));
    connect(Timer1, &QTimer::timeout, this, Guarded(&TForm1::Timer1Timer));
}

void TForm1::RunGuarded(THandler handler) {
    // Nothing may leave a slot by exception: Qt's event loop cannot pass it on.
    try {
        (this->*handler)();
    } catch (const ESimError& error) {
        // The whole message: it may quote an input text that holds a NUL.
        const std::string& message = error.Message();
        ReportError(QString::fromUtf8(message.data(), qsizetype(message.size())));
    } catch (const std::exception& error) {
        ReportError(QString::fromUtf8(error.what()));
    }
}

void TForm1::ReportError(const QString& message) {
    // The box is opened from the event loop once the handler has ended, not
    // from inside it: Qt does not fire a timer again while its own timeout
    // slot is still running, so a box opened inside a tick would halt the
    // run, where the run must go on behind the box.
    //
    // Once the state fails, every tick fails, and a box for each of them
    // would trap the user: a new one 30 ms after each OK, so that "Stop" and
    // the window's close button can never be reached. Therefore a further
    // error while a box is open (or about to open) is dropped, and a message
    // whose box the user has closed stays quiet until the user presses a
    // button or edits an input. The ticks go on behind, and a different
    // message shows at once (once no box is open).
    if (ErrorBoxOpen || MutedErrors.contains(message)) return;
    ErrorBoxOpen = true;
    QMetaObject::invokeMethod(
        this,
        [this, message] {
            ShowError(this, message);
            ErrorBoxOpen = false;
            MutedErrors.insert(message);
        },
        Qt::QueuedConnection);
}

void TForm1::DrawViews() {
    DrawTopView();
    Image1->Changed();
    DrawSideView();
    Image2->Changed();
}

void TForm1::FormCreate() {
    // Qt widgets always paint through the window's backing store, so the
    // window is double-buffered without being asked.
    TopCanvas = &Image1->Canvas();
    SideCanvas = &Image2->Canvas();
    SetInitialPosition(Edit1->text().toStdString(), Edit2->text().toStdString(), Separator);
    DrawViews();
}

void TForm1::Button1Click() { DrawViews(); }

void TForm1::Button2Click() {
    SimulationStep();
    DrawViews();
    ShowReadouts();
}

void TForm1::Button3Click() {
    SetInitialPosition(Edit1->text().toStdString(), Edit2->text().toStdString(), Separator);
    DrawViews();
}

void TForm1::Timer1Timer() {
    // One look at the status flags for the tick's 2000 steps; after a fault the
    // tick stops at the faulting step, before anything is drawn.
    SimulationSteps(StepsPerTick);
    DrawViews();
    ShowReadouts();
}

void TForm1::Button4Click() {
    // The timer, not the caption, says whether the run is on.
    if (Timer1->isActive()) {
        Timer1->stop();
        Button4->setText(QStringLiteral("Start"));
    } else {
        Timer1->start();
        // QTimer reports a timer the system would not give only by staying
        // inactive; the run is then not on, and the caption says so.
        if (!Timer1->isActive()) throw std::runtime_error("The run timer could not be started");
        Button4->setText(QStringLiteral("Stop"));
    }
}

void TForm1::ShowReadouts() {
    Label1->setText(QString::fromStdString(TimeCaption(Ball.Time, Separator)));
    Label1->adjustSize();
    Label2->setText(QString::fromStdString(PositionCaption(Ball.X, Separator)));
    Label2->adjustSize();
}

void TForm1::NameParamsFile(const std::string& path) {
    // The name as the file system has it, its last part in the label; a
    // long one shortened in its middle so that the text stays clear of the
    // top view, as the presentation's does.
    const QString full = QString::fromLocal8Bit(path.data(), qsizetype(path.size()));
    const QString name = QFileInfo(full).fileName().isEmpty() ? full : QFileInfo(full).fileName();
    const QString prefix = QStringLiteral("Other parameters are from ");
    const int room = Image1->x() - Label3->x() - 8;  // px
    const QFontMetrics metrics(Label3->font());
    Label3->setText(prefix + metrics.elidedText(name, Qt::ElideMiddle, room - metrics.horizontalAdvance(prefix)));
    Label3->setToolTip(full);
    Label3->adjustSize();
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FitOuterSize();
}

void TForm1::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    FitOuterSize();
}

void TForm1::FitOuterSize() {
    // The outer size includes the frame, which the window manager adds. A
    // reparenting window manager (openbox, for one) frames the window only
    // after it is mapped, so the margins are not known yet when it is shown;
    // the frame then moves the client area down and right by its left and top
    // margins, and the move event that follows is the first moment they can
    // be read. The correction is made once: later moves are the user's.
    // Without a window manager (a bare X server such as Xvfb, the offscreen
    // platform) there is no frame and the client area is the whole 794 x 620.
    if (OuterSizeFitted) return;
    const QWindow* window = windowHandle();
    if (!window || !isVisible()) return;
    const QMargins frame = window->frameMargins();
    if (frame.isNull()) return;
    OuterSizeFitted = true;
    resize(kOuterWidth - frame.left() - frame.right(), kOuterHeight - frame.top() - frame.bottom());
    move(kLeft, kTop);
}

}  // namespace putt
