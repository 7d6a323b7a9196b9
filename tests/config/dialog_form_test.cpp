// The settings dialog's form as built by the store: frame and pages, texts, ranges and special
// texts, hidden widgets, label buddies and mnemonics, the focus chain, the first pages, the
// connections by name, translatable texts, and screenshots of every page and sub-page.
#include "ConfigurationImpl.h"
#include "artifacts.h"
#include "layout_blobs.h"
#include "log_capture.h"
#include "support/settings_dialog.h"
#include "ui_Configuration.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

using qvtest::SettingsDialog;

// Every text-carrying widget shown on the page gets at least the room its text asks for.
void expect_nothing_squeezed(QWidget *page, QString const &where)
{
    // The search is recursive and covers the inner tab pages too. Sizes are compared as they
    // stand, so the caller has to let the layout settle first; the screenshot test does so with
    // processEvents().
    for (auto *widget : page->findChildren<QWidget *>()) {
        if (!widget->isVisible() || widget->objectName().isEmpty()) // unnamed: parts of other widgets
            continue;
        // Buttons and group boxes count as they are. A label counts when it has text and does not
        // wrap, because a wrapping label may be narrower than its text and make up for it in
        // height.
        bool texty = qobject_cast<QAbstractButton *>(widget) || qobject_cast<QGroupBox *>(widget);
        if (auto *label = qobject_cast<QLabel *>(widget))
            texty = !label->wordWrap() && !label->text().isEmpty();
        if (!texty)
            continue;
        // The hint follows from the font and the text, so it grows with both. A button that asks
        // for 120 pixels and is laid out at 100 fails on width, and the message names the page and
        // the widget.
        auto const wanted = widget->minimumSizeHint();
        EXPECT_GE(widget->width(), wanted.width()) << where.toStdString() << ": " << widget->objectName().toStdString();
        EXPECT_GE(widget->height(), wanted.height())
            << where.toStdString() << ": " << widget->objectName().toStdString();
    }
}

// The form as built on a plain dialog: what a newly made form shows, before any store fills it.
struct BareForm
{
    // setupUi() makes the widgets as children of the dialog, which owns them; ui just keeps
    // pointers to them. The dialog is declared first, so it outlives ui on destruction.
    BareForm() { ui.setupUi(&dialog); }
    template <typename W = QWidget>
    W *w(char const *name) const
    {
        // The lookup goes by object name and type together: a widget that exists under this name
        // but is not a W is reported as missing too. Without a template argument any QWidget will
        // do.
        auto *widget = dialog.findChild<W *>(QLatin1String(name));
        if (!widget)
            ADD_FAILURE() << "no widget " << name;
        return widget;
    }
    QDialog dialog;
    Ui_configuration_dialog ui;
};

// A station that passes validation.
QMap<QString, QVariant> const usable_station{{"MyCall", "K1ABC"}, {"MyGrid", "FN42"}};

// Call it after SettingsDialog exists, for its dirs, and before start(), which loads the values.
// The local QSettings writes the file when it goes out of scope, so nothing is still pending on
// return.
void write_configuration(qvtest::StationDirs const &dirs, QMap<QString, QVariant> const &keys)
{
    QSettings settings{dirs.ini_path(), QSettings::IniFormat};
    settings.beginGroup("Configuration");
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        settings.setValue(it.key(), it.value());
}

TEST(SettingsFormFrame, SizeTitlePagesAndTheirTexts)
{
    SettingsDialog d;
    d.start();
    auto &dialog = d.store();
    EXPECT_EQ(dialog.objectName(), "configuration_dialog");
    EXPECT_EQ(dialog.windowTitle(), "Settings");
    // The ini file has no "WindowGeometry" here, so this is the default size. The tests for stored
    // geometry compare with the same 884 by 600 and have to change together with it.
    EXPECT_EQ(dialog.size(), QSize(884, 600)) << "no stored geometry yet";
    EXPECT_EQ(d.w<QWidget>("configuration_dialog_button_box")->toolTip(),
              "Discard or apply configuration changes including\nresetting the radio interface and applying any\n"
              "soundcard changes");
    EXPECT_EQ(dialog.layout()->contentsMargins().top(), 1);

    // One expected page: the tab widget that holds it, the page's object name, and the tab's text
    // and tool tip. The rows of one tab widget are listed in tab order, which the order map checks
    // afterwards.
    struct Page
    {
        char const *tabs;
        char const *page;
        char const *text;
        char const *tip;
        char const *mnemonic; // empty for none
    };
    // clang-format off
    Page const pages[] = {
        {"configuration_tabs", "general_tab", "Genera&l", "General station details and settings.", "Alt+L"},
        {"configuration_tabs", "radio_tab", "&Radio", "Radio interface configuration settings.", "Alt+R"},
        {"configuration_tabs", "audio_tab", "&Audio", "Audio interface settings", "Alt+A"},
        {"configuration_tabs", "reporting_tab", "Reportin&g", "Reporting and logging settings", "Alt+G"},
        {"configuration_tabs", "frequencies_tab", "&Frequencies", "Default frequencies and band specific station details setup", "Alt+F"},
        {"configuration_tabs", "tx_macros_tab", "Saved &Messages", "Canned free text messages setup", "Alt+M"},
        {"configuration_tabs", "notifications_tab", "&Notifications", "", "Alt+N"},
        {"configuration_tabs", "colors_tab", "&UI", "", "Alt+U"},
        {"configuration_tabs", "diagnostics_tab", "&Diagnostics", "System and application details", "Alt+D"},
        {"tabWidget_2", "stationTab", "Station", "", ""},
        {"tabWidget_2", "behaviorTab", "Behavior", "", ""},
        {"tabWidget_2", "autoreplyTab", "Networking && Autoreply", "", ""},
        {"tabWidget_3", "catTab", "CAT Control", "", ""},
        {"tabWidget_3", "optionsTab", "Rig Options", "", ""},
        {"tabWidget", "uiTab1", "Band && Call Activity", "", ""},
        {"tabWidget", "uiTab2", "Messages", "", ""},
        {"tabWidget", "uiTab3", "Composition", "", ""},
    };
    // clang-format on
    QMap<QString, QStringList> order;
    // Each page is looked up by name and its index taken from its tab widget, so a moved page
    // still has its texts checked and is then caught by the order comparison. A page that sits in
    // another tab widget gives index -1.
    for (auto const &p : pages) {
        SCOPED_TRACE(p.page);
        auto *tabs = d.w<QTabWidget>(p.tabs);
        auto const index = tabs->indexOf(d.w<QWidget>(p.page));
        order[p.tabs] << QString::number(index);
        EXPECT_EQ(tabs->tabText(index), p.text);
        EXPECT_EQ(tabs->tabToolTip(index), p.tip);
        // The mnemonic is worked out from the tab text: "Genera&l" gives "Alt+L". A doubled
        // ampersand stands for a plain one, so "Networking && Autoreply" gives no mnemonic and
        // matches the empty string in the table.
        EXPECT_EQ(QKeySequence::mnemonic(tabs->tabText(index)).toString(), p.mnemonic);
    }
    // The indexes were collected in table order, so a rising run from 0 shows that the table
    // follows the tabs and that no page in between was left out.
    EXPECT_EQ(order["configuration_tabs"], (QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "8"}));
    EXPECT_EQ(order["tabWidget_2"], (QStringList{"0", "1", "2"}));
    // the doubled ampersand is shown once: the tab bar draws the text without mnemonic marks
    auto *bar = d.w<QTabWidget>("tabWidget_2")->tabBar();
    QFontMetrics const metrics{bar->font()};
    // The text is measured with one ampersand, as drawn, and has to be narrower than its tab, the
    // third one; otherwise the tab bar could cut it short.
    EXPECT_LT(metrics.horizontalAdvance("Networking & Autoreply"), bar->tabRect(2).width());
}

// A damaged stored "WindowGeometry" is dropped with one warning and the dialog keeps its default
// size; a good one still comes back.
TEST(SettingsFormFrame, DamagedStoredGeometryKeepsTheDefaultSize)
{
    for (auto const &c : qvtest::damagedGeometries()) {
        SCOPED_TRACE(c.name);
        // A new dialog for each blob, so that geometry or warnings from one case cannot leak into
        // the next.
        SettingsDialog d;
        write_configuration(d.dirs, {{"WindowGeometry", c.blob}});
        // The capture has to exist before start(), because the stored geometry is read and the
        // warning given while the dialog starts.
        qvtest::LogCapture log;
        d.start();
        EXPECT_EQ(d.store().size(), QSize(884, 600));
        // Exactly one, so a loader that reported the same blob twice would fail as well as one
        // that stayed silent. The next line ties the message to the reason expected for this kind
        // of damage.
        EXPECT_EQ(1, log.count("", "configuration.zel", QtWarningMsg)) << log.all().toStdString();
        EXPECT_EQ(1, log.count(c.reason, "configuration.zel")) << log.all().toStdString();
    }
    SettingsDialog d;
    // The stored rectangle is 900 by 640, different from the default 884 by 600, so the size check
    // below can tell a restored geometry from an ignored one.
    write_configuration(d.dirs, {{"WindowGeometry", qvtest::geometryBlob({100, 120, 900, 640})}});
    qvtest::LogCapture log;
    d.start();
    EXPECT_EQ(d.store().size(), QSize(900, 640));
    EXPECT_EQ(0, log.count("", "configuration.zel", QtWarningMsg)) << log.all().toStdString();
}
TEST(SettingsFormFrame, RangesSteppingAndSpecialTexts)
{
    SettingsDialog d;
    d.start();
    // One spin box with its limits, step and texts. The shown pair proves how the parts combine on
    // screen, which the single properties do not.
    struct Spin
    {
        char const *name;
        int minimum, maximum, step;
        char const *prefix, *suffix, *special;
        int shown;              // a value to show ...
        char const *shown_text; // ... as this text
    };
    // clang-format off
    Spin const spins[] = {
        {"callsign_aging_spin_box", 0, 1440, 1, "", " minutes", "Disabled", 5, "5 minutes"},
        {"activity_aging_spin_box", 0, 1440, 1, "", " minutes", "Disabled", 0, "Disabled"},
        {"tx_watchdog_spin_box", 0, 1440, 1, "", " minutes of inactivity", "Disabled", 0, "Disabled"},
        {"heartbeat_spin_box", 0, 1440, 5, "every ", " minutes", "Disabled", 30, "every 30 minutes"},
        {"band_frames_spin_box", 1, 200, 1, "", "", "", 200, "200"},
        {"CAT_poll_interval_spin_box", 1, 99, 1, "", " s", "", 1, "1 s"},
        {"tcp_max_connections_spin_box", 1, 100, 1, "", "", "", 100, "100"},
        {"kivor_TTL_spin_box", 1, 255, 1, "", "", "", 255, "255"},
        {"aprs_server_port_spin_box", 0, 65535, 1, "", "", "", 65535, "65535"},
        {"udp_server_port_spin_box", 0, 65535, 1, "", "", "", 65535, "65535"},
        {"tcp_server_port_spin_box", 0, 65535, 1, "", "", "", 65535, "65535"},
        {"kivor_server_port_spin_box", 0, 65535, 1, "", "", "", 0, "0"},
        {"n3fjp_server_port_spin_box", 0, 65535, 1, "", "", "", 65535, "65535"},
        {"n1mm_server_port_spin_box", 0, 65535, 1, "", "", "", 65535, "65535"},
    };
    // clang-format on
    for (auto const &s : spins) {
        SCOPED_TRACE(s.name);
        auto *spin = d.w<QSpinBox>(s.name);
        EXPECT_EQ(spin->minimum(), s.minimum);
        EXPECT_EQ(spin->maximum(), s.maximum);
        EXPECT_EQ(spin->singleStep(), s.step);
        EXPECT_EQ(spin->prefix(), s.prefix);
        EXPECT_EQ(spin->suffix(), s.suffix);
        EXPECT_EQ(spin->specialValueText(), s.special);
        // The text joins prefix, number and suffix: 30 in the heartbeat box reads "every 30
        // minutes". At the minimum a non-empty special text replaces all three, so 0 in the
        // activity box reads "Disabled" and not "0 minutes".
        spin->setValue(s.shown);
        EXPECT_EQ(spin->text(), s.shown_text);
        // stepping past either end stays there
        spin->setValue(s.maximum);
        // At the maximum a further step up must change nothing. With wrapping switched on, the box
        // would jump to its minimum instead, for example from 1440 minutes to "Disabled".
        QTest::keyClick(spin, Qt::Key_Up);
        EXPECT_EQ(spin->value(), s.maximum);
        spin->setValue(s.minimum);
        QTest::keyClick(spin, Qt::Key_Down);
        EXPECT_EQ(spin->value(), s.minimum);
        // One step up from the minimum shows the step at work: the heartbeat box goes from 0 to 5,
        // the band frames box from 1 to 2.
        QTest::keyClick(spin, Qt::Key_Up);
        EXPECT_EQ(spin->value(), s.minimum + s.step);
    }
    auto *delay = d.w<QDoubleSpinBox>("sbTxDelay");
    EXPECT_EQ(delay->decimals(), 1);
    // Zero lies below the minimum, so the box clamps it to 0.1. One key press then gives 0.2,
    // which shows a step of 0.1. Further down, 0.5 is the maximum, and a press there leaves the
    // value alone.
    delay->setValue(0.);
    EXPECT_EQ(delay->text(), "0.1  s");
    QTest::keyClick(delay, Qt::Key_Up);
    EXPECT_DOUBLE_EQ(delay->value(), 0.2);
    delay->setValue(0.5);
    QTest::keyClick(delay, Qt::Key_Up);
    EXPECT_DOUBLE_EQ(delay->value(), 0.5);
    // The calibration boxes are checked by a smaller table, as they share the step of 0.1 and
    // differ in decimals, range and suffix.
    struct Double
    {
        char const *name;
        int decimals;
        double minimum, maximum;
        char const *suffix;
    };
    for (auto const &c : {Double{"calibration_slope_ppm_spin_box", 4, -999.9999, 999.9999, " ppm"},
                          Double{"calibration_intercept_spin_box", 2, -99999.99, 99999.99, " Hz"}}) {
        SCOPED_TRACE(c.name);
        auto *spin = d.w<QDoubleSpinBox>(c.name);
        // The decimals matter for the range as well: QDoubleSpinBox rounds its limits to them, so
        // with one decimal a maximum of 999.9999 would become 1000.0.
        EXPECT_EQ(spin->decimals(), c.decimals);
        EXPECT_DOUBLE_EQ(spin->minimum(), c.minimum);
        EXPECT_DOUBLE_EQ(spin->maximum(), c.maximum);
        EXPECT_DOUBLE_EQ(spin->singleStep(), 0.1);
        EXPECT_EQ(spin->suffix(), c.suffix);
    }
    // Limits on typed length: the line edit itself refuses further characters, so longer text does
    // not reach the store from the keyboard.
    EXPECT_EQ(d.w<QLineEdit>("grid_line_edit")->maxLength(), 12);
    EXPECT_EQ(d.w<QLineEdit>("eot_line_edit")->maxLength(), 2);
    EXPECT_EQ(d.w<QLineEdit>("groups_line_edit")->placeholderText(), "@GROUP1, ...");
}

TEST(SettingsFormFrame, WhatANewFormShows)
{
    // No store is involved, so these values come from the form alone. A store would replace many
    // of them with settings from the ini file.
    BareForm form;
    EXPECT_EQ(form.w<QSpinBox>("heartbeat_spin_box")->text(), "every 30 minutes");
    EXPECT_EQ(form.w<QSpinBox>("band_frames_spin_box")->value(), 10);
    EXPECT_EQ(form.w<QSpinBox>("kivor_server_port_spin_box")->value(), 2237);
    EXPECT_EQ(form.w<QSpinBox>("aprs_server_port_spin_box")->value(), 14580);
    EXPECT_EQ(form.w<QSpinBox>("kivor_TTL_spin_box")->value(), 1);
    EXPECT_EQ(form.w<QLabel>("save_path_display_label")->text(), "TextLabel");
    EXPECT_EQ(form.w<QLineEdit>("eot_line_edit")->text(), QString{u'\u2662'});
    EXPECT_EQ(form.w<QLineEdit>("mfi_line_edit")->text(), QStringLiteral("\u2026\u2026"));
    EXPECT_EQ(form.w<QLineEdit>("cq_message_line_edit")->text(), "CQ CQ CQ <MYGRID4>");
    EXPECT_EQ(form.w<QLineEdit>("status_message_line_edit")->text(), "IDLE <MYIDLE> VERSION <MYVERSION>");
    for (auto const *name : {"hb_rate_limit_check_box", "psk_reporter_check_box"})
        EXPECT_TRUE(form.w<QCheckBox>(name)->isChecked()) << name;
    for (auto const *name :
         {"enable_aprs_spotting_check_box", "enable_aprs_relay_check_box", "avoid_allcall_check_box"})
        EXPECT_FALSE(form.w<QCheckBox>(name)->isChecked()) << name;
    // Radio buttons in one group exclude each other, so a checked default also means that the
    // other buttons of its group start unchecked.
    for (auto const *name :
         {"CAT_default_bit_radio_button", "CAT_default_stop_bit_radio_button", "CAT_handshake_default_radio_button",
          "PTT_DTR_radio_button", "mode_USB_radio_button", "TX_source_mic_radio_button", "split_none_radio_button"})
        EXPECT_TRUE(form.w<QRadioButton>(name)->isChecked()) << name;
    // In a new form there is nothing to copy yet, so the button starts disabled. The text box
    // takes no typing and keeps no undo history, since it just shows a report.
    EXPECT_FALSE(form.w<QPushButton>("copy_diagnostics_button")->isEnabled());
    EXPECT_TRUE(form.w<QPlainTextEdit>("diagnostics_text")->isReadOnly());
    EXPECT_FALSE(form.w<QPlainTextEdit>("diagnostics_text")->isUndoRedoEnabled());
    EXPECT_FALSE(form.w<QTableView>("stations_table_view")->isEnabled());
    EXPECT_EQ(form.w<QComboBox>("CAT_serial_baud_combo_box")->currentIndex(), 0);
    // Index -1 means that no entry is selected. Together with the empty text this shows a port box
    // that starts blank, unlike the baud rate box above, which starts on its first entry.
    EXPECT_EQ(form.w<QComboBox>("PTT_port_combo_box")->currentIndex(), -1);
    EXPECT_TRUE(form.w<QComboBox>("PTT_port_combo_box")->currentText().isEmpty());
    for (auto const *name : {"CAT_port_combo_box", "PTT_port_combo_box"}) {
        auto *box = form.w<QComboBox>(name);
        EXPECT_EQ(box->insertPolicy(), QComboBox::NoInsert) << name;
        // The box has to be editable, or lineEdit() would be null. Return is the key that would
        // normally add the typed text to the list; NoInsert stops that, while the text itself
        // stays in the field.
        QTest::keyClicks(box->lineEdit(), "/dev/ttyUSB9");
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(box->currentText(), "/dev/ttyUSB9") << name;
        EXPECT_EQ(box->count(), 0) << name << ": typed text is not added";
    }
    auto *ptt = form.w<QPushButton>("test_PTT_push_button");
    EXPECT_TRUE(ptt->isCheckable());
    EXPECT_TRUE(ptt->styleSheet().startsWith("QPushButton:checked {")) << "red only while checked";
    EXPECT_TRUE(ptt->styleSheet().contains("background-color: red;"));
    // the APRS host a new form shows is the setting's default
    SettingsDialog d;
    d.start();
    // This default is held in two places, the form and the settings code. The station has no
    // stored host here, so the configuration returns its own default, and changing one place
    // without the other fails.
    EXPECT_EQ(form.w<QLineEdit>("aprs_server_line_edit")->text(), d.config->aprs_server_name());
    // Two empty strings would pass the comparison above, so the host is also required to be
    // present.
    EXPECT_FALSE(d.config->aprs_server_name().isEmpty());
}

TEST(SettingsFormFrame, TextsAreTranslatable)
{
    // Puts angle brackets around each text looked up in the form's context. A string that skipped
    // translation shows up without them, and no real translation file is needed.
    class Marking final : public QTranslator
    {
    public:
        // A QTranslator with no file loaded reports itself as empty; the override tells Qt that
        // this one has something to offer.
        bool isEmpty() const override { return false; }
        // The null string returned for other contexts means "no translation", so Qt falls back to
        // the source text and texts from elsewhere stay unmarked.
        QString translate(char const *context, char const *source, char const *, int) const override
        {
            return QLatin1String(context) == QLatin1String("configuration_dialog")
                       ? QStringLiteral("<%1>").arg(QString::fromUtf8(source))
                       : QString{};
        }
    } marking;
    // The translator has to be in place before the form is built, because setupUi() looks the
    // texts up at that moment. It is removed straight after, and the plain dialog keeps the marked
    // strings, since nothing in it looks them up again.
    QCoreApplication::installTranslator(&marking);
    BareForm form;
    QCoreApplication::removeTranslator(&marking);
    EXPECT_EQ(form.dialog.windowTitle(), "<Settings>");
    // The ampersand stays inside the brackets: the mnemonic mark is part of the source text, so a
    // translation can choose another letter.
    EXPECT_EQ(form.w<QTabWidget>("configuration_tabs")->tabText(3), "<Reportin&g>");
    EXPECT_EQ(form.w<QLabel>("callsign_label")->text(), "<My Callsign:>");
    EXPECT_EQ(form.w<QLineEdit>("callsign_line_edit")->toolTip(), "<Station callsign.>");
    EXPECT_EQ(form.w<QSpinBox>("callsign_aging_spin_box")->specialValueText(), "<Disabled>");
    EXPECT_EQ(form.w<QSpinBox>("heartbeat_spin_box")->prefix(), "<every >");
    EXPECT_EQ(form.w<QLineEdit>("groups_line_edit")->placeholderText(), "<@GROUP1, ...>");
    EXPECT_EQ(form.w<QTableWidget>("notifications_table_widget")->horizontalHeaderItem(2)->text(), "<Sound File>");
    EXPECT_TRUE(form.w<QLineEdit>("aprs_server_line_edit")->text().startsWith("<"));
    // The style sheet is code for Qt, not text for a reader. If it were looked up for translation,
    // it would start with a bracket here.
    EXPECT_FALSE(form.w<QPushButton>("test_PTT_push_button")->styleSheet().startsWith("<")) << "no text";
}

TEST(SettingsFormFrame, FirstPagesAndConnectionsByNameWithoutWarnings)
{
    SettingsDialog d;
    // Created before start(), because Qt connects the slots by name while the form is set up and
    // logs a warning for a slot whose object or signal it cannot find.
    qvtest::LogCapture log;
    d.start();
    EXPECT_EQ(log.count("connectSlotsByName"), 0) << log.all().toStdString();
    EXPECT_EQ(log.count("No matching signal"), 0) << log.all().toStdString();
    for (auto const *tabs : {"configuration_tabs", "tabWidget_2", "tabWidget_3", "tabWidget"})
        EXPECT_EQ(d.w<QTabWidget>(tabs)->currentIndex(), 0) << tabs;

    // every handler named after an object and its signal
    QStringList handlers;
    auto const *meta = d.store().metaObject();
    // Starting at methodOffset() skips what the base classes declare, so the list holds the
    // dialog's own slots. The filter on "on_" then leaves those that follow Qt's naming for
    // automatic connection.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        auto const method = meta->method(i);
        if (method.methodType() == QMetaMethod::Slot && method.name().startsWith("on_"))
            handlers << QString::fromLatin1(method.methodSignature());
    }
    handlers.sort();
    // Signatures are in Qt's normalized form: a QString const & parameter is written as QString.
    // The names have to match the object names in the form, so renaming a widget means renaming
    // its slot and its line here.
    QStringList expected{"on_add_macro_push_button_clicked(bool)",
                         "on_delete_macro_push_button_clicked(bool)",
                         "on_add_macro_line_edit_editingFinished()",
                         "on_font_push_button_clicked()",
                         "on_style_push_button_clicked()",
                         "on_tableFontButton_clicked()",
                         "on_cqMessagesButton_clicked()",
                         "on_primaryHighlightButton_clicked()",
                         "on_secondaryHighlightButton_clicked()",
                         "on_pbMyCall_clicked()",
                         "on_tableBackgroundButton_clicked()",
                         "on_tableSelectedRowBackgroundButton_clicked()",
                         "on_tableForegroundButton_clicked()",
                         "on_rxBackgroundButton_clicked()",
                         "on_rxForegroundButton_clicked()",
                         "on_rxFontButton_clicked()",
                         "on_composeBackgroundButton_clicked()",
                         "on_composeForegroundButton_clicked()",
                         "on_composeFontButton_clicked()",
                         "on_txForegroundButton_clicked()",
                         "on_txFontButton_clicked()",
                         "on_pillRecipientBgButton_clicked()",
                         "on_pillRecipientFgButton_clicked()",
                         "on_pillCommandBgButton_clicked()",
                         "on_pillCommandFgButton_clicked()",
                         "on_pillGroupBgButton_clicked()",
                         "on_pillGroupFgButton_clicked()",
                         "on_pillSenderBgButton_clicked()",
                         "on_pillSenderFgButton_clicked()",
                         "on_psk_reporter_check_box_toggled(bool)",
                         "on_enable_aprs_spotting_check_box_toggled(bool)",
                         "on_enable_aprs_relay_check_box_toggled(bool)",
                         "on_notifications_check_box_toggled(bool)",
                         "on_PTT_port_combo_box_activated(int)",
                         "on_CAT_port_combo_box_activated(int)",
                         "on_CAT_serial_baud_combo_box_currentIndexChanged(int)",
                         "on_CAT_data_bits_button_group_buttonClicked(QAbstractButton*)",
                         "on_CAT_stop_bits_button_group_buttonClicked(QAbstractButton*)",
                         "on_CAT_handshake_button_group_buttonClicked(QAbstractButton*)",
                         "on_CAT_poll_interval_spin_box_valueChanged(int)",
                         "on_split_mode_button_group_buttonClicked(QAbstractButton*)",
                         "on_test_CAT_push_button_clicked()",
                         "on_test_PTT_push_button_clicked(bool)",
                         "on_force_DTR_combo_box_currentIndexChanged(int)",
                         "on_force_RTS_combo_box_currentIndexChanged(int)",
                         "on_rig_combo_box_currentIndexChanged(int)",
                         "on_PTT_method_button_group_buttonClicked(QAbstractButton*)",
                         "on_groups_line_edit_textChanged(QString)",
                         "on_info_message_line_edit_textChanged(QString)",
                         "on_cq_message_line_edit_textChanged(QString)",
                         "on_reply_message_line_edit_textChanged(QString)",
                         "on_save_path_select_push_button_clicked(bool)",
                         "on_calibration_intercept_spin_box_valueChanged(double)",
                         "on_calibration_slope_ppm_spin_box_valueChanged(double)"};
    expected.sort();
    // Both lists are sorted, so the order of declaration does not matter. The comparison works
    // both ways: a new on_ slot that is not listed fails just like a listed one that is gone.
    EXPECT_EQ(handlers, expected);
    // and each is reached by its object: a click on the colour buttons opens the picker
    d.run(
        [&] {
            d.w<QTabWidget>("configuration_tabs")->setCurrentWidget(d.w<QWidget>("colors_tab"));
            for (auto const *name : {"pillSenderFgButton", "composeForegroundButton", "style_push_button"}) {
                // The count is taken afresh before each click, so one button that opened two
                // dialogs, or none, fails under its own name and does not upset the check of the
                // next.
                auto const seen = d.guard.count();
                d.w<QPushButton>(name)->click();
                EXPECT_EQ(d.guard.count(), seen + 1) << name;
            }
        },
        false);
}

TEST(SettingsFormFrame, BuddiesAndMnemonicsReachTheirFields)
{
    SettingsDialog d;
    d.start();
    // clang-format off
    QList<QPair<char const *, char const *>> const buddies{
        {"callsign_label", "callsign_line_edit"}, {"grid_label", "grid_line_edit"}, {"region_label", "region_combo_box"},
        {"ping_label_11", "callsign_aging_spin_box"}, {"ping_label_12", "activity_aging_spin_box"},
        {"band_frames_label", "band_frames_spin_box"}, {"label_10", "tx_watchdog_spin_box"}, {"rig_label", "rig_combo_box"},
        {"CAT_poll_interval_label", "CAT_poll_interval_spin_box"}, {"CAT_port_label", "CAT_port_combo_box"},
        {"CAT_baud_label", "CAT_serial_baud_combo_box"}, {"force_DTR_label", "force_DTR_combo_box"},
        {"force_RTS_label", "force_RTS_combo_box"}, {"PTT_port_label", "PTT_port_combo_box"}, {"label_11", "sbTxDelay"},
        {"sound_input_label", "sound_input_combo_box"}, {"sound_output_label", "sound_output_combo_box"},
        {"notification_sound_output_label", "notification_sound_output_combo_box"},
        {"save_path_label", "save_path_select_push_button"}, {"udp_server_label_2", "aprs_server_line_edit"},
        {"label_18", "aprs_server_port_spin_box"}, {"udp_server_label", "udp_server_line_edit"},
        {"label_6", "udp_server_port_spin_box"}, {"kivor_server_label", "kivor_server_line_edit"},
        {"kivor_server_port_label", "kivor_server_port_spin_box"}, {"kivor_TTL_label", "kivor_TTL_spin_box"},
        {"kivor_interfaces_label", "kivor_interfaces_combo_box"}, {"label_8", "calibration_slope_ppm_spin_box"},
        {"label_7", "calibration_intercept_spin_box"}};
    // clang-format on
    for (auto const &[label, field] : buddies)
        EXPECT_EQ(d.w<QLabel>(label)->buddy(), d.w<QWidget>(field)) << label;
    // every label with a mnemonic has somewhere to send it
    for (auto *label : d.store().findChildren<QLabel *>())
        if (!QKeySequence::mnemonic(label->text()).isEmpty()) {
            // This loop covers labels the table above does not name. A label without a buddy does
            // not act on its mnemonic, so the key shown underlined would do nothing.
            EXPECT_NE(label->buddy(), nullptr) << label->objectName().toStdString();
        }

    struct Press
    {
        char const *page;
        Qt::Key key;
        char const *focused;
    };
    // Alt+A is also the mnemonic of the "&Audio" tab. While the audio page is in front, the key
    // still has to bring the focus to the save path button.
    Press const presses[] = {
        {"audio_tab", Qt::Key_I, "sound_input_combo_box"},
        {"audio_tab", Qt::Key_T, "sound_output_combo_box"},
        {"audio_tab", Qt::Key_U, "notification_sound_output_combo_box"},
        {"audio_tab", Qt::Key_A, "save_path_select_push_button"},
    };
    d.run(
        [&] {
            auto *tabs = d.w<QTabWidget>("configuration_tabs");
            d.store().activateWindow();
            // Shortcuts and QApplication::focusWidget() depend on the active window, and
            // activation is up to the window system and may take a while, hence the wait.
            EXPECT_TRUE(qvtest::waitFor([&] { return d.store().isActiveWindow(); }));
            for (auto const &p : presses) {
                SCOPED_TRACE(p.focused);
                tabs->setCurrentWidget(d.w<QWidget>(p.page));
                // Puts the focus on a widget that no row of the table expects, so a key press that
                // does nothing cannot pass on the focus left by the previous row.
                d.w<QWidget>("checkBoxPwrBandTxMemory")->setFocus();
                // The key goes to the dialog, not to the field, as the mnemonic is handled as a
                // shortcut of the window.
                QTest::keyClick(&d.store(), p.key, Qt::AltModifier);
                EXPECT_EQ(QApplication::focusWidget(), d.w<QWidget>(p.focused))
                    << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
            }
        },
        false);
}

TEST(SettingsFormFrame, TheFocusChainAndItsTabPresses)
{
    SettingsDialog d;
    d.start();
    // The expected order as one string, split at the spaces. Each line of the literal that is
    // followed by another has to end in a space, or the last name of one line and the first of the
    // next would fuse into one.
    QStringList const chain =
        QStringLiteral(
            "tabWidget_2 scrollArea callsign_line_edit grid_line_edit groups_line_edit avoid_allcall_check_box "
            "hb_message_line_edit cq_message_line_edit reply_message_line_edit info_message_line_edit "
            "status_message_line_edit scrollArea_2 miles_check_box monitor_off_check_box tx_qsy_check_box "
            "avoid_forced_identify_check_box transmit_directed_check_box spellcheck_check_box reset_activity_check_box "
            "checkForUpdates_checkBox callsign_aging_spin_box activity_aging_spin_box band_frames_spin_box "
            "eot_line_edit "
            "rig_combo_box CAT_poll_interval_spin_box tabWidget_3 scrollArea_3 CAT_port_combo_box "
            "CAT_serial_baud_combo_box CAT_default_bit_radio_button CAT_7_bit_radio_button CAT_8_bit_radio_button "
            "CAT_default_stop_bit_radio_button CAT_one_stop_bit_radio_button CAT_two_stop_bit_radio_button "
            "CAT_handshake_default_radio_button CAT_handshake_none_radio_button CAT_handshake_xon_radio_button "
            "CAT_handshake_hardware_radio_button force_DTR_combo_box force_RTS_combo_box scrollArea_4 "
            "PTT_VOX_radio_button PTT_DTR_radio_button PTT_CAT_radio_button PTT_RTS_radio_button PTT_port_combo_box "
            "mode_none_radio_button mode_USB_radio_button mode_data_radio_button TX_source_data_radio_button "
            "TX_source_mic_radio_button split_none_radio_button split_rig_radio_button split_emulate_radio_button "
            "ptt_command_line_edit sbTxDelay hold_ptt_check_box test_CAT_push_button test_PTT_push_button scrollArea_5 "
            "sound_input_combo_box sound_input_channel_combo_box sound_output_combo_box sound_output_channel_combo_box "
            "save_path_select_push_button checkBoxPwrBandTxMemory checkBoxPwrBandTuneMemory scrollArea_6 opCallEntry "
            "psk_reporter_check_box enable_n3fjp_broadcast_check_box n3fjp_server_name_line_edit "
            "n3fjp_server_port_spin_box enable_n1mm_broadcast_check_box n1mm_server_name_line_edit "
            "n1mm_server_port_spin_box kivor_enable_check_box kivor_server_line_edit kivor_server_port_spin_box "
            "kivor_TTL_spin_box kivor_accept_requests_check_box scrollArea_7 calibration_slope_ppm_spin_box "
            "calibration_intercept_spin_box frequencies_table_view auto_switch_bands_check_box stations_table_view "
            "add_macro_line_edit add_macro_push_button delete_macro_push_button macros_list_view font_push_button "
            "style_push_button tabWidget scrollArea_8 tableForegroundButton tableFontButton tableBackgroundButton "
            "tableSelectedRowBackgroundButton pbMyCall primaryHighlightButton primaryHighlightLineEdit "
            "secondaryHighlightButton secondaryHighlightLineEdit scrollArea_9 rxBackgroundButton rxForegroundButton "
            "rxFontButton txForegroundButton txFontButton scrollArea_10 composeBackgroundButton "
            "composeForegroundButton "
            "composeFontButton configuration_tabs write_logs_check_box scrollArea_11 heartbeat_anywhere_check_box "
            "heartbeat_qso_pause_check_box hb_blacklist_line_edit hb_rate_limit_check_box autoreply_on_check_box "
            "cqMessagesButton relay_disabled_check_box auto_whitelist_line_edit auto_blacklist_line_edit "
            "tx_watchdog_spin_box autoreply_confirmation_check_box notification_sound_output_combo_box scrollArea_12 "
            "notifications_check_box notifications_table_widget")
            .split(' ');
    // Guards the list itself: a lost space between two lines would turn two names into one and
    // give 133. A widget added to the list or removed from it changes this number too.
    ASSERT_EQ(chain.size(), 134);
    // the named widgets of the chain, in the order the focus walks them from its first one
    QStringList walked;
    auto *start = d.w<QWidget>("tabWidget_2");
    // The focus chain is a ring, so the walk ends on coming back to the start or once all expected
    // names are found. Widgets not in the list, such as the inner parts of spin boxes, are passed
    // over, and a name counts at its first appearance.
    for (auto *w = start; walked.size() < chain.size(); w = w->nextInFocusChain()) {
        if (chain.contains(w->objectName()) && !walked.contains(w->objectName()))
            walked << w->objectName();
        if (w->nextInFocusChain() == start)
            break;
    }
    // A missing widget makes the walked list shorter and a moved one changes its order; both fail
    // here.
    EXPECT_EQ(walked, chain);

    struct Press
    {
        char const *page;
        char const *from;
        char const *to;
    };
    // The chain above lists widgets whether they are shown or not, whereas a real Tab press skips
    // hidden ones. These two presses check that difference and a step between two neighbours.
    Press const presses[] = {
        {"frequencies_tab", "calibration_intercept_spin_box", "frequencies_table_view"},
        {"general_tab", "avoid_allcall_check_box", "cq_message_line_edit"}, // past the hidden HB message
    };
    d.run(
        [&] {
            d.store().activateWindow();
            EXPECT_TRUE(qvtest::waitFor([&] { return d.store().isActiveWindow(); }));
            for (auto const &p : presses) {
                SCOPED_TRACE(p.from);
                // The page has to be in front first, as a widget on a hidden page cannot take the
                // focus.
                d.w<QTabWidget>("configuration_tabs")->setCurrentWidget(d.w<QWidget>(p.page));
                auto *from = d.w<QWidget>(p.from);
                from->setFocus(Qt::TabFocusReason);
                // The key is sent to the widget that holds the focus, where a press by the user
                // would arrive.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                EXPECT_EQ(QApplication::focusWidget(), d.w<QWidget>(p.to));
            }
        },
        false);
    // from the schedule the chain goes on to the saved messages
    auto next_named = [](QWidget *w) {
        // Moves on at least one step, then past unnamed widgets and those whose names start with
        // "qt_", which Qt gives to its inner parts, such as the line edit of a spin box.
        do
            w = w->nextInFocusChain();
        while (w->objectName().isEmpty() || w->objectName().startsWith("qt_"));
        return w->objectName();
    };
    // Stricter than the walk above, which passes over unlisted widgets: here the very next named
    // widget has to be the expected one, so anything inserted between the two is noticed.
    EXPECT_EQ(next_named(d.w<QWidget>("stations_table_view")), "add_macro_line_edit");
    EXPECT_EQ(next_named(d.w<QWidget>("calibration_intercept_spin_box")), "frequencies_table_view");
}

TEST(SettingsFormFrame, HiddenWidgetsTakeNoSpaceButKeepTheirSettings)
{
    SettingsDialog d;
    auto keys = usable_station;
    // Adds to a copy of the usable station, so that the dialog can be accepted and its values are
    // saved. Each of these keys belongs to a widget the user cannot see.
    keys.insert({{"Region", QVariant::fromValue(IARURegions::R2)},
                 {"HBMessage", "HB K1ABC"},
                 {"MonitorLastUsed", true},
                 {"TxBeacon", 15},
                 {"HeartbeatAckSNR", true},
                 {"CallsignHints", true}});
    write_configuration(d.dirs, keys);
    d.start();
    d.run([&] {
        for (auto const *name : {"region_combo_box", "region_label", "hb_message_line_edit", "label_28",
                                 "monitor_last_used_check_box", "heartbeat_spin_box", "heartbeat_ack_snr_check_box",
                                 "heartbeatGroupBoxOld", "callsign_hints_check_box"}) {
            auto *widget = d.w<QWidget>(name);
            EXPECT_FALSE(widget->isVisible()) << name;
            // isVisible() alone would also be false if the dialog were not on screen.
            // isVisibleTo() asks whether the widget would show once the dialog does, so false
            // means that it or a parent below the dialog is hidden.
            EXPECT_FALSE(widget->isVisibleTo(&d.store())) << name;
        }
        EXPECT_EQ(d.w<QComboBox>("region_combo_box")->currentText(), "Region 2");
        EXPECT_EQ(d.w<QLineEdit>("hb_message_line_edit")->text(), "HB K1ABC");
        EXPECT_TRUE(d.w<QCheckBox>("monitor_last_used_check_box")->isChecked());
        // The stored "TxBeacon" of 15 arrives in the hidden heartbeat box, although the key and
        // the widget have different names.
        EXPECT_EQ(d.w<QSpinBox>("heartbeat_spin_box")->value(), 15);
        // A change made to a hidden box has to be saved like any other: 15 was loaded, and 45 is
        // expected in the file afterwards.
        d.w<QSpinBox>("heartbeat_spin_box")->setValue(45);
        d.w<QComboBox>("sound_input_combo_box")->addItem("test input");
    });
    // Opened after run() has returned, so it shows what accepting the dialog has stored. The
    // untouched values must have survived the trip through their hidden widgets.
    QSettings file{d.dirs.ini_path(), QSettings::IniFormat};
    file.beginGroup("Configuration");
    EXPECT_EQ(file.value("Region").value<IARURegions::Region>(), IARURegions::R2);
    EXPECT_EQ(file.value("HBMessage").toString(), "HB K1ABC");
    EXPECT_TRUE(file.value("MonitorLastUsed").toBool());
    EXPECT_TRUE(file.value("HeartbeatAckSNR").toBool());
    EXPECT_TRUE(file.value("CallsignHints").toBool());
    EXPECT_EQ(file.value("TxBeacon").toInt(), 45);
}

TEST(SettingsFormPages, ScreenshotOfEveryPageAndSubPage)
{
    SettingsDialog d;
    d.start();
    d.run(
        [&] {
            auto &store = d.store();
            auto *tabs = d.w<QTabWidget>("configuration_tabs");
            // Pages that hold tabs of their own. For the others value() returns a null pointer,
            // which the loops below take as "no sub-pages".
            QMap<QString, QTabWidget *> const sub_pages{{"general_tab", d.w<QTabWidget>("tabWidget_2")},
                                                        {"radio_tab", d.w<QTabWidget>("tabWidget_3")},
                                                        {"colors_tab", d.w<QTabWidget>("tabWidget")}};
            for (int page = 0; page < tabs->count(); ++page) {
                tabs->setCurrentIndex(page);
                auto const name = tabs->widget(page)->objectName();
                auto *sub = sub_pages.value(name);
                // A page without sub-pages goes round once. With three sub-pages under general,
                // two under radio and three under colors, the nine pages give 8 + 6 = 14 views.
                for (int s = 0; s < (sub ? sub->count() : 1); ++s) {
                    // The name is built from the object names, so the CAT sub-page of the radio
                    // page becomes "settings_radio_tab_catTab", and no two views share a file
                    // name.
                    QString shot = QStringLiteral("settings_%1").arg(name);
                    if (sub) {
                        sub->setCurrentIndex(s);
                        shot += QLatin1Char('_') + sub->widget(s)->objectName();
                    }
                    // Switching pages leaves layout and paint events in the queue. They have to be
                    // handled before the widths are measured and the picture is taken, or both
                    // could show the state before the switch.
                    QCoreApplication::processEvents();
                    expect_nothing_squeezed(tabs->currentWidget(), shot);
                    // This picture shows the dialog as the user sees it. Where a scroll area's
                    // content is taller than its viewport, part of it is cut off here, so the loop
                    // below saves the content widget as a second picture with the area's name
                    // added.
                    qvtest::saveScreenshot(&store, shot + qvtest::scaleSuffix());
                    // what a page scrolls to, whole
                    for (auto *area : tabs->currentWidget()->findChildren<QScrollArea *>())
                        if (area->isVisible() && area->widget()->height() > area->viewport()->height())
                            qvtest::saveScreenshot(area->widget(), shot + QLatin1Char('_') + area->objectName() +
                                                                       qvtest::scaleSuffix());
                }
            }
        },
        false);
}

} // namespace
