#pragma once
// The looks of the main window's frame: the badge styles of the status bar, the high-contrast
// style sheets of the top bar, and the offset slider that takes the place of the offset label.
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QSlider;

// The looks of the transmit status label.
enum TxStatusAppearance { Initial = 0, Transmitting = 1, Receiving = 2, IdleTimeout = 3 };

// "QLabel{background-color:<background>; color:<text>; ...}": a rounded badge.
QString makeStyle(QString const &background, QString const &text);
// The badge of each appearance; an empty sheet for any other value.
QString txStatusLabelStyle(int appearance);
// The status bar's progress bar: 10 px high, white, light-blue chunk.
QString periodProgressStyle();

namespace HighContrast {
QString logFrameStyle();
QString bigLabelStyle();
QString dialFreqUpDownButtonStyle(bool top);
QString buttonStyle(QString const &checkedColour, bool transmitting);
QString offsetLabelStyle(int width);
} // namespace HighContrast

namespace Styles {

// "Offset:", a slider over every audio offset the waterfall takes (0 to 5000 Hz) and the value as
// "<n> Hz". The label follows every value; only a move of the operator's (drag, click, wheel,
// keys) is handed to onOffsetChanged, so the program may set the slider to show an offset
// without changing it.
class OffsetSliderWidget : public QWidget
{
public:
    static constexpr int kMaximumOffset = 5000;

    explicit OffsetSliderWidget(QWidget *parent = nullptr);
    ~OffsetSliderWidget() override;

    // Switches the two labels and the slider between the high-contrast sheets and the sheets they
    // had the first time this was called.
    void setHighContrast(bool on);

    QSlider *slider = nullptr;
    QLabel *valueLabel = nullptr;
    std::function<void(int)> onOffsetChanged;

private:
    bool operatorMove_ = false; // the value change under way comes from the operator
};

} // namespace Styles
