#include "Styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>

#include <utility>

namespace {
QString const family = QStringLiteral("\"Segoe UI\"");
}

QString makeStyle(QString const &background, QString const &text)
{
    return QStringLiteral("QLabel{background-color:%1; color:%2; border-radius:4px; padding:0px 8px; border:1px "
                          "solid rgba(0,0,0,0.25);}")
        .arg(background, text);
}

QString txStatusLabelStyle(int appearance)
{
    switch (appearance) {
    case Initial:
    case Receiving:
        return makeStyle(QStringLiteral("#22ff22"), QStringLiteral("#000000"));
    case Transmitting:
        return makeStyle(QStringLiteral("#ff2222"), QStringLiteral("#000000"));
    case IdleTimeout:
        return makeStyle(QStringLiteral("#000000"), QStringLiteral("#ffffff"));
    default:
        return {};
    }
}

QString periodProgressStyle()
{
    auto const bar = QStringLiteral("min-height:%1px; max-height:%1px; border-radius:%2px;").arg(10).arg(3);
    auto const chunk = QStringLiteral("min-height:%1px;").arg(10);
    return QStringLiteral("QProgressBar {  border: 0px;  background-color: #ffffff;  color: #000000;  text-align: "
                          "center;  padding: 0px;  %1}QProgressBar::chunk {  background-color: #a5cdff;  "
                          "border-radius: %2px;  %3}")
        .arg(bar)
        .arg(3)
        .arg(chunk);
}

namespace HighContrast {
QString logFrameStyle()
{
    return QStringLiteral("QFrame#frame { background-color: #000000; }QLabel#currentFreq { color: #FFFFFF; "
                          "background-color: #000000; font-family: %1; font-size: %2pt; font-weight: 700; "
                          "min-width: 200px;}")
        .arg(family)
        .arg(20);
}

QString bigLabelStyle()
{
    return QStringLiteral("QLabel { color: #FFFFFF; background-color: #000000; font-family: %1; font-size: %2pt; "
                          "font-weight: 700;}")
        .arg(family)
        .arg(20);
}

QString dialFreqUpDownButtonStyle(bool top)
{
    auto const corners =
        top ? QStringLiteral("border-top-left-radius: %1px; border-top-right-radius: %1px;").arg(4)
            : QStringLiteral("border-bottom-left-radius: %1px; border-bottom-right-radius: %1px;").arg(4);
    return QStringLiteral("QPushButton { background-color: #FFFFFF; color: #000000; font-size: 11pt; border: 0px; %1 "
                          "min-width: 28px; max-width: 28px; min-height: 16px; max-height: 16px; padding: "
                          "0px;}QPushButton:pressed { background-color: #CCCCCC;}")
        .arg(corners);
}

QString buttonStyle(QString const &checkedColour, bool transmitting)
{
    auto style = QStringLiteral("QPushButton { background-color: #FFFFFF; color: #000000; font-family: %1; "
                                "font-size: %2pt; font-weight:700; min-height: %3px; max-height: %3px; padding: 0px "
                                "8px; border: 0px; border-radius: %4px;}")
                     .arg(family)
                     .arg(13)
                     .arg(25)
                     .arg(4);
    if (!checkedColour.isEmpty())
        style += QStringLiteral("QPushButton:checked { background-color: %1; color: #000000;}").arg(checkedColour);
    if (transmitting)
        style += QStringLiteral("QPushButton[transmitting=\"true\"] { background-color: #FF2222; color: #000000;}");
    return style;
}

QString offsetLabelStyle(int width)
{
    return QStringLiteral("QLabel { color: #000000; background-color: #FFFFFF; font-family: %1; font-size: %2pt; "
                          "font-weight: 700; min-width: %3px; max-width: %3px; min-height: %4px; max-height: %4px; "
                          "border-radius: %5px; qproperty-alignment: AlignCenter;}")
        .arg(family)
        .arg(13)
        .arg(width)
        .arg(24)
        .arg(4);
}
} // namespace HighContrast

namespace Styles {
namespace {
// clang-format off
QString const sliderStyle = QStringLiteral(
    "\n            QSlider {\n                background: transparent;\n                min-height: 24px;\n            }"
    "\n            QSlider::groove:horizontal {\n                border: 1px solid #b0b0b0;\n                height: 6px;"
    "\n                background: #a5cdff;\n                border-radius: 3px;\n            }"
    "\n            QSlider::handle:horizontal {\n                background: #6699ff;\n                border: 1px solid #c2c8d1;"
    "\n                width: 16px;\n                margin: -3px 0;\n                border-radius: 5px;\n            }"
    "\n            QSlider::sub-page:horizontal {\n                background: #a5cdff;\n                border-radius: 3px;\n            }"
    "\n            QSlider::add-page:horizontal {\n                background: #e0e0e0;\n                border-radius: 3px;\n            }\n        ");
QString const highContrastSliderStyle = QStringLiteral(
    "QSlider { background: transparent; min-height: 24px; }"
    "QSlider::groove:horizontal { height: 5px; background: #FFFFFF; border-radius: 2px; }"
    "QSlider::handle:horizontal { background: #FFFFFF; width: 18px; margin: -7px 0; border-radius: 9px; }"
    "QSlider::sub-page:horizontal, QSlider::add-page:horizontal { background: #FFFFFF; border-radius: 2px; }");
// clang-format on
char const *const normalStyleProperty = "zelNormalStyle";

void applyHighContrast(QWidget *child, bool on, QString const &highContrastStyle)
{
    if (!child->property(normalStyleProperty).isValid())
        child->setProperty(normalStyleProperty, child->styleSheet());
    if (on) {
        child->setStyleSheet(highContrastStyle);
    } else {
        child->setStyleSheet(child->property(normalStyleProperty).toString());
        if (auto *label = qobject_cast<QLabel *>(child))
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
}
} // namespace

OffsetSliderWidget::OffsetSliderWidget(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    auto *caption = new QLabel(tr("Offset:"), this);
    caption->setStyleSheet(QStringLiteral("QLabel { color: black; }"));
    slider = new QSlider(Qt::Horizontal, this);
    slider->setStyleSheet(sliderStyle);
    slider->setRange(0, kMaximumOffset);
    slider->setValue(1500);
    valueLabel = new QLabel(QStringLiteral("0 Hz"), this);
    valueLabel->setStyleSheet(QStringLiteral("QLabel { color: black; }"));
    valueLabel->setMinimumWidth(60);
    layout->addWidget(caption, 0);
    layout->addWidget(slider, 1);
    layout->addWidget(valueLabel, 0);
    // Every move of the operator's is an action whose new position the slider takes as its value
    // right after the action is announced; a value set by the program comes without one.
    connect(slider, &QAbstractSlider::actionTriggered, this,
            [this] { operatorMove_ = slider->sliderPosition() != slider->value(); });
    connect(slider, &QSlider::valueChanged, this, [this](int value) {
        bool const byOperator = std::exchange(operatorMove_, false);
        valueLabel->setText(QStringLiteral("%1 Hz").arg(value));
        if (byOperator && onOffsetChanged)
            onOffsetChanged(value);
    });
}

OffsetSliderWidget::~OffsetSliderWidget() = default;

void OffsetSliderWidget::setHighContrast(bool on)
{
    for (auto *label : findChildren<QLabel *>(QString{}, Qt::FindDirectChildrenOnly))
        applyHighContrast(label, on, HighContrast::offsetLabelStyle(label == valueLabel ? 87 : 73));
    applyHighContrast(slider, on, highContrastSliderStyle);
}

} // namespace Styles
