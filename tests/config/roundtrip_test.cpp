// Every page of the settings dialog changed through the keyboard and mouse: OK stores the Parts'
// keys in their forms (read by a second settings object), a fresh store reads them back, and the
// reopened dialog shows what was entered; Cancel after the same changes leaves the file and every
// accessor as they were, the immediate ones aside. The forced control lines by the state of their
// combo boxes.
#include "FrequencyLineEdit.h"
#include "support/editor_helpers.h"
#include "support/settings_dialog.h"
#include "ui_Configuration.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimeEdit>

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using qvtest::SettingsDialog;

// A rig that takes every command and says nothing: accepting a new rig opens it.
class QuietRig final : public Transceiver
{
public:
    // Requests are swallowed and no state is reported back, so nothing in these tests can depend
    // on a rig's answer.
    void set(TransceiverState const &, unsigned) override {}
    void start(unsigned) override {}
    // The one signal this rig sends. Stopping completes at once, because there is no port or
    // device to close first.
    void stop() override { Q_EMIT finished(); }
};

// Holds the replaced rig builder and port lister for as long as it lives. The tests declare it
// before their SettingsDialog: locals are destroyed in reverse order, so the dialog is gone before
// the destructor takes the replacements out again.
struct QuietRigs
{
    QuietRigs()
    {
        // The factory and the parameters are ignored, so whichever rig the dialog names, a
        // QuietRig comes back and no port is opened.
        configuration_seams::set_rig_builder(
            [](TransceiverFactory &, TransceiverFactory::ParameterPack const &, QThread *thread) {
                auto rig = std::unique_ptr<Transceiver>{new QuietRig};
                // moveToThread() works only from the object's current thread and only without a
                // parent, so the rig is moved right here, before it is handed out. Ownership goes
                // to the caller with the unique_ptr.
                rig->moveToThread(thread);
                return rig;
            });
        // Two fixed ports make the tests independent of the host's hardware. Two are needed
        // because CAT and PTT sit on different ports in one test and on the same port in a case of
        // another.
        configuration_seams::set_serial_port_lister([] {
            return QList<configuration_seams::SerialPort>{{"ttyS0", "/dev/ttyS0"}, {"ttyS1", "/dev/ttyS1"}};
        });
    }
    ~QuietRigs()
    {
        // Both replacements are set back to empty functions, so that the lambdas do not stay
        // installed after the test that needed them.
        configuration_seams::set_rig_builder({});
        configuration_seams::set_serial_port_lister({});
    }
};

// Returns the name of the first rig, in the order of the factory's map, whose CAT connection is
// serial, or an empty string when there is none. The name doubles as the text to look up in
// rig_combo_box and as the value expected under the Rig key.
QString serial_rig(Configuration::impl &store)
{
    auto const &rigs = store.transceiver_factory_.supported_transceivers();
    for (auto it = rigs.cbegin(); it != rigs.cend(); ++it)
        if (store.transceiver_factory_.CAT_port_type(it.key()) == TransceiverFactory::serial)
            return it.key();
    return {};
}

// The operator's hands on the open dialog.
struct Hands
{
    explicit Hands(SettingsDialog &d) : d{d} {}

    // Brings the (sub-)pages holding a widget to the front.
    QWidget *show(QWidget *w)
    {
        // Goes up through all ancestors instead of stopping at the first hit, because tab widgets
        // can be nested: a field on a sub-page first has its inner tab selected, then the outer
        // one. QTabWidget keeps its pages in an internal QStackedWidget, which is why the tab
        // widget is looked for as the parent of a stack. Without this the field may be hidden and
        // could not take the focus.
        for (auto *p = w->parentWidget(); p; p = p->parentWidget())
            if (auto *stack = qobject_cast<QStackedWidget *>(p))
                if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget()))
                    for (int i = 0; i < tabs->count(); ++i)
                        if (tabs->widget(i)->isAncestorOf(w))
                            tabs->setCurrentIndex(i);
        return w;
    }
    // Replaces the whole text through key events, so validators and the textEdited signal take
    // part as they do for a user; setText() would bypass them. The ASSERT leaves only this
    // function: the test is marked as failed, but the caller goes on with its next field. The same
    // holds for the other helpers.
    void type(char const *name, QString const &text)
    {
        auto *edit = qobject_cast<QLineEdit *>(show(d.w<QWidget>(name)));
        ASSERT_NE(edit, nullptr) << name;
        edit->setFocus();
        edit->selectAll();
        // Removes the old text before the first new key, so an empty text also works and leaves
        // the field empty.
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    void spin(char const *name, QString const &text)
    {
        // Cast to the common base class, so that integer boxes and the double box sbTxDelay are
        // served by the same helper.
        auto *box = qobject_cast<QAbstractSpinBox *>(show(d.w<QWidget>(name)));
        ASSERT_NE(box, nullptr) << name;
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
        // Turns the typed text into the box's value now, without waiting for Enter or for the
        // focus to move on.
        box->interpretText();
    }
    void click(char const *name)
    {
        auto *button = qobject_cast<QAbstractButton *>(show(d.w<QWidget>(name)));
        ASSERT_NE(button, nullptr) << name;
        // A push button reacts over its whole area, but a check box or radio button only on its
        // indicator and label. In a layout it can be much wider than that: with a width of 300 the
        // centre at x = 150 may lie past a short label and the click would do nothing. So these
        // are hit near the left edge; a height of 20 gives the point (8, 10).
        auto const where =
            qobject_cast<QPushButton *>(button) ? button->rect().center() : QPoint{8, button->height() / 2};
        QTest::mouseClick(button, Qt::LeftButton, {}, where);
    }
    // Steps a closed combo box with the arrow keys to the item with this text.
    void choose(char const *name, QString const &text)
    {
        auto *box = qobject_cast<QComboBox *>(show(d.w<QWidget>(name)));
        ASSERT_NE(box, nullptr) << name;
        box->setFocus();
        // findText() compares exactly and with case by default, and gives -1 for an unknown text,
        // which the ASSERT below reports.
        auto const target = box->findText(text);
        ASSERT_GE(target, 0) << name << " has no " << text.toStdString();
        // An editable box gets the text typed over the selected old one. The function returns
        // without checking the index, since here the text is what counts.
        if (box->isEditable()) {
            box->lineEdit()->selectAll();
            QTest::keyClicks(box->lineEdit(), text);
            return;
        }
        if (!box->isEnabled()) { // no key reaches it: it only shows the item
            box->setCurrentIndex(target);
            return;
        }
        // The index is read afresh for each key, so the direction follows the box: from item 0 to
        // item 2 takes two Down keys. The limit of count() steps ends the loop if the box does not
        // react to the keys, and the check below then fails instead of the test hanging.
        for (int step = 0; step < box->count() && box->currentIndex() != target; ++step)
            QTest::keyClick(box, box->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_EQ(box->currentIndex(), target) << name;
    }

    // A reference only: the dialog has to outlive the Hands that work on it.
    SettingsDialog &d;
};

// Answers a colour dialog with a colour.
qvtest::ModalGuard::Action colour_answer(QColor colour)
{
    // The colour is captured by value because the action runs later, when the dialog opens, long
    // after this function has returned.
    return [colour](QWidget *w) {
        if (auto *dialog = qobject_cast<QColorDialog *>(w))
            dialog->setCurrentColor(colour);
        qvtest::clickButton(w, "OK");
    };
}

// Starts from the system's general font, so the family exists on any host, and changes only the
// size. The font dialog's answer, the expected tableFont key and the expected button text all come
// from here and so stay in agreement.
QFont chosen_font()
{
    QFont font{QFontDatabase::systemFont(QFontDatabase::GeneralFont)};
    font.setPointSize(19);
    return font;
}

// Changes every page of the open dialog.
void change_every_page(SettingsDialog &d, QString const &save_dir)
{
    // A click inverts a box, so the result depends on the state it starts from: the keys expected
    // as false after OK, such as WriteLogs or PillsEnabled, belong to boxes that start checked.
    // Running this twice on the same settings would switch most boxes back. A changed default
    // therefore needs a changed expectation in the round trip test.
    Hands h{d};
    // General: station
    h.type("callsign_line_edit", "k1abc");
    h.type("grid_line_edit", "fn42ab");
    // Lower and mixed case are typed on purpose, here and in the other texts: the stored list is
    // expected to be @ARES and @RACES, split at the comma, trimmed and in upper case.
    h.type("groups_line_edit", "@ares, @Races");
    h.click("avoid_allcall_check_box");
    h.type("cq_message_line_edit", "cq cq de k1abc");
    h.type("reply_message_line_edit", "tu 73");
    h.type("info_message_line_edit", "ic-7300 dipole");
    h.type("status_message_line_edit", "qrv");
    // General: behaviour
    for (auto const *box :
         {"miles_check_box", "monitor_off_check_box", "deep_decoding_check_box", "transmit_off_check_box",
          "tx_qsy_check_box", "avoid_forced_identify_check_box", "transmit_directed_check_box", "write_logs_check_box",
          "spellcheck_check_box", "reset_activity_check_box", "checkForUpdates_checkBox"})
        h.click(box);
    // The three numbers differ from each other, so two keys or widgets mixed up with one another
    // would show in the stored values.
    h.spin("callsign_aging_spin_box", "30");
    h.spin("activity_aging_spin_box", "45");
    h.spin("band_frames_spin_box", "25");
    h.type("eot_line_edit", "#");
    h.type("mfi_line_edit", "~~");
    // General: networking and autoreply
    for (auto const *box : {"heartbeat_anywhere_check_box", "heartbeat_qso_pause_check_box", "hb_rate_limit_check_box",
                            "autoreply_on_check_box", "autoreply_confirmation_check_box", "relay_disabled_check_box"})
        h.click(box);
    h.type("hb_blacklist_line_edit", "w1aw,k2xyz");
    h.type("auto_whitelist_line_edit", "k9abc, w9xyz");
    h.type("auto_blacklist_line_edit", "n0call");
    h.spin("tx_watchdog_spin_box", "10");
    // The lists are typed with different spacing around the comma: none in the heartbeat
    // blacklist, a blank on both sides here. All are expected back without blanks in the file and
    // joined by a comma and one blank in the reopened dialog.
    h.type("rx_blocklist_line_edit", "spam1 , spam2");
    // Radio
    h.choose("rig_combo_box", serial_rig(d.store()));
    h.spin("CAT_poll_interval_spin_box", "7");
    // Comes after the choice of the rig, since the serial controls depend on having a rig with a
    // serial port. Clicks on disabled radio buttons would have no effect.
    h.choose("CAT_port_combo_box", "/dev/ttyS0");
    h.choose("CAT_serial_baud_combo_box", "9600");
    h.click("CAT_8_bit_radio_button");
    h.click("CAT_two_stop_bit_radio_button");
    h.click("CAT_handshake_none_radio_button");
    // Each forced line is stored as two keys, whether it is forced and its level. High here gives
    // CATForceDTR true and DTR true; Low for RTS gives CATForceRTS true and RTS false.
    h.choose("force_DTR_combo_box", "High");
    h.choose("force_RTS_combo_box", "Low");
    h.click("PTT_DTR_radio_button");
    // Must differ from the CAT port chosen above. With DTR keying on the CAT port itself the
    // forced DTR box is disabled, and its High would not be stored.
    h.choose("PTT_port_combo_box", "/dev/ttyS1");
    h.click("mode_data_radio_button");
    h.click("split_emulate_radio_button");
    h.type("ptt_command_line_edit", "echo ptt");
    h.spin("sbTxDelay", "0.3");
    h.click("hold_ptt_check_box");
    // Audio
    d.guard.answerWith(qvtest::choose_file(save_dir));
    // The answer has to be registered before the click, because the click opens a modal dialog and
    // comes back only when that is closed. Each answerWith() below stands ahead of its click or
    // trigger for the same reason.
    h.click("save_path_select_push_button");
    h.click("checkBoxPwrBandTxMemory");
    h.click("checkBoxPwrBandTuneMemory");
    // Reporting
    h.type("opCallEntry", "K1ABC/P");
    h.click("enable_aprs_spotting_check_box");
    h.click("enable_aprs_spotting_check_box"); // off and on again: enabled only with reporting on
    h.click("enable_aprs_relay_check_box");    // takes effect at once
    h.type("aprs_server_line_edit", "127.0.0.1");
    // The highest port number there is, to show that neither the spin box nor the way through the
    // file cuts it down.
    h.spin("aprs_server_port_spin_box", "65535");
    h.type("spot_blacklist_line_edit", "k1bad");
    h.click("use_dynamic_grid");
    h.click("udpEnable");
    h.type("udp_server_line_edit", "127.0.0.2");
    h.spin("udp_server_port_spin_box", "2300");
    h.click("accept_udp_requests_check_box");
    h.click("tcpEnable");
    h.type("tcp_server_line_edit", "127.0.0.3");
    h.spin("tcp_server_port_spin_box", "65535");
    h.click("accept_tcp_requests_check_box");
    h.spin("tcp_max_connections_spin_box", "5");
    h.click("kivor_enable_check_box");
    // An address from the multicast range, the kind of destination for which the TTL set below has
    // a meaning.
    h.type("kivor_server_line_edit", "239.255.0.1");
    h.spin("kivor_server_port_spin_box", "65535");
    h.spin("kivor_TTL_spin_box", "3");
    h.click("kivor_accept_requests_check_box");
    h.click("enable_n3fjp_broadcast_check_box");
    h.type("n3fjp_server_name_line_edit", "127.0.0.4");
    h.spin("n3fjp_server_port_spin_box", "1101");
    h.click("enable_n1mm_broadcast_check_box");
    h.type("n1mm_server_name_line_edit", "127.0.0.5");
    h.spin("n1mm_server_port_spin_box", "2334");
    // Frequencies
    h.spin("calibration_slope_ppm_spin_box", "1.5");
    // Negative and with a fraction, so the sign and the decimals have to survive typing and
    // storing. The value is a sum of powers of two and thus exact as a double.
    h.spin("calibration_intercept_spin_box", "-12.25");
    d.guard.answerWith([](QWidget *w) {
        // The field takes MHz while the list holds Hz: 50.318 is expected in the file as 50318000.
        QTest::keyClicks(w->findChild<FrequencyLineEdit *>("frequency_line_edit"), "50.318");
        QTest::keyClicks(w->findChild<QLineEdit *>("description_line_edit"), "six");
        qvtest::clickButton(w, "OK");
    });
    qvtest::action_of(h.show(d.w<QWidget>("frequencies_table_view")), "&Insert ...")->trigger();
    h.click("auto_switch_bands_check_box");
    d.guard.answerWith([](QWidget *w) {
        QTest::keyClicks(w->findChild<FrequencyLineEdit *>("frequency_line_edit"), "7.078");
        // Only the first element names std::pair. The list's element type is deduced from it, and
        // the second braced pair is then converted; with bare braces in both there would be
        // nothing to deduce from.
        for (auto const &[name, time] :
             {std::pair{"switch_at_time_edit", "0630"}, {"switch_until_time_edit", "0800"}}) {
            auto *edit = w->findChild<QTimeEdit *>(name);
            edit->setFocus();
            // Typing starts at the hours, and the edit moves on to the minutes when two digits are
            // in: 0630 becomes 06, then 30. Without the selection the digits would go to whichever
            // section was current.
            edit->setSelectedSection(QDateTimeEdit::HourSection);
            QTest::keyClicks(edit, time);
        }
        qvtest::clickButton(w, "OK");
    });
    qvtest::action_of(d.w<QWidget>("stations_table_view"), "&Insert ...")->trigger();
    // Saved messages
    h.type("add_macro_line_edit", "qrt");
    // Adds the message behind those already in the list. The one there from the start stays, so
    // the stored list is expected to be TNX 73 GL followed by QRT.
    h.click("add_macro_push_button");
    // Notifications
    h.click("notifications_check_box");
    // The check box sits inside a cell widget, so it is found through its row and column and
    // clicked directly instead of with click(). Row 0 is also the row from which the round trip
    // test reads the event's name.
    auto *table = d.w<QTableWidget>("notifications_table_widget");
    auto *first = table->cellWidget(0, 1)->findChild<QCheckBox *>("enabledCheckbox");
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint{first->width() / 2, first->height() / 2});
    // UI
    h.click("high_contrast_check_box");
    h.click("pills_enabled_check_box");
    h.type("primaryHighlightLineEdit", "cq, dx");
    h.type("secondaryHighlightLineEdit", "qrp");
    d.guard.answerWith(colour_answer(QColor{"#123456"}));
    h.click("cqMessagesButton");
    // Differs from the colour before, so a mix-up of the two buttons would be seen in the file.
    d.guard.answerWith(colour_answer(QColor{"#654321"}));
    h.click("pillSenderBgButton");
    d.guard.answerWith([](QWidget *w) {
        qobject_cast<QFontDialog *>(w)->setCurrentFont(chosen_font());
        qvtest::clickButton(w, "OK");
    });
    h.click("tableFontButton");
    // a device to send to, so that the audio checks pass
    d.w<QComboBox>("sound_input_combo_box")->addItem("test input");
    // Selects the first entry whatever the box holds: a device of the host, or the added item
    // where there is none.
    d.w<QComboBox>("sound_input_combo_box")->setCurrentIndex(0);
}

// Accessors of the facade as texts, for comparing whole states (those that also ask whether the
// rig is online are left out: the rig's state is not a setting).
QStringList accessors(Configuration const &c)
{
    // The entries come in a fixed order and carry their names, so two states can be compared with
    // == and a failure shows which accessor differs.
    QStringList out;
    // A QSet has no defined order, and two equal sets may be walked differently. Sorting gives
    // equal sets equal texts.
    auto set = [](QSet<QString> const &s) {
        QStringList l{s.cbegin(), s.cend()};
        l.sort();
        return l.join(',');
    };
    // Both arguments go into one arg() call, which fills the places in a single pass. With chained
    // calls a %2 inside the first text would be taken for a place to fill.
    auto add = [&out](char const *name, QString const &value) { out << QString{"%1=%2"}.arg(name, value); };
// Uses the accessor's name both as the label and as the call. The result must be of a type
// QVariant can turn into text; for others toString() is empty, and a change would go unnoticed.
// Such values are added by hand further down.
#define QV_A(x) add(#x, QVariant{c.x()}.toString())
#define QV_S(x) add(#x, set(c.x()))
    QV_A(my_callsign);
    QV_A(my_grid);
    QV_A(my_info);
    QV_A(my_status);
    QV_A(use_dynamic_grid);
    QV_A(opCall);
    QV_S(my_groups);
    QV_A(cq_message);
    QV_A(hb_message);
    QV_A(reply_message);
    QV_A(eot);
    QV_A(mfi);
    QV_A(autoreply_on_at_startup);
    QV_A(autoreply_confirmation);
    QV_A(transmit_directed);
    QV_A(heartbeat_anywhere);
    QV_A(heartbeat_qso_pause);
    QV_A(heartbeat_ack_snr);
    QV_A(hb_rate_limit);
    QV_A(relay_off);
    QV_A(avoid_forced_identify);
    QV_A(avoid_allcall);
    QV_A(watchdog);
    QV_A(hold_ptt);
    QV_A(txDelay);
    QV_A(tx_qsy_allowed);
    QV_A(monitor_off_at_startup);
    QV_A(transmit_off_at_startup);
    QV_A(monitor_last_used);
    QV_A(reset_activity);
    QV_A(write_logs);
    QV_A(check_for_updates);
    QV_A(deep_decoding);
    QV_A(callsign_hints);
    QV_A(spellcheck);
    QV_A(miles);
    QV_A(pwrBandTxMemory);
    QV_A(pwrBandTuneMemory);
    QV_A(callsign_aging);
    QV_A(activity_aging);
    QV_A(band_frames_shown);
    QV_S(auto_whitelist);
    QV_S(auto_blacklist);
    QV_S(hb_blacklist);
    QV_S(spot_blacklist);
    QV_S(rx_callsign_blocklist);
    QV_S(primary_highlight_words);
    QV_S(secondary_highlight_words);
    QV_A(aprs_server_name);
    QV_A(aprs_server_port);
    QV_A(udpEnabled);
    QV_A(udp_server_name);
    QV_A(udp_server_port);
    QV_A(accept_udp_requests);
    QV_A(tcpEnabled);
    QV_A(tcp_server_name);
    QV_A(tcp_server_port);
    QV_A(accept_tcp_requests);
    QV_A(tcp_max_connections);
    QV_A(kivor_protocol_enabled);
    QV_A(kivor_server_name);
    QV_A(kivor_server_port);
    QV_A(kivor_TTL);
    QV_A(kivor_accept_requests);
    QV_A(n3fjp_server_name);
    QV_A(n3fjp_server_port);
    QV_A(broadcast_to_n3fjp);
    QV_A(n1mm_server_name);
    QV_A(n1mm_server_port);
    QV_A(broadcast_to_n1mm);
    QV_A(split_mode);
    QV_A(rig_name);
    QV_A(ptt_command);
    QV_A(auto_switch_bands);
    QV_A(text_font);
    QV_A(table_font);
    QV_A(rx_text_font);
    QV_A(tx_text_font);
    QV_A(compose_text_font);
    QV_A(color_CQ);
    QV_A(color_MyCall);
    QV_A(color_primary_highlight);
    QV_A(color_secondary_highlight);
    QV_A(color_table_background);
    QV_A(color_table_highlight);
    QV_A(color_table_foreground);
    QV_A(color_rx_background);
    QV_A(color_rx_foreground);
    QV_A(color_tx_foreground);
    QV_A(color_compose_background);
    QV_A(color_compose_foreground);
    QV_A(pills_enabled);
    QV_A(high_contrast);
    QV_A(color_pill_recipient_bg);
    QV_A(color_pill_recipient_fg);
    QV_A(color_pill_command_bg);
    QV_A(color_pill_command_fg);
    QV_A(color_pill_group_bg);
    QV_A(color_pill_group_fg);
    QV_A(color_pill_sender_bg);
    QV_A(color_pill_sender_fg);
    QV_A(heartbeat);
    QV_A(notifications_enabled);
#undef QV_A
#undef QV_S
    add("region", QString::number(c.region()));
    add("save_directory", c.save_directory().absolutePath());
    // Joined with a bar instead of a comma, since a message may well contain commas.
    add("macros", c.macros()->stringList().join('|'));
    QStringList frequencies;
    // Four fields of each entry go into the text, so an added, removed, edited or moved entry
    // changes the result.
    for (auto const &item : c.frequencies()->frequency_list())
        frequencies
            << QString{"%1/%2/%3/%4"}.arg(item.frequency_).arg(item.mode_).arg(item.region_).arg(item.description_);
    add("frequencies", frequencies.join('|'));
    QStringList stations;
    for (auto const &s : c.stations()->station_list())
        stations << QString{"%1/%2/%3/%4"}
                        .arg(s.band_name_)
                        .arg(s.frequency_)
                        .arg(s.switch_at_.toString(Qt::ISODate), s.antenna_description_);
    add("stations", stations.join('|'));
    return out;
}

// Follows the settings through three stages: the keys in the file after OK, the accessors after a
// restart on the same file, and the widgets of a dialog opened on that restarted store. A value
// lost on the way in fails at the first stage, one lost in reading at the second or third.
TEST(SettingsRoundTrip, EveryPageChangedOkStoresReadsBackAndReopens)
{
    QuietRigs rigs;
    SettingsDialog d;
    d.start();
    auto const save_dir = d.dirs.root() + "/recordings";
    // Created beforehand, so that the file dialog has an existing directory to choose.
    QDir{}.mkpath(save_dir);
    auto const rig = serial_rig(d.store());
    // Stops here with a clear reason if the factory knows no serial rig; otherwise the whole radio
    // page would fail field by field.
    ASSERT_FALSE(rig.isEmpty());
    EXPECT_EQ(d.run([&] { change_every_page(d, save_dir); }), QDialog::Accepted);

    // the file, read by a settings object of its own
    QSettings file{d.dirs.ini_path(), QSettings::IniFormat};
    file.beginGroup("Configuration");
    // The type of the expected value selects the comparison in the loop below, so a number with
    // decimals has to be written as a double and a list as a QStringList, even with one entry.
    struct Key
    {
        char const *key;
        QVariant value;
    };
    // clang-format off
    Key const keys[] = {
        {"MyCall", "K1ABC"}, {"MyGrid", "FN42AB"}, {"MyGroups", QStringList{"@ARES", "@RACES"}}, {"AvoidAllcall", true},
        {"CQMessage", "CQ CQ DE K1ABC"}, {"Reply", "TU 73"}, {"MyInfo", "IC-7300 DIPOLE"}, {"MyStatus", "QRV"},
        {"Miles", true}, {"MonitorOFF", true}, {"DeepDecoding", true}, {"TransmitOFF", true}, {"TxQSYAllowed", true},
        {"AvoidForcedIdentify", true}, {"TransmitDirected", false}, {"WriteLogs", false}, {"Spellcheck", false},
        {"ResetActivity", true}, {"CheckForUpdates", false}, {"CallsignAging", 30}, {"ActivityAging", 45},
        {"BandActivityFramesShown", 25}, {"EOTCharacter", "#"}, {"MFICharacter", "~~"}, {"BeaconAnywhere", true},
        {"HeartbeatQSOPause", false}, {"HBRateLimit", true}, {"AutoreplyOnAtStartup", false},
        {"AutoreplyConfirmation", true}, {"RelayOFF", true}, {"HBBlacklist", QStringList{"W1AW", "K2XYZ"}},
        {"AutoWhitelist", QStringList{"K9ABC", "W9XYZ"}}, {"AutoBlacklist", QStringList{"N0CALL"}},
        {"TxIdleWatchdog", 10}, {"RXCallsignBlocklist", QStringList{"SPAM1", "SPAM2"}},
        {"Rig", rig}, {"Polling", 7}, {"CATSerialPort", "/dev/ttyS0"}, {"CATSerialRate", 9600},
        {"CATDataBits", "eight_data_bits"}, {"CATStopBits", "two_stop_bits"}, {"CATHandshake", "handshake_none"},
        {"CATForceDTR", true}, {"DTR", true}, {"CATForceRTS", true}, {"RTS", false}, {"PTTMethod", "PTT_method_DTR"},
        {"PTTport", "/dev/ttyS1"}, {"DataMode", "data_mode_data"}, {"SplitMode", "split_mode_emulate"},
        {"PTTCommand", "echo ptt"}, {"TxDelay", 0.3}, {"HoldPTT", true}, {"SaveDir", save_dir},
        {"pwrBandTxMemory", true}, {"pwrBandTuneMemory", true}, {"OpCall", "K1ABC/P"}, {"SpotToAPRS", true},
        {"APRSISRelay", true}, {"aprsServer", "127.0.0.1"}, {"aprsServerPort", 65535},
        {"SpotBlacklist", QStringList{"K1BAD"}}, {"AutoGrid", true}, {"UDPEnabled", true}, {"UDPServer", "127.0.0.2"},
        {"UDPServerPort", 2300}, {"AcceptUDPRequests", true}, {"TCPEnabled", true}, {"TCPServer", "127.0.0.3"},
        {"TCPServerPort", 65535}, {"AcceptTCPRequests", true}, {"TCPMaxConnections", 5},
        {"KIVORProtocolEnabled", true}, {"KIVORServer", "239.255.0.1"}, {"KIVORServerPort", 65535}, {"KIVORTTL", 3},
        {"KIVORAcceptRequests", true}, {"BroadcastToN3FJP", true}, {"N3FJPServer", "127.0.0.4"},
        {"N3FJPServerPort", 1101}, {"BroadcastToN1MM", true}, {"N1MMServer", "127.0.0.5"}, {"N1MMServerPort", 2334},
        {"CalibrationSlopePPM", 1.5}, {"CalibrationIntercept", -12.25}, {"AutoSwitchBands", true},
        {"Macros", QStringList{"TNX 73 GL", "QRT"}}, {"EnableNotifications", true}, {"HighContrast", true},
        {"PillsEnabled", false}, {"PrimaryHighlightWords", QStringList{"CQ", "DX"}},
        {"SecondaryHighlightWords", QStringList{"QRP"}}, {"colorCQ", QColor{"#123456"}},
        {"colorPillSenderBg", QColor{"#654321"}}, {"tableFont", chosen_font().toString()},
    };
    // clang-format on
    for (auto const &k : keys) {
        SCOPED_TRACE(k.key);
        auto const stored = file.value(k.key);
        // Values from an INI file mostly come back as text, so a plain comparison of variants
        // would fail on the type. Booleans, integers and enumerators are compared as text, for
        // example true or 30. A list with one entry may be read as a single string, which
        // toStringList() turns into a list again. Doubles are compared as numbers, since their
        // text form may vary.
        if (k.value.typeId() == QMetaType::QStringList)
            EXPECT_EQ(stored.toStringList(), k.value.toStringList());
        else if (k.value.typeId() == QMetaType::Double)
            EXPECT_DOUBLE_EQ(stored.toDouble(), k.value.toDouble());
        else if (k.value.typeId() == QMetaType::QColor)
            EXPECT_EQ(stored.value<QColor>(), k.value.value<QColor>());
        else
            EXPECT_EQ(stored.toString(), k.value.toString());
    }
    auto const frequencies = file.value("FrequenciesForRegionModes_v3").value<FrequencyList_v3::FrequencyItems>();
    // Looks for the entry instead of comparing the whole list, which holds other frequencies too.
    // Mode and region were not touched in the insert dialog and are expected as ALL.
    EXPECT_TRUE(frequencies.contains(FrequencyList_v3::Item{50318000, Modes::ALL, IARURegions::ALL, "six"}));
    auto const stations = file.value("stations").value<StationList::Stations>();
    // Fatal, because the lines below index element 0.
    ASSERT_EQ(stations.size(), 1);
    EXPECT_EQ(stations[0].frequency_, 7078000u);
    // The band was never typed; it is derived from the 7.078 MHz entered.
    EXPECT_EQ(stations[0].band_name_, "40m");
    EXPECT_EQ(stations[0].switch_at_.time(), QTime(6, 30));
    // The event's name is taken from the table's first row, the one whose box was clicked, so the
    // test does not depend on which event is listed first.
    auto const first_event = d.w<QTableWidget>("notifications_table_widget")->item(0, 0)->data(Qt::UserRole).toString();
    EXPECT_TRUE(file.value("Notifications/" + first_event + "/enabled").toBool()) << first_event.toStdString();

    // a fresh store on the same file reads the same state
    auto const committed = accessors(*d.config);
    // The state before is already kept as text, so it stays valid for the comparison when stop()
    // and start() replace the store behind d.config.
    d.stop();
    d.start();
    EXPECT_EQ(accessors(*d.config), committed);

    // the reopened dialog shows what was entered
    d.run(
        [&] {
            struct Shown
            {
                char const *name;
                QString text;
            };
            Shown const shown[] = {
                {"callsign_line_edit", "K1ABC"},           {"groups_line_edit", "@ARES, @RACES"},
                {"hb_blacklist_line_edit", "W1AW, K2XYZ"}, {"rx_blocklist_line_edit", "SPAM1, SPAM2"},
                {"primaryHighlightLineEdit", "CQ, DX"},    {"cq_message_line_edit", "CQ CQ DE K1ABC"},
                {"aprs_server_line_edit", "127.0.0.1"},    {"save_path_display_label", save_dir},
            };
            // The run ends with Cancel, the false at its end, so looking at the widgets stores
            // nothing.
            for (auto const &s : shown) {
                auto *w = d.w<QWidget>(s.name);
                // The save directory is shown in a label, the others in line edits, and the two
                // classes share no text() in a common base.
                auto const value = qobject_cast<QLabel *>(w) ? qobject_cast<QLabel *>(w)->text()
                                                             : qobject_cast<QLineEdit *>(w)->text();
                EXPECT_EQ(value, s.text) << s.name;
            }
            EXPECT_EQ(d.w<QSpinBox>("aprs_server_port_spin_box")->value(), 65535) << "65535 is kept";
            EXPECT_EQ(d.w<QSpinBox>("kivor_server_port_spin_box")->value(), 65535);
            EXPECT_EQ(d.w<QSpinBox>("tcp_server_port_spin_box")->value(), 65535);
            EXPECT_EQ(d.w<QComboBox>("force_DTR_combo_box")->currentText(), "High");
            EXPECT_EQ(d.w<QComboBox>("force_RTS_combo_box")->currentText(), "Low");
            EXPECT_EQ(d.w<QComboBox>("rig_combo_box")->currentText(), rig);
            EXPECT_TRUE(d.w<QRadioButton>("split_emulate_radio_button")->isChecked());
            EXPECT_TRUE(d.w<QCheckBox>("auto_switch_bands_check_box")->isChecked());
            EXPECT_TRUE(d.w<QTableView>("stations_table_view")->isEnabled());
            EXPECT_FALSE(d.w<QCheckBox>("pills_enabled_check_box")->isChecked());
            EXPECT_EQ(d.w<QLabel>("cqMessagesLabel")->styleSheet(), "background: #123456; color: #000000");
            EXPECT_EQ(d.w<QPushButton>("tableFontButton")->text(), QString{"Font (%1 19)"}.arg(chosen_font().family()));
            // The message present from the start and the added one.
            EXPECT_EQ(d.w<QListView>("macros_list_view")->model()->rowCount(), 2);
        },
        false);
}

// Accepts a dialog once to get a complete file, records file and accessors, then makes all the
// changes and cancels. Without the first OK the comparison would run against a nearly empty file
// and prove little.
TEST(SettingsRoundTrip, CancelAfterChangesOnEveryPageLeavesFileAndAccessors)
{
    QuietRigs rigs;
    SettingsDialog d;
    d.start();
    // a file with every key: the dialog accepted once
    EXPECT_EQ(d.run([&] {
        // Only what the dialog needs to be accepted: a callsign, a grid and an audio input.
        Hands h{d};
        h.type("callsign_line_edit", "W1AW");
        h.type("grid_line_edit", "FN31");
        d.w<QComboBox>("sound_input_combo_box")->addItem("test input");
    }),
              QDialog::Accepted);
    // QSettings may hold writes back; sync() brings them to the disk before the stored forms are
    // taken. The same is done after Cancel, so that a late write could not be missed.
    d.settings().sync();
    auto const save_dir = d.dirs.root() + "/recordings";
    QDir{}.mkpath(save_dir);
    auto file_before = d.dirs.stored_forms();
    // Makes sure that the reference really is a full file, as two files lacking the same keys
    // would also compare equal.
    ASSERT_TRUE(file_before.contains("Configuration/FrequenciesForRegionModes_v3"));
    auto const before = accessors(*d.config);
    // Drops the signals logged during the first OK, so the checks at the end see only those from
    // the cancelled run.
    d.log->entries.clear();
    EXPECT_EQ(d.run([&] { change_every_page(d, save_dir); }, false), QDialog::Rejected);
    d.settings().sync();
    auto file_after = d.dirs.stored_forms();
    // The window's geometry is no setting of the operator and may change by opening and closing
    // the dialog, so it is left out on both sides.
    file_before.remove("Configuration/WindowGeometry");
    file_after.remove("Configuration/WindowGeometry");
    EXPECT_EQ(file_after, file_before);
    auto after = accessors(*d.config);
    EXPECT_EQ(after, before);
    // the immediate ones: the relay option, the switching signal
    EXPECT_TRUE(d.store().spot_to_aprs_relay_);
    EXPECT_TRUE(d.log->entries.contains("auto_switch_bands_changed(1)"));
    // Colours were picked in this run too, but they are announced only with OK, in contrast to the
    // band switching above.
    EXPECT_FALSE(d.log->entries.contains("colors_changed()"));
}

// A forced level counts only if its box is enabled and shows High or Low. In the other cases both
// keys have to read false, even with High visible in the box.
TEST(SettingsRoundTrip, ForcedLinesAreStoredOnlyFromAnEnabledBox)
{
    QuietRigs rigs;
    struct Case
    {
        char const *what;
        bool serial_rig;
        char const *dtr;
        bool ptt_on_cat_port; // DTR PTT on the CAT port disables the DTR box
        bool force_dtr, dtr_high;
    };
    // The fourth row differs from the first only in the PTT setting: DTR keying on the CAT port
    // disables the box, so the same High is no longer stored. In the last row it is the missing
    // serial rig that does it.
    Case const cases[] = {
        {"High", true, "High", false, true, true},      {"Low", true, "Low", false, true, false},
        {"not forced", true, "", false, false, false},  {"High in a disabled box", true, "High", true, false, false},
        {"no rig", false, "High", false, false, false},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so that no case starts from the settings the one before has
        // stored.
        SettingsDialog d;
        d.start();
        d.run([&] {
            Hands h{d};
            h.type("callsign_line_edit", "K1ABC");
            h.type("grid_line_edit", "FN42");
            if (c.serial_rig) {
                h.choose("rig_combo_box", serial_rig(d.store()));
                h.choose("CAT_port_combo_box", "/dev/ttyS0");
            }
            h.choose("force_DTR_combo_box", c.dtr); // shown whatever the state of the box
            // VOX keys the rig without a control line and so leaves DTR free to be forced.
            h.click(c.ptt_on_cat_port ? "PTT_DTR_radio_button" : "PTT_VOX_radio_button");
            if (c.ptt_on_cat_port)
                h.choose("PTT_port_combo_box", "/dev/ttyS0");
            // Called after the last rig control has been set, so that the boxes are enabled or
            // disabled according to the final combination when OK stores them.
            d.store().set_rig_invariants();
            d.w<QComboBox>("sound_input_combo_box")->addItem("test input");
        });
        QSettings file{d.dirs.ini_path(), QSettings::IniFormat};
        // A key that is absent reads as false as well, so the cases expecting false hold whether
        // the key is written as false or not written.
        EXPECT_EQ(file.value("Configuration/CATForceDTR").toBool(), c.force_dtr);
        EXPECT_EQ(file.value("Configuration/DTR").toBool(), c.dtr_high);
    }
}

} // namespace
