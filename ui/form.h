// The program's one window: the top and side views, the two readouts, the
// two inputs, the four command buttons and the run timer. Its handlers are
// the only callers of the simulation and of the views.
#pragma once

#include <functional>
#include <string>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "ui/image.h"

namespace putt {

// Shows an error message to the user; returns when the user has dismissed it.
using TErrorPresenter = std::function<void(QWidget* parent, const QString& message)>;

// The modal box: error icon, one OK button, captioned with the application's
// name (Qt derives it from the program's file name; we never set it).
void ShowErrorBox(QWidget* parent, const QString& message);

class TForm1 : public QWidget {
public:
    static constexpr int kLeft = 419, kTop = 60;             // px, outer position on the screen
    static constexpr int kOuterWidth = 794, kOuterHeight = 620;  // px, outer size, frame included
    static constexpr int kTimerInterval = 30;                // ms between two ticks of Timer1

    // `decimal_separator` is used to read the inputs and to write the
    // readouts; `show_error` presents an error that ended a handler.
    explicit TForm1(char decimal_separator, TErrorPresenter show_error = ShowErrorBox);
    // With the user's own decimal separator.
    TForm1();

    // The controls, owned by the window.
    TImage* Image1;  // top view
    TImage* Image2;  // side view
    QPushButton* Button1;  // "Draw"
    QPushButton* Button2;  // "One step"
    QPushButton* Button3;  // "Initial position"
    QPushButton* Button4;  // "Start" / "Stop"
    QTimer* Timer1;        // the run timer
    QLabel* Label1;        // time readout
    QLabel* Label2;        // x readout
    QLineEdit* Edit1;      // m/s, initial velocity
    QLineEdit* Edit2;      // m, position on the y axis
    QLabel* StaticText1;
    QLabel* StaticText2;
    QLabel* Label3;  // where the parameters come from
    QLabel* Label4;  // credit line

    // The handlers. Bound to their controls through Guarded, which turns an
    // error into the message box; calling one directly lets the error escape.
    void FormCreate();
    void Button1Click();  // "Draw": repaints both views, changes no state
    void Button2Click();  // "One step"
    void Button3Click();  // "Initial position"
    void Timer1Timer();   // one tick: StepsPerTick steps, both views, readouts
    void Button4Click();  // "Start" / "Stop"

    // Writes the time and the x position into Label1 and Label2.
    void ShowReadouts();

    // Label3 names the parameter file the set came from ("Other parameters
    // are from green.toml"), its path in the label's tool tip, instead of
    // the presentation, which gave the defaults.
    void NameParamsFile(const std::string& path);

    char DecimalSeparator() const { return Separator; }

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    using THandler = void (TForm1::*)();

    void CreateControls();
    void ConnectHandlers();
    void DrawViews();
    void FitOuterSize();

    // A slot that runs `handler` and shows an error escaping it.
    auto Guarded(THandler handler) {
        return [this, handler] { RunGuarded(handler); };
    }
    void RunGuarded(THandler handler);
    void ReportError(const QString& message);

    char Separator;
    TErrorPresenter ShowError;
    bool ErrorBoxOpen = false;  // a box is open or queued to open
    // Messages whose box the user has closed since the last button pressed
    // or input edited: they are not shown again until then.
    QSet<QString> MutedErrors;
    bool OuterSizeFitted = false;  // the client area has been shrunk by the frame
};

// The decimal separator of `locale` when it is one ASCII character, else the
// full stop (the inputs and readouts are byte strings).
char DecimalSeparatorOf(const QLocale& locale);

}  // namespace putt
