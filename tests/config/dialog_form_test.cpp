// The settings dialog's form as built by the store: frame and pages, texts, ranges and special
// texts, hidden widgets, label buddies and mnemonics, the focus chain, the first pages, the
// connections by name, translatable texts, and screenshots of every page and sub-page.
#include "ConfigurationImpl.h"
#include "artifacts.h"
#include "log_capture.h"
#include "support/settings_dialog.h"
#include "ui_Configuration.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using qvtest::SettingsDialog;

QString scale_suffix()
{
    auto const scale = qEnvironmentVariable("QT_SCALE_FACTOR");
    return scale.isEmpty() || scale == "1" ? QString{} : QStringLiteral("_x") + scale;
}

// Every text-carrying widget shown on the page gets at least the room its text asks for.
void expect_nothing_squeezed(QWidget *page, QString const &where)
{
    for (auto *widget : page->findChildren<QWidget *>()) {
        if (!widget->isVisible() || widget->objectName().isEmpty()) // unnamed: parts of other widgets
            continue;
        bool texty = qobject_cast<QAbstractButton *>(widget) || qobject_cast<QGroupBox *>(widget);
        if (auto *label = qobject_cast<QLabel *>(widget))
            texty = !label->wordWrap() && !label->text().isEmpty();
        if (!texty)
            continue;
        auto const wanted = widget->minimumSizeHint();
        EXPECT_GE(widget->width(), wanted.width()) << where.toStdString() << ": " << widget->objectName().toStdString();
        EXPECT_GE(widget->height(), wanted.height())
            << where.toStdString() << ": " << widget->objectName().toStdString();
    }
}

TEST(SettingsFormPages, ScreenshotOfEveryPageAndSubPage)
{
    SettingsDialog d;
    d.start();
    d.run(
        [&] {
            auto &store = d.store();
            auto *tabs = d.w<QTabWidget>("configuration_tabs");
            QMap<QString, QTabWidget *> const sub_pages{{"general_tab", d.w<QTabWidget>("tabWidget_2")},
                                                        {"radio_tab", d.w<QTabWidget>("tabWidget_3")},
                                                        {"colors_tab", d.w<QTabWidget>("tabWidget")}};
            for (int page = 0; page < tabs->count(); ++page) {
                tabs->setCurrentIndex(page);
                auto const name = tabs->widget(page)->objectName();
                auto *sub = sub_pages.value(name);
                for (int s = 0; s < (sub ? sub->count() : 1); ++s) {
                    QString shot = QStringLiteral("settings_%1").arg(name);
                    if (sub) {
                        sub->setCurrentIndex(s);
                        shot += QLatin1Char('_') + sub->widget(s)->objectName();
                    }
                    QCoreApplication::processEvents();
                    expect_nothing_squeezed(tabs->currentWidget(), shot);
                    qvtest::saveScreenshot(&store, shot + scale_suffix());
                    // what a page scrolls to, whole
                    for (auto *area : tabs->currentWidget()->findChildren<QScrollArea *>())
                        if (area->isVisible() && area->widget()->height() > area->viewport()->height())
                            qvtest::saveScreenshot(area->widget(),
                                                   shot + QLatin1Char('_') + area->objectName() + scale_suffix());
                }
            }
        },
        false);
}

} // namespace
