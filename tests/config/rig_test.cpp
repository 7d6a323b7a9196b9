// The store's rig connection: the rig page's rules, the rig list and port lists, numbered
// commands and which reports come back, calibration, failures shown or signalled, the outside PTT
// command, and Hamlib's rig daemon driven end to end through the store.
#include "artifacts.h"
#include "rig_daemon.h"
#include "support/fake_commander.h"
#include "support/fake_hrd.h"
#include "support/settings_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace {

using qvtest::SettingsDialog;
using State = Transceiver::TransceiverState;

// Has to run before the dialog's start(), which reads the file. The values reach the disk when the
// settings object goes out of scope at the end of this function.
void write_configuration(qvtest::StationDirs const &dirs, QMap<QString, QVariant> const &keys)
{
    QSettings settings{dirs.ini_path(), QSettings::IniFormat};
    settings.beginGroup("Configuration");
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        settings.setValue(it.key(), it.value());
}

// The base that the rig stations copy; a test's own key of the same name replaces the one here.
QMap<QString, QVariant> const usable_station{
    {"MyCall", "K1ABC"}, {"MyGrid", "FN42"}, {"HBMessage", "HB <MYGRID4>"}, {"CQMessage", "CQ CQ CQ <MYGRID4>"}};

// Called inside the open dialog before it is closed. The input box is set to index 0 outright
// because addItem selects an entry by itself only in a box that was empty.
void fake_input_device(SettingsDialog &d)
{
    d.w<QComboBox>("sound_input_combo_box")->addItem("test input");
    d.w<QComboBox>("sound_input_combo_box")->setCurrentIndex(0);
    d.w<QComboBox>("sound_output_combo_box")->addItem("test output");
    d.w<QComboBox>("notification_sound_output_combo_box")->addItem("test notification");
}

// What the rig objects built through the store's rig builder saw; it outlives them.
struct RigRecord
{
    // Guards the fields below: the rig writes them on its own thread while the test reads them
    // from another.
    mutable QMutex mutex;
    // Counts attempts, so a build that throws is included.
    int builds{0};
    int stops{0};
    // The commands in the order they arrived, each with its command number; a test answers a
    // command by reporting with that number.
    QList<QPair<State, unsigned>> sets;
    QList<unsigned> starts;
    QString throw_text; // the next build throws this
};

// A rig object that records its commands and reports only when told.
class FakeRig final : public Transceiver
{
public:
    // The record is shared, so a rig that is still closing can write to it safely in lifetime
    // terms even after the test's own handle is gone.
    explicit FakeRig(std::shared_ptr<RigRecord> record) : record_{std::move(record)} {}

    // Only records and sends no report. A test that wants the store to hear an answer calls
    // report() with the number recorded here.
    void set(TransceiverState const &state, unsigned n) override
    {
        QMutexLocker lock{&record_->mutex};
        record_->sets << qMakePair(state, n);
    }
    // Answers the start at once with the number it was given, so opening a fake rig brings one
    // report of 14,078,114 Hz. The inner block frees the mutex before the signals go out; a slot
    // run directly from them could otherwise block on the same mutex.
    void start(unsigned n) override
    {
        {
            QMutexLocker lock{&record_->mutex};
            record_->starts << n;
        }
        Q_EMIT resolution(1);
        State online;
        online.online = true;
        online.rx_frequency = 14078114;
        Q_EMIT update(online, n);
    }
    // Counts first and then tells the store that the rig is done. It runs on the rig's thread,
    // which is why tests wait for the stop count instead of reading it right after a close.
    void stop() override
    {
        {
            QMutexLocker lock{&record_->mutex};
            ++record_->stops;
        }
        Q_EMIT finished();
    }

    // From the test: report or fail on the rig's own thread.
    void report(State const &state, unsigned n)
    {
        // The call is queued to the thread the rig lives on, and the state is captured by value so
        // that the caller's temporary may be gone when it runs.
        QMetaObject::invokeMethod(this, [this, state, n] { Q_EMIT update(state, n); });
    }
    void fail(QString const &reason)
    {
        QMetaObject::invokeMethod(this, [this, reason] { Q_EMIT failure(reason); });
    }

private:
    std::shared_ptr<RigRecord> record_;
};

// Installs the fake rig as what the store builds, for the test's lifetime.
class FakeRigs
{
public:
    // Tests create this object before their SettingsDialog. It is then destroyed after the dialog,
    // so the store can still close its rig while the builder is in place.
    FakeRigs()
    {
        // The record is captured as a shared pointer but last_ by its address, so this builder
        // must not be called once the object is gone.
        configuration_seams::set_rig_builder(
            [record = record_, last = &last_](TransceiverFactory &, TransceiverFactory::ParameterPack const &,
                                              QThread *thread) -> std::unique_ptr<Transceiver> {
                // The text is taken and cleared under the lock, and the exception is thrown after
                // the lock is released. Only one build fails; the next one succeeds again.
                QString text;
                {
                    QMutexLocker lock{&record->mutex};
                    ++record->builds;
                    text = record->throw_text;
                    record->throw_text.clear();
                }
                if (!text.isEmpty())
                    throw std::runtime_error{text.toStdString()};
                auto rig = std::make_unique<FakeRig>(record);
                // From here on the calls queued to the rig run on the store's thread for rigs and
                // no longer on the thread that built it.
                rig->moveToThread(thread);
                *last = rig.get();
                return rig;
            });
    }
    // Removes the builder that points into this object, so a later test does not call it.
    ~FakeRigs() { configuration_seams::set_rig_builder({}); }

    int builds() const
    {
        QMutexLocker lock{&record_->mutex};
        return record_->builds;
    }
    int stops() const
    {
        QMutexLocker lock{&record_->mutex};
        return record_->stops;
    }
    // Returns a copy taken under the lock, so a test can index into it while the rig goes on
    // recording.
    QList<QPair<State, unsigned>> sets() const
    {
        QMutexLocker lock{&record_->mutex};
        return record_->sets;
    }
    void throw_next(QString const &text)
    {
        QMutexLocker lock{&record_->mutex};
        record_->throw_text = text;
    }
    // The rig last built (alive while the store keeps it open).
    FakeRig *rig() const { return last_; }

private:
    std::shared_ptr<RigRecord> record_{std::make_shared<RigRecord>()};
    // Not owned: the store holds the rig, and this pointer is good only until the store closes it.
    // A new build overwrites it.
    FakeRig *last_{nullptr};
};

// Frequencies are those of the rig itself, with the calibration still in them. A transmit
// frequency left at 0 goes with an unkeyed, online state.
State report(Radio::Frequency rx, Radio::Frequency tx = 0, bool ptt = false)
{
    State s;
    s.online = true;
    s.rx_frequency = rx;
    s.tx_frequency = tx;
    s.ptt = ptt;
    return s;
}

// Keeps the order of arrival and drops the other signals, so a test can count reports even when
// other entries are logged between them.
QStringList updates(qvtest::SignalLog const &log)
{
    QStringList result;
    for (auto const &e : log.entries)
        if (e.startsWith("transceiver_update"))
            result << e;
    return result;
}

// Runs on the real list of supported rigs, so the expectations are derived from that list and name
// no rig but "None".
TEST(RigList, NoneFirstThenCaseInsensitiveOrder)
{
    SettingsDialog d;
    d.start();
    auto *box = d.w<QComboBox>("rig_combo_box");
    auto const &rigs = d.store().transceiver_factory_.supported_transceivers();
    ASSERT_EQ(box->count(), rigs.size());
    EXPECT_EQ(box->itemText(0), "None");
    EXPECT_EQ(box->currentText(), "None");
    // the first name of the list keeps its place right after "None"; the rest ascend ignoring case
    EXPECT_EQ(box->itemText(1), rigs.firstKey() == "None" ? std::next(rigs.begin()).key() : rigs.firstKey());
    // Begins at 3 because the entry at 1 is exempt from the order: the first pair compared is 2
    // with 3.
    for (int i = 3; i < box->count(); ++i)
        EXPECT_LE(box->itemText(i - 1).toLower(), box->itemText(i).toLower()) << i;
    // The model number must have moved along with its name when the entries were put in order.
    for (int i = 0; i < box->count(); ++i)
        EXPECT_EQ(box->itemData(i).toInt(), rigs.value(box->itemText(i)).model_number) << i;
    // Looks for a name in lower case directly before one in upper case. An order by character code
    // puts upper case first and could not give such a pair, so one pair shows that case is
    // ignored. A list without names in lower case passes as well.
    bool lower_among_upper = false;
    for (int i = 2; i + 1 < box->count(); ++i)
        if (box->itemText(i).at(0).isLower() && box->itemText(i + 1).at(0).isUpper())
            lower_among_upper = true;
    EXPECT_TRUE(lower_among_upper ||
                std::none_of(rigs.keyBegin(), rigs.keyEnd(), [](QString const &n) { return n.at(0).isLower(); }));
}

TEST(RigPortLists, SerialPortsWithoutNullAndPrefix)
{
    // Set before the dialog starts, so that the boxes are filled from these four ports: the null
    // device must be dropped and the COM port must lose its prefix.
    configuration_seams::set_serial_port_lister([] {
        return QList<configuration_seams::SerialPort>{
            {"ttyS0", "/dev/ttyS0"}, {"NULL0", "/dev/null0"}, {"COM3", "\\\\.\\COM3"}, {"ttyUSB0", "/dev/ttyUSB0"}};
    });
    SettingsDialog d;
    d.start();
    auto items = [](QComboBox *box) {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    };
    // The PTT box offers "CAT" after "USB", for keying over the lines of the CAT port; the CAT box
    // below must not offer it.
    EXPECT_EQ(items(d.w<QComboBox>("PTT_port_combo_box")),
              (QStringList{"/dev/ttyS0", "COM3", "/dev/ttyUSB0", "USB", "CAT"}));
    auto *cat = d.w<QComboBox>("CAT_port_combo_box");
    // Text typed by the user is not among the entries, so filling the box anew must put it back.
    cat->setEditText("kept");
    d.store().fill_port_combo_box(cat);
    EXPECT_EQ(items(cat), (QStringList{"/dev/ttyS0", "COM3", "/dev/ttyUSB0", "USB"}));
    EXPECT_EQ(cat->currentText(), "kept");

    // no serial ports at all: "USB" and "CAT" remain, and "CAT" can be chosen
    configuration_seams::set_serial_port_lister([] { return QList<configuration_seams::SerialPort>{}; });
    // A second dialog is started because the first one was filled while the old lister was in
    // place.
    SettingsDialog none;
    none.start();
    auto *ptt = none.w<QComboBox>("PTT_port_combo_box");
    EXPECT_EQ(items(ptt), (QStringList{"USB", "CAT"}));
    ptt->setCurrentIndex(1);
    EXPECT_EQ(ptt->currentText(), "CAT");
    // The lister is shared by the whole process; emptying it keeps the made-up ports out of the
    // tests that follow.
    configuration_seams::set_serial_port_lister({});
}

// Names of rigs of each kind in the factory's list.
struct RigKinds
{
    QString serial_cat;   // serial CAT with CAT PTT
    QString serial_plain; // serial CAT without PTT over the CAT port's lines
    QString network;
    QString network_other;
};

// Takes the first rig that fits each serial kind, in the order of the factory's map. The two
// conditions are independent, so one rig may serve as both, and a name stays empty if no rig fits;
// callers have to check for that.
RigKinds rig_kinds(TransceiverFactory const &factory)
{
    RigKinds kinds;
    for (auto it = factory.supported_transceivers().cbegin(); it != factory.supported_transceivers().cend(); ++it) {
        auto const &name = it.key();
        auto const type = factory.CAT_port_type(name);
        if (type == TransceiverFactory::serial && factory.has_CAT_PTT(name) && kinds.serial_cat.isEmpty())
            kinds.serial_cat = name;
        if (type == TransceiverFactory::serial && !factory.has_CAT_indirect_serial_PTT(name) &&
            kinds.serial_plain.isEmpty())
            kinds.serial_plain = name;
    }
    // These two are fixed names and not searched for. Both are reached over the network, so a
    // change from one to the other keeps the port type.
    kinds.network = "Hamlib NET rigctl";
    kinds.network_other = "DX Lab Suite Commander";
    return kinds;
}

// Each row sets rig, keying method and ports in the form and compares which controls are enabled.
// The dialog is shared by the rows, so each row sets its inputs anew instead of relying on what
// the row before left.
TEST(RigForm, InvariantsPerRigMethodAndPort)
{
    configuration_seams::set_serial_port_lister([] {
        return QList<configuration_seams::SerialPort>{{"ttyS0", "/dev/ttyS0"}, {"ttyS1", "/dev/ttyS1"}};
    });
    SettingsDialog d;
    d.start();
    auto const kinds = rig_kinds(d.store().transceiver_factory_);
    ASSERT_FALSE(kinds.serial_cat.isEmpty());
    ASSERT_FALSE(kinds.serial_plain.isEmpty());
    struct Case
    {
        QString rig;
        // Id of the PTT button: 0 is VOX, 1 CAT, 2 DTR and 3 RTS.
        int method;
        // A PTT line on the CAT port cannot be forced as well: with the same port, method 2
        // disables the DTR box and method 3 the RTS box.
        bool same_port;
        // Handshaking uses RTS, so the RTS box is disabled even when PTT has a port of its own.
        // With the same port the RTS button is disabled too, since that line is already taken.
        bool hardware_handshake;
        // expected enabled states
        bool cat_tab, test_cat, test_ptt, ptt_port, rts_radio, force_dtr, force_rts, serial_group, mode_group;
        QString label;
    };
    // clang-format off
    Case const cases[] = {
        {"None", 0, false, false,                    false, false, false, false, true, false, false, false, false, "Port:"},
        {"None", 2, false, false,                    false, false, true,  true,  true, false, false, false, false, "Port:"},
        {"None", 3, false, false,                    false, false, true,  true,  true, false, false, false, false, "Port:"},
        {kinds.serial_cat, 1, false, false,     true,  true,  false, false, true, true,  true,  true,  true,  "Serial Port:"},
        {kinds.serial_cat, 2, true, false,      true,  true,  false, true,  true, false, true,  true,  true,  "Serial Port:"},
        {kinds.serial_cat, 3, true, false,      true,  true,  false, true,  true, true,  false, true,  true,  "Serial Port:"},
        {kinds.serial_cat, 3, false, true,      true,  true,  false, true,  true, true,  false, true,  true,  "Serial Port:"},
        {kinds.serial_cat, 2, true, true,       true,  true,  false, true,  false, false, false, true, true,  "Serial Port:"},
        {kinds.network, 0, false, false,             true,  true,  false, false, true, false, false, false, true,  "Network Server:"},
    };
    // clang-format on
    for (auto const &c : cases) {
        // A failing check then names the row by its inputs.
        SCOPED_TRACE(QString{"%1 method %2 same %3 hw %4"}
                         .arg(c.rig)
                         .arg(c.method)
                         .arg(c.same_port)
                         .arg(c.hardware_handshake)
                         .toStdString());
        auto &ui_rig = *d.w<QComboBox>("rig_combo_box");
        ui_rig.setCurrentText(c.rig);
        // Id 3 is the hardware handshake; id 1 serves the rows without it.
        d.group("CAT_handshake_button_group")->button(c.hardware_handshake ? 3 : 1)->setChecked(true);
        d.group("PTT_method_button_group")->button(c.method)->setChecked(true);
        // The ports are picked between two passes. The first applies the rules for rig and method,
        // which may themselves move the PTT port; the second judges the ports chosen after that.
        d.store().set_rig_invariants();
        // "None" has no CAT port to pick, so the box is left alone.
        if (c.rig != "None")
            d.w<QComboBox>("CAT_port_combo_box")->setCurrentText("/dev/ttyS0");
        d.w<QComboBox>("PTT_port_combo_box")->setCurrentText(c.same_port ? "/dev/ttyS0" : "/dev/ttyS1");
        d.store().set_rig_invariants();
        EXPECT_EQ(d.w<QWidget>("catTab")->isEnabled(), c.cat_tab);
        EXPECT_EQ(d.w<QWidget>("test_CAT_push_button")->isEnabled(), c.test_cat);
        EXPECT_EQ(d.w<QWidget>("test_PTT_push_button")->isEnabled(), c.test_ptt);
        EXPECT_EQ(d.w<QWidget>("PTT_port_combo_box")->isEnabled(), c.ptt_port);
        EXPECT_EQ(d.w<QWidget>("PTT_RTS_radio_button")->isEnabled(), c.rts_radio);
        EXPECT_EQ(d.w<QWidget>("mode_group_box")->isEnabled(), c.mode_group);
        EXPECT_EQ(d.w<QWidget>("split_operation_group_box")->isEnabled(), c.mode_group);
        // Compared with the factory and not with the table, because it depends on the rig alone.
        EXPECT_EQ(d.w<QWidget>("PTT_CAT_radio_button")->isEnabled(), d.store().transceiver_factory_.has_CAT_PTT(c.rig));
        // For "None" these three are not compared, so their values in those rows have no effect.
        if (c.rig != "None") {
            EXPECT_EQ(d.w<QWidget>("force_DTR_combo_box")->isEnabled(), c.force_dtr);
            EXPECT_EQ(d.w<QWidget>("force_RTS_combo_box")->isEnabled(), c.force_rts);
            EXPECT_EQ(d.w<QWidget>("CAT_serial_port_parameters_group_box")->isEnabled(), c.serial_group);
        }
        EXPECT_EQ(d.w<QLabel>("CAT_port_label")->text(), c.label);
        // for VOX and CAT the PTT port follows the CAT port
        if (c.method < 2) {
            EXPECT_EQ(d.w<QComboBox>("PTT_port_combo_box")->currentText(),
                      d.w<QComboBox>("CAT_port_combo_box")->currentText());
        }
    }
    configuration_seams::set_serial_port_lister({});
}

// The store keeps one port text for serial rigs and one for network rigs. Both are written here,
// so a change of type shows whether the text of the new type is brought up.
TEST(RigForm, PortTypeChangesRefitTheCatPortOnlyWhenTheTypeChanges)
{
    configuration_seams::set_serial_port_lister([] {
        return QList<configuration_seams::SerialPort>{{"ttyS0", "/dev/ttyS0"}};
    });
    SettingsDialog d;
    write_configuration(d.dirs, {{"CATNetworkPort", "radio.local:4532"}, {"CATSerialPort", "/dev/ttyS0"}});
    d.start();
    auto const kinds = rig_kinds(d.store().transceiver_factory_);
    auto *rig = d.w<QComboBox>("rig_combo_box");
    auto *port = d.w<QComboBox>("CAT_port_combo_box");
    rig->setCurrentText(kinds.serial_cat);
    EXPECT_EQ(port->count(), 2); // the serial port and "USB"
    EXPECT_EQ(port->currentText(), "/dev/ttyS0");
    rig->setCurrentText(kinds.network);
    // A network rig has nothing to choose from: the box holds only the text that can be edited.
    EXPECT_EQ(port->count(), 0);
    EXPECT_EQ(port->currentText(), "radio.local:4532");
    EXPECT_EQ(d.w<QLabel>("CAT_port_label")->text(), "Network Server:");
    EXPECT_FALSE(d.w<QWidget>("CAT_serial_port_parameters_group_box")->isEnabled());
    // The typed text differs from the stored one. If the box were fitted again for a rig of the
    // same type, "radio.local:4532" would come back and reveal it.
    port->setEditText("typed:1");
    rig->setCurrentText(kinds.network_other); // the same type: the box is left alone
    EXPECT_EQ(port->currentText(), "typed:1");

    // a rig without PTT over the CAT port's lines greys "CAT" and steps off it
    rig->setCurrentText(kinds.serial_plain);
    auto *ptt = d.w<QComboBox>("PTT_port_combo_box");
    // DTR keying, so that the PTT port is really in use when the rules are applied.
    d.group("PTT_method_button_group")->button(2)->setChecked(true);
    // With one serial port the box holds "/dev/ttyS0", "USB" and "CAT". From "CAT" at index 2 the
    // rules must step to "USB" at index 1.
    ptt->setCurrentIndex(ptt->findText("CAT"));
    auto const at = ptt->currentIndex();
    d.store().set_rig_invariants();
    // The box itself cannot tell whether a single entry is enabled; its item model can.
    auto *model = qobject_cast<QStandardItemModel *>(ptt->model());
    EXPECT_FALSE(model->item(ptt->findText("CAT"))->isEnabled());
    EXPECT_EQ(ptt->currentIndex(), at - 1);

    // gathering: rig "None" with CAT keying is gathered with VOX
    rig->setCurrentText("None");
    d.group("PTT_method_button_group")->button(1)->setChecked(true);
    // "None" has no CAT to key through, so the button that is still checked must not reach the
    // gathered parameters.
    EXPECT_EQ(d.store().gather_rig_data().ptt_type, TransceiverFactory::PTT_method_VOX);
    configuration_seams::set_serial_port_lister({});
}

// A station whose committed rig is a real network rig of the list (opened through the fake).
void write_rig_station(SettingsDialog &d, QMap<QString, QVariant> extra = {})
{
    // A copy of the base keys, to which the rig's keys are added; the extra keys go in last and
    // can replace either.
    auto keys = usable_station;
    keys["Rig"] = "Hamlib NET rigctl";
    // Nothing has to listen there, since the fake builder takes the place of the real connection.
    // Other tests recognise the committed parameters by this port.
    keys["CATNetworkPort"] = "127.0.0.1:1";
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        keys[it.key()] = it.value();
    write_configuration(d.dirs, keys);
}

// For tests that need nothing between writing and starting. One that changes the ini text first
// calls write_rig_station and start() itself.
void rig_station(SettingsDialog &d, QMap<QString, QVariant> extra = {})
{
    write_rig_station(d, std::move(extra));
    d.start();
}

// The store numbers its commands, and a report carries the number of the command it answers. Only
// a report with the latest number is signalled; an older one would show a frequency that has
// already been replaced.
TEST(RigSequencing, OnlyTheReportOfTheLatestCommandComesBackCalibrationRemoved)
{
    FakeRigs rigs;
    SettingsDialog d;
    rig_station(d, {{"CalibrationIntercept", 100.0}, {"CalibrationSlopePPM", 1.0}});
    ASSERT_TRUE(d.config->transceiver_online());
    ASSERT_EQ(rigs.builds(), 1);
    // the opening report answers the start (number 1), its frequency calibration removed
    ASSERT_TRUE(qvtest::waitFor([&] { return updates(*d.log).size() == 1; }));
    // (14,078,114 - 100) / 1.000001 is 14,077,999.92, which rounds to the dial frequency of
    // 14,078,000 Hz.
    EXPECT_EQ(updates(*d.log).first(), "transceiver_update(14078000)");
    EXPECT_TRUE(d.config->is_transceiver_online());

    d.config->transceiver_frequency(14078000);
    d.config->transceiver_frequency(7074000);
    ASSERT_TRUE(qvtest::waitFor([&] { return rigs.sets().size() == 2; }));
    auto const sent = rigs.sets();
    EXPECT_EQ(sent[0].first.rx_frequency, 14078114u); // llround(14,078,000 x 1.000001 + 100)
    // 7,074,000 x 1.000001 + 100 is 7,074,107.07, rounded to 7,074,107.
    EXPECT_EQ(sent[1].first.rx_frequency, 7074107u);
    EXPECT_EQ(sent[1].second, sent[0].second + 1);
    EXPECT_TRUE(sent[0].first.online);

    rigs.rig()->report(report(14078114), sent[0].second); // answers the older command
    // An outdated report gives no signal to wait for, so the wait is on the cached state, which
    // takes the report's frequency all the same.
    ASSERT_TRUE(qvtest::waitFor([&] { return d.store().cached_rig_state_.rx_frequency == 14078114; }));
    EXPECT_EQ(updates(*d.log).size(), 1);
    // The same kind of report with the latest number does come back, with the correction taken off
    // again.
    rigs.rig()->report(report(7074107, 0), sent[1].second);
    ASSERT_TRUE(qvtest::waitFor([&] { return updates(*d.log).size() == 2; }));
    EXPECT_EQ(updates(*d.log).last(), "transceiver_update(7074000)");

    // 0 is "unknown" and passes unchanged; a small frequency with a negative intercept stops at 0
    rigs.rig()->report(report(0), sent[1].second);
    ASSERT_TRUE(qvtest::waitFor([&] { return updates(*d.log).size() == 3; }));
    EXPECT_EQ(updates(*d.log).last(), "transceiver_update(0)");
    d.config->set_calibration({-100.0, 0.0});
    // 50 - 100 would be negative, and the frequency type is unsigned, so the result must stop at 0
    // and not wrap round to a huge value.
    EXPECT_EQ(d.store().apply_calibration(50), 0u);
    EXPECT_EQ(d.store().apply_calibration(0), 0u);
    EXPECT_EQ(d.store().remove_calibration(0), 0u);
    d.config->set_calibration({100.0, 0.0});
    // The same limit in the other direction: 60 - 100 gives 0, while 14,078,100 - 100 below gives
    // the full 14,078,000.
    EXPECT_EQ(d.store().remove_calibration(60), 0u);
    EXPECT_EQ(d.store().remove_calibration(14078100), 14078000u);
    // Switched off, the correction of 100 Hz stays stored but is no longer applied.
    d.config->enable_calibration(false);
    EXPECT_EQ(d.store().apply_calibration(14078000), 14078000u);
}

// A transmit frequency reaches the rig only with rig split. Without it the store must send
// nothing, not even an unchanged state.
TEST(RigSequencing, SplitCommandsAndDataModes)
{
    struct Case
    {
        char const *split;
        bool sends;
    };
    for (auto const &c : {Case{"split_mode_none", false}, Case{"split_mode_rig", true}}) {
        SCOPED_TRACE(c.split);
        FakeRigs rigs;
        SettingsDialog d;
        rig_station(d, {{"DataMode", QVariant::fromValue(Configuration::data_mode_data)},
                        {"SplitMode", QVariant::fromValue(QString{c.split} == "split_mode_rig"
                                                              ? TransceiverFactory::split_mode_rig
                                                              : TransceiverFactory::split_mode_none)}});
        ASSERT_TRUE(d.config->transceiver_online());
        // The counter steps with each command, so it shows at once that nothing was sent. A check
        // on the fake's record could run too early and miss a command still on its way.
        auto const number = d.store().transceiver_command_number_;
        d.config->transceiver_tx_frequency(7100000);
        d.config->sync_transceiver(true, true); // sends nothing either way
        EXPECT_EQ(d.store().transceiver_command_number_, number + (c.sends ? 1 : 0));
        // With false as the second argument the split is given up: the command carries a transmit
        // frequency of 0 and split off.
        d.config->sync_transceiver(true, false);
        EXPECT_EQ(d.store().transceiver_command_number_, number + (c.sends ? 2 : 0));
        d.config->transceiver_ptt(true);
        // With rig split the commands are the transmit frequency, the sync and the PTT; without it
        // only the PTT arrives.
        ASSERT_TRUE(qvtest::waitFor([&] { return rigs.sets().size() == (c.sends ? 3 : 1); }));
        auto const sent = rigs.sets();
        if (c.sends) {
            EXPECT_EQ(sent[0].first.tx_frequency, 7100000u);
            EXPECT_EQ(sent[0].first.split, State::on);
            EXPECT_EQ(sent[1].first.tx_frequency, 0u);
            EXPECT_EQ(sent[1].first.split, State::off);
        }
        EXPECT_TRUE(sent.last().first.ptt);
        EXPECT_EQ(sent.last().first.mode, Transceiver::DIG_U); // the data mode goes with PTT
    }
    // the rig "None" never gets a transmit frequency
    FakeRigs rigs;
    SettingsDialog d;
    write_configuration(d.dirs, {{"SplitMode", QVariant::fromValue(TransceiverFactory::split_mode_rig)}});
    d.start();
    // Rig split is stored for this station as well, so it is the rig "None" that holds the command
    // back.
    auto const number = d.store().transceiver_command_number_;
    d.config->transceiver_tx_frequency(7100000);
    EXPECT_EQ(d.store().transceiver_command_number_, number);
}

// The mode follows from the stored data mode and travels with the frequency. A value that cannot
// be read must behave like "none" and leave the rig's mode unknown, not force one on it.
TEST(RigSequencing, DataModeDecidesTheModeOfEveryFrequencyCommand)
{
    struct Case
    {
        QVariant stored;
        Transceiver::MODE expected;
    };
    for (auto const &c : {Case{QVariant::fromValue(Configuration::data_mode_USB), Transceiver::USB},
                          Case{QVariant::fromValue(Configuration::data_mode_data), Transceiver::DIG_U},
                          Case{QVariant::fromValue(Configuration::data_mode_none), Transceiver::UNK},
                          Case{QVariant{}, Transceiver::UNK}}) {
        FakeRigs rigs;
        SettingsDialog d;
        write_rig_station(
            d, {{"DataMode", c.stored.isValid() ? c.stored : QVariant::fromValue(Configuration::data_mode_USB)}});
        // A valid name is written first and then changed in the text of the file, as
        // QVariant::fromValue cannot produce a name outside the enumeration. This must happen
        // before start(), which reads the file.
        if (!c.stored.isValid()) {
            // a stored name the enumeration does not have
            auto text = d.dirs.read_ini();
            d.dirs.write_ini(text.replace("ta_mode_USB", "ta_mode_ZZZ") + "\n");
        }
        d.start();
        ASSERT_TRUE(d.config->transceiver_online());
        d.config->transceiver_frequency(7074000);
        ASSERT_TRUE(qvtest::waitFor([&] { return rigs.sets().size() == 1; }));
        EXPECT_EQ(rigs.sets().first().first.mode, c.expected) << c.stored.toString().toStdString();
        // A mode asked for outright goes out as it is, whatever the data mode says.
        d.config->transceiver_mode(Transceiver::FM);
        ASSERT_TRUE(qvtest::waitFor([&] { return rigs.sets().size() == 2; }));
        EXPECT_EQ(rigs.sets().last().first.mode, Transceiver::FM);
    }
}

// A connection is built only if none is open, if the parameters differ or if the caller forces it.
// The build count shows which of these happened.
TEST(RigConnection, OpenBuildsOnceUnlessForced)
{
    FakeRigs rigs;
    SettingsDialog d;
    rig_station(d);
    EXPECT_TRUE(d.store().open_rig(false));
    EXPECT_TRUE(d.store().open_rig(false));
    EXPECT_EQ(rigs.builds(), 1);
    EXPECT_TRUE(d.config->transceiver_online()); // with unchanged parameters: nothing happens
    EXPECT_EQ(rigs.builds(), 1);
    EXPECT_TRUE(d.store().open_rig(true));
    // Forcing replaces the connection even though the parameters are the same, and the rig that
    // was open is stopped.
    EXPECT_EQ(rigs.builds(), 2);
    ASSERT_TRUE(qvtest::waitFor([&] { return rigs.stops() == 1; }));      // the first one was closed
    // The form differs from the committed calibration now, yet no rig parameter has changed, so
    // the connection must stay as it is.
    d.w<QDoubleSpinBox>("calibration_intercept_spin_box")->setValue(5.0); // an edit only
    EXPECT_TRUE(d.config->is_transceiver_online());
    EXPECT_TRUE(d.config->transceiver_online());
    EXPECT_EQ(rigs.builds(), 2);
    d.config->transceiver_offline();
    EXPECT_FALSE(d.config->is_transceiver_online());
    ASSERT_TRUE(qvtest::waitFor([&] { return rigs.stops() == 2; }));
}

// A calibration edit never takes a connected rig offline. OK keeps the rig object and sends the
// dial it was on again with the new correction (and so with every later command); Cancel leaves
// the rig and the calibration as they were and sends nothing.
TEST(RigConnection, CalibrationEditTakesEffectOnOkWithTheRigKeptOnline)
{
    // Both ways of closing start from a fresh station, so the second pass does not inherit the
    // calibration accepted in the first.
    for (bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "OK" : "Cancel");
        FakeRigs rigs;
        SettingsDialog d;
        rig_station(d, {{"CalibrationIntercept", 100.0}, {"CalibrationSlopePPM", 1.0}});
        // an OK first commits the rig parameters as the form gathers them (the rig reopens once)
        d.run([&] { fake_input_device(d); });
        ASSERT_TRUE(d.config->is_transceiver_online());
        // Nothing before the OK asked for a rig, so the one build is that of the OK.
        ASSERT_EQ(rigs.builds(), 1);
        // the rig opens reporting 14,078,114 Hz: the dial 14,078,000 Hz with this correction
        ASSERT_TRUE(qvtest::waitFor([&] { return updates(*d.log) == QStringList{"transceiver_update(14078000)"}; }));
        // Taken after the opening report has arrived, so a change of the number can only come from
        // the dialog that follows.
        auto const number = d.store().transceiver_command_number_;
        d.run(
            [&] {
                fake_input_device(d);
                d.w<QDoubleSpinBox>("calibration_intercept_spin_box")->setValue(250.0);
                d.w<QDoubleSpinBox>("calibration_slope_ppm_spin_box")->setValue(2.0);
                // Editing alone must not drop the connection, so this is checked while the dialog
                // is still open.
                EXPECT_TRUE(d.config->is_transceiver_online());
            },
            accept);
        EXPECT_TRUE(d.config->is_transceiver_online());
        EXPECT_TRUE(d.config->transceiver_online()); // what the window asks after the dialog
        EXPECT_EQ(rigs.builds(), 1);
        if (accept) {
            // Exactly one command: the dial sent again with the new correction.
            EXPECT_EQ(d.store().transceiver_command_number_, number + 1);
            ASSERT_TRUE(qvtest::waitFor([&] { return rigs.sets().size() == 1; }));
            EXPECT_EQ(rigs.sets().first().first.rx_frequency, 14078278u); // llround(14,078,000 x 1.000002 + 250)
            // 7,074,000 x 1.000002 + 250 is 7,074,264.15. After Cancel the old correction still
            // gives 7,074,107.
            EXPECT_EQ(d.store().apply_calibration(7074000), 7074264u);
        } else {
            EXPECT_EQ(d.store().transceiver_command_number_, number);
            EXPECT_EQ(d.store().apply_calibration(7074000), 7074107u);
        }
    }
}

// The same failure goes two ways: as a signal while the dialog is hidden, and as a message box
// while it is open, in which case the signal must not come too.
TEST(RigConnection, FailuresAreSignalledWhileHiddenAndShownWhileTheDialogIsOpen)
{
    FakeRigs rigs;
    SettingsDialog d;
    rig_station(d);
    ASSERT_TRUE(d.config->transceiver_online());
    rigs.rig()->fail("rig broke");
    ASSERT_TRUE(qvtest::waitFor([&] { return d.log->entries.contains("transceiver_failure(rig broke)"); }));
    EXPECT_FALSE(d.config->is_transceiver_online());
    // No box has been shown, so the hidden store reported the failure by signal alone.
    EXPECT_EQ(d.guard.count(), 0);

    // the rig cannot be built: the failure, then "Rig control error"
    rigs.throw_next("no such rig here");
    EXPECT_FALSE(d.config->transceiver_online());
    EXPECT_TRUE(d.log->entries.contains("transceiver_failure(no such rig here)"));
    // The signal is in the log as soon as the call returns, whereas the box appears later and has
    // to be waited for.
    ASSERT_TRUE(qvtest::waitFor([&] { return d.guard.count() == 1; }));
    EXPECT_EQ(d.guard.last().text, "Rig control error");
    EXPECT_EQ(d.guard.last().informativeText, "Failed to open connection to rig");
    // the same form rebuilds: the rig is not online
    EXPECT_TRUE(d.config->transceiver_online());

    d.log->entries.clear();
    d.run(
        [&] {
            rigs.rig()->fail("lost it");
            // The count was 1 from the box above. The dialog itself and the failure box bring it
            // to 3, which is why the failure is looked up at index 2.
            ASSERT_TRUE(qvtest::waitFor([&] { return d.guard.count() == 3; }));
        },
        false);
    EXPECT_EQ(d.guard.seen().at(2).text, "Rig failure");
    EXPECT_EQ(d.guard.seen().at(2).informativeText, "lost it");
    EXPECT_FALSE(d.log->entries.contains("transceiver_failure(lost it)"));
}

// The colour of the button follows the connection, and Cancel has to undo what Test CAT opened.
// What it leaves behind depends on whether a rig was online before the dialog.
TEST(RigTestButtons, TestCatColoursAndCancelPutsTheRigBack)
{
    for (bool online_before : {true, false}) {
        SCOPED_TRACE(online_before);
        FakeRigs rigs;
        SettingsDialog d;
        rig_station(d);
        if (online_before) {
            ASSERT_TRUE(d.config->transceiver_online());
        }
        auto const builds = rigs.builds();
        d.run(
            [&] {
                fake_input_device(d);
                d.w<QTabWidget>("configuration_tabs")->setCurrentIndex(1);
                // Differs from the committed port, so the rig opened by the button is not the one
                // that Cancel must leave in place.
                d.w<QComboBox>("CAT_port_combo_box")->setEditText("127.0.0.1:2");
                d.w<QPushButton>("test_CAT_push_button")->click();
                EXPECT_EQ(rigs.builds(), builds + 1);
                auto *button = d.w<QPushButton>("test_CAT_push_button");
                // Green waits for the rig's first report, which comes from another thread. An
                // ASSERT failing in here leaves only the lambda, and the dialog still closes.
                ASSERT_TRUE(qvtest::waitFor([&] { return button->styleSheet().contains("green"); }));
                if (online_before)
                    qvtest::saveScreenshot(&d.store(), "settings_radio_test_cat_green");
                d.store().close_rig();
                EXPECT_TRUE(button->styleSheet().contains("red"));
                if (online_before)
                    qvtest::saveScreenshot(button, "settings_test_cat_red");
                // Opened again so that Cancel finds the tried rig connected and has something to
                // replace.
                d.store().open_rig(true);
            },
            false);
        if (online_before) {
            // One build for Test CAT, one for the forced opening above and one for the committed
            // rig that Cancel brings back.
            EXPECT_EQ(rigs.builds(), builds + 3); // reopened with the committed parameters
            EXPECT_TRUE(d.config->is_transceiver_online());
            EXPECT_EQ(d.store().saved_rig_params_.network_port, "127.0.0.1:1");
        } else {
            // Only the two builds made inside the dialog: no rig was open before, so Cancel closes
            // and opens nothing.
            EXPECT_EQ(rigs.builds(), builds + 2);
            EXPECT_FALSE(d.config->is_transceiver_online());
        }
    }
}

// Cancel after a rig was opened in the dialog tells whether the committed rig is being opened
// again or none is open, unless the rig open is the committed one already (its reports hold).
TEST(RigTestButtons, CancelTellsOfTheRigPutBackInPlaceOfTheOneTried)
{
    struct Case
    {
        char const *name;
        bool online_before;
        char const *tried_port; // the committed one is 127.0.0.1:1
        // The argument is 1 when the committed rig is being opened again and 0 when no rig is left
        // open. An empty list means that the open rig already was the committed one.
        QStringList told;
    };
    Case const cases[] = {
        {"open before, another tried", true, "127.0.0.1:2", {"transceiver_restored(1)"}},
        {"open before, the same tried", true, "127.0.0.1:1", {}},
        {"closed before, another tried", false, "127.0.0.1:2", {"transceiver_restored(0)"}},
        {"closed before, the same tried", false, "127.0.0.1:1", {"transceiver_restored(0)"}},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(c.name);
        FakeRigs rigs;
        SettingsDialog d;
        rig_station(d);
        if (c.online_before) {
            ASSERT_TRUE(d.config->transceiver_online());
        }
        // Read from the whole log, so an entry added by the second round would show as an extra
        // one.
        auto told = [&] { return d.log->entries.filter("transceiver_restored"); };
        for (int time = 0; time < 2; ++time) { // a second Cancel right after changes nothing
            d.run(
                [&] {
                    // Only the first round tries a rig; the second opens the dialog and cancels it
                    // without touching the connection.
                    fake_input_device(d);
                    if (time == 0) {
                        d.w<QComboBox>("CAT_port_combo_box")->setEditText(c.tried_port);
                        d.w<QPushButton>("test_CAT_push_button")->click();
                    }
                },
                false);
            EXPECT_EQ(told(), c.told) << time;
            EXPECT_EQ(d.config->is_transceiver_online(), c.online_before);
        }
    }
}

// Test PTT has to key with what the form shows, though it is not committed yet, and Cancel has to
// return to the committed data mode for later commands.
TEST(RigTestButtons, TestPttUsesTheFormsDataModeAndCancelRestoresIt)
{
    FakeRigs rigs;
    SettingsDialog d;
    rig_station(d);
    ASSERT_TRUE(d.config->transceiver_online());
    d.run(
        [&] {
            fake_input_device(d);
            d.w<QRadioButton>("mode_data_radio_button")->setChecked(true);
            // The handler is called directly, so the button is not toggled by a click and its
            // state shows only what the store does with it.
            d.store().on_test_PTT_push_button_clicked(true);
            // The fake sends no report for this command, so the button has to stay unchecked.
            EXPECT_FALSE(d.w<QPushButton>("test_PTT_push_button")->isChecked()); // the rig's report sets it
        },
        false);
    // keyed with the form's data mode, released as the dialog closed
    ASSERT_TRUE(qvtest::waitFor([&] { return rigs.sets().size() == 2; }));
    EXPECT_TRUE(rigs.sets().first().first.ptt);
    EXPECT_EQ(rigs.sets().first().first.mode, Transceiver::DIG_U);
    EXPECT_FALSE(rigs.sets().last().first.ptt);
    d.config->transceiver_frequency(7074000);
    ASSERT_TRUE(qvtest::waitFor([&] { return rigs.sets().size() == 3; }));
    // The station stores no data mode, so the commands go back to an unknown mode. The frequency
    // command repeats the whole state and must not key the rig again.
    EXPECT_EQ(rigs.sets().last().first.mode, Transceiver::UNK); // the cancelled data mode is gone
    EXPECT_FALSE(rigs.sets().last().first.ptt);
}

// A PTT script in a folder whose path holds a blank; it appends its arguments to a file there.
struct PttScript
{
    // The blank in the folder name splits the command unless its quotes are honoured, so a wrong
    // split shows as a program that cannot be started.
    explicit PttScript(QString const &root) : folder{root + "/ptt keyer"}
    {
        QDir{}.mkpath(folder);
        QFile file{folder + "/key.sh"};
        file.open(QIODevice::WriteOnly);
        // Each run appends one line with its arguments joined by blanks, next to the script
        // itself, so the order of the lines is the order of the runs.
        file.write("#!/bin/sh\necho \"$*\" >> \"$(dirname \"$0\")/args.txt\"\n");
        // The script must be complete on disk and closed before it is run; Linux refuses to start
        // a file that is still open for writing.
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString path() const { return folder + "/key.sh"; }
    QStringList lines() const
    {
        QFile file{folder + "/args.txt"};
        // Before the first run the file does not exist, which counts as no lines and not as an
        // error.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    QString folder;
};

// The first command has no marker, so the word is appended after the program; the second has %1,
// and the word goes there while the rest of the arguments stays in place.
TEST(PttCommand, WordReplacesTheMarkerOrIsAppended)
{
    struct Case
    {
        QString command;
        QStringList expected;
    };
    // This dialog is not started; it only lends its directory to the script.
    SettingsDialog probe;
    PttScript script{probe.dirs.root()};
    Case const cases[] = {
        {"\"" + script.path() + "\"", {"on", "off"}},
        {"  \"" + script.path() + "\" --ptt=%1 now ", {"--ptt=on now", "--ptt=off now"}},
    };
    // Both cases write to the same file. The first leaves two lines, so the second waits for three
    // and then four and compares from index 2 on.
    int seen = 0;
    for (auto const &c : cases) {
        SettingsDialog d;
        write_configuration(d.dirs, {{"PTTCommand", c.command}});
        d.start();
        d.config->transceiver_ptt(true);
        // The line of the first run is awaited before the release is sent; two scripts running at
        // once could write their lines in either order.
        ASSERT_TRUE(qvtest::waitFor([&] { return script.lines().size() == seen + 1; }, 30000));
        d.config->transceiver_ptt(false);
        ASSERT_TRUE(qvtest::waitFor([&] { return script.lines().size() == seen + 2; }, 30000));
        EXPECT_EQ(script.lines().mid(seen), c.expected);
        seen += 2;
        // A command that starts well gives no signal, so an entry in the log would be a failure.
        EXPECT_TRUE(d.log->entries.isEmpty());
    }
    // a program that does not start is a rig failure, not silence
    SettingsDialog d;
    write_configuration(d.dirs, {{"PTTCommand", "/nonexistent/keyer %1"}});
    d.start();
    d.config->transceiver_ptt(true);
    // The message names the program without its argument and is in the log by the time the call
    // returns.
    EXPECT_EQ(d.log->entries, QStringList{"transceiver_failure(Failed to run the PTT command /nonexistent/keyer)"});
}

// Hamlib's daemon on a free loopback port, reached as the rig "Hamlib NET rigctl".
class DaemonRig : public ::testing::Test
{
protected:
    // The Hamlib settings file must be in place before start() opens the rig, so it is written
    // here and closed when the function ends.
    void SetUp() override
    {
        // Without the daemon installed the tests of this fixture are skipped and do not fail.
        if (qvtest::RigDaemon::program().isEmpty())
            GTEST_SKIP() << "rigctld not installed";
        daemon = std::make_unique<qvtest::RigDaemon>(1, QStringList{"--set-conf=ptt_type=RIG"});
        ASSERT_TRUE(daemon->listening()) << daemon->log().toStdString();
        // reads are never served from Hamlib's cache, so a poll sees what the daemon holds
        auto const app_config = QDir{d.dirs.config_dir()}.absoluteFilePath("qv-config-test");
        QDir{}.mkpath(app_config);
        QFile json{app_config + "/hamlib_settings.json"};
        json.open(QIODevice::WriteOnly);
        json.write(R"({"config": {"cache_timeout": 0}})");
    }
    // Writes the daemon's current port, so a test that replaces the daemon has to call this again
    // before it uses the store.
    void start(QMap<QString, QVariant> extra = {})
    {
        auto keys = usable_station;
        keys["Rig"] = "Hamlib NET rigctl";
        keys["CATNetworkPort"] = QString{"127.0.0.1:%1"}.arg(daemon->port());
        keys["Polling"] = 1;
        // Keying goes through the CAT connection, so the daemon's own PTT state shows whether the
        // rig is keyed.
        keys["PTTMethod"] = QVariant::fromValue(TransceiverFactory::PTT_method_CAT);
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            keys[it.key()] = it.value();
        write_configuration(d.dirs, keys);
        d.start();
    }
    // An open connection alone does not mean that the rig's state is known. Waiting for the first
    // report gives the tests a settled start and an opening entry they can clear or count from.
    bool online_and_reporting()
    {
        return d.config->transceiver_online() && qvtest::waitFor([&] { return !updates(*d.log).isEmpty(); }, 30000);
    }

    SettingsDialog d;
    std::unique_ptr<qvtest::RigDaemon> daemon;
};

TEST_F(DaemonRig, FrequencyWithCalibrationReadBackFromTheDaemon)
{
    start({{"CalibrationIntercept", 100.0}, {"CalibrationSlopePPM", 1.0}});
    ASSERT_TRUE(online_and_reporting()) << d.log->entries.join("; ").toStdString();
    // A second connection that goes past the store and asks the daemon directly for what it holds.
    qvtest::DaemonClient client{daemon->port()};
    ASSERT_TRUE(client.connected);
    // Cleared so that the update awaited below can only come after this point.
    d.log->entries.clear();
    d.config->transceiver_frequency(14078000);
    ASSERT_TRUE(qvtest::waitFor([&] { return updates(*d.log).contains("transceiver_update(14078000)"); }, 30000))
        << d.log->entries.join("; ").toStdString();
    // The daemon holds the corrected frequency, 14,078,000 x 1.000001 + 100 rounded, while the
    // store signals the dial frequency without the correction.
    EXPECT_EQ(client.one("f"), "14078114");
}

// Keyed through the rig and an outside keyer at once, both are released when the store goes,
// with the rig taken offline first (as the window's close does) or not.
TEST_F(DaemonRig, KeyedRigIsUnkeyedWhenTheStoreGoes)
{
    for (bool offline_first : {false, true}) {
        SCOPED_TRACE(offline_first);
        // The second round gets a new daemon, so it starts unkeyed. The store is stopped before
        // the daemon is replaced, and start() below then writes the new port.
        if (offline_first) {
            d.stop();
            daemon = std::make_unique<qvtest::RigDaemon>(1, QStringList{"--set-conf=ptt_type=RIG"});
            ASSERT_TRUE(daemon->listening());
        }
        // A new folder for each round, so the keyer's lines start empty and "on", "off" is the
        // whole record.
        QTemporaryDir keyer_root;
        PttScript const keyer{keyer_root.path()};
        start({{"PTTCommand", "\"" + keyer.path() + "\""}});
        ASSERT_TRUE(online_and_reporting()) << d.log->entries.join("; ").toStdString();
        qvtest::DaemonClient client{daemon->port()};
        ASSERT_TRUE(client.connected);
        d.config->transceiver_ptt(true);
        // Both have to be seen keyed first; otherwise a release would be shown by a rig that was
        // not keyed at all.
        ASSERT_TRUE(qvtest::waitFor([&] { return client.one("t") == "1"; }, 30000));
        ASSERT_TRUE(qvtest::waitFor([&] { return keyer.lines() == QStringList{"on"}; }, 30000));
        if (offline_first)
            d.config->transceiver_offline();
        d.stop(); // the store goes at once after the command: the rig must still be unkeyed
        // Read once, without waiting: the rig must be released by the time stop() returns. The
        // keyer is a process of its own and may finish later, so its line is waited for.
        EXPECT_EQ(client.one("t"), "0");
        EXPECT_TRUE(qvtest::waitFor([&] { return keyer.lines().size() > 1; }, 30000));
        EXPECT_EQ(keyer.lines(), (QStringList{"on", "off"}));
    }
}

// "Test PTT" keys the rig; however the dialog then closes, the rig is released, and a later
// command, which carries the whole rig state, does not key it again.
TEST_F(DaemonRig, TestPttIsReleasedHoweverTheDialogCloses)
{
    auto button = [](Configuration::impl &dialog, QDialogButtonBox::StandardButton which) {
        return dialog.findChild<QDialogButtonBox *>("configuration_dialog_button_box")->button(which);
    };
    struct Way
    {
        char const *name;
        // Takes the dialog as an argument, so one loop can run all four ways of closing.
        std::function<void(Configuration::impl &)> close;
    };
    Way const ways[] = {
        {"OK", [&](Configuration::impl &dialog) { button(dialog, QDialogButtonBox::Ok)->click(); }},
        {"Cancel", [&](Configuration::impl &dialog) { button(dialog, QDialogButtonBox::Cancel)->click(); }},
        {"Escape", [](Configuration::impl &dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); }},
        {"window close", [](Configuration::impl &dialog) { dialog.close(); }},
    };
    start();
    ASSERT_TRUE(online_and_reporting()) << d.log->entries.join("; ").toStdString();
    // an OK first commits the rig parameters as the form gathers them, so no later OK reopens the
    // rig (reopening unkeys it on the way)
    d.run([&] { fake_input_device(d); });
    ASSERT_TRUE(d.config->is_transceiver_online());
    qvtest::DaemonClient client{daemon->port()};
    ASSERT_TRUE(client.connected);
    Radio::Frequency dial = 14078000;
    for (auto const &way : ways) {
        SCOPED_TRACE(way.name);
        bool keyed = false;
        // Set before exec(), which returns only once the dialog is closed; the handler runs while
        // exec() is waiting.
        d.guard.answerWith([&](QWidget *) {
            fake_input_device(d);
            d.store().on_test_PTT_push_button_clicked(true); // as a press of the unchecked button
            // Kept in a variable and asserted after exec(). An ASSERT at this place would skip the
            // closing of the dialog below.
            keyed = qvtest::waitFor([&] { return client.one("t") == "1"; }, 30000);
            way.close(d.store());
        });
        d.config->exec();
        ASSERT_TRUE(keyed);
        EXPECT_FALSE(d.store().isVisible());
        EXPECT_TRUE(qvtest::waitFor([&] { return client.one("t") == "0"; }, 30000));
        EXPECT_FALSE(d.store().cached_rig_state_.ptt);
        // A new frequency in each round, first 14,079,000 Hz. An old value in the daemon could
        // otherwise pass for the answer, and the PTT check after it would come too early.
        dial += 1000;
        d.config->transceiver_frequency(dial);
        ASSERT_TRUE(qvtest::waitFor([&] { return client.one("f") == QString::number(dial); }, 30000));
        EXPECT_EQ(client.one("t"), "0");
    }
}

// The dialog opened again after a "Test PTT" that Cancel released shows the PTT button released,
// whether the rig stayed open (the release was a command) or Cancel closed the rig that Test CAT
// had opened (closing unkeys it); and the rig is not keyed.
TEST_F(DaemonRig, TestPttShowsReleasedWhenTheDialogOpensAgainAfterCancel)
{
    struct Case
    {
        char const *name;
        bool online_before;
    };
    for (auto const &c : {Case{"rig open before", true}, Case{"rig closed before, opened by Test CAT", false}}) {
        SCOPED_TRACE(c.name);
        // Both the store and the daemon are new for each case, so no PTT state is carried over.
        d.stop();
        daemon = std::make_unique<qvtest::RigDaemon>(1, QStringList{"--set-conf=ptt_type=RIG"});
        ASSERT_TRUE(daemon->listening()) << daemon->log().toStdString();
        start();
        if (c.online_before) {
            ASSERT_TRUE(online_and_reporting()) << d.log->entries.join("; ").toStdString();
        }
        qvtest::DaemonClient client{daemon->port()};
        ASSERT_TRUE(client.connected);
        // Fetched after start(), because the button belongs to the store created there.
        auto *ptt = d.w<QPushButton>("test_PTT_push_button");
        qsizetype reports = 0;
        d.run(
            [&] {
                fake_input_device(d);
                d.w<QTabWidget>("configuration_tabs")->setCurrentIndex(1);
                if (!c.online_before) {
                    auto *cat = d.w<QPushButton>("test_CAT_push_button");
                    cat->click();
                    ASSERT_TRUE(qvtest::waitFor([&] { return cat->styleSheet().contains("green"); }, 30000))
                        << daemon->log().toStdString();
                }
                d.store().on_test_PTT_push_button_clicked(true); // as a press of the unchecked button
                // The button is checked by the rig's report, so both the form and the daemon must
                // show the rig as keyed before Cancel has anything to release.
                ASSERT_TRUE(qvtest::waitFor([&] { return ptt->isChecked() && client.one("t") == "1"; }, 30000));
                if (!c.online_before)
                    qvtest::saveScreenshot(&d.store(), "settings_test_ptt_keyed" + qvtest::scaleSuffix());
                // Counted while keyed, so a larger number later means that a further report has
                // arrived.
                reports = updates(*d.log).size();
            },
            false);
        EXPECT_TRUE(qvtest::waitFor([&] { return client.one("t") == "0"; }, 30000));
        EXPECT_EQ(d.config->is_transceiver_online(), c.online_before);
        if (c.online_before) { // the report of the release has come
            EXPECT_TRUE(qvtest::waitFor([&] { return updates(*d.log).size() > reports; }, 30000));
        }
        // Starts as true, so the test also fails if the handler below does not run.
        bool checked_again = true;
        d.guard.answerWith([&](QWidget *) {
            d.w<QTabWidget>("configuration_tabs")->setCurrentIndex(1);
            checked_again = ptt->isChecked();
            if (!c.online_before)
                qvtest::saveScreenshot(&d.store(), "settings_test_ptt_after_cancel" + qvtest::scaleSuffix());
            // Ends the second exec(), after the state of the button has been taken.
            d.store().reject();
        });
        d.config->exec();
        EXPECT_FALSE(checked_again) << "the button shows the rig keyed";
        EXPECT_EQ(client.one("t"), "0");
    }
}

TEST_F(DaemonRig, LostDaemonIsARigFailure)
{
    start();
    ASSERT_TRUE(online_and_reporting()) << d.log->entries.join("; ").toStdString();
    // The store is told nothing; it has to find the loss by itself, from the connection it keeps
    // polling.
    daemon->stop();
    // Looks for the start of the entry only, since the reason text comes from the failing
    // connection. The wait is longer here because the loss must first be noticed.
    ASSERT_TRUE(qvtest::waitFor(
        [&] {
            return std::any_of(d.log->entries.cbegin(), d.log->entries.cend(),
                               [](QString const &e) { return e.startsWith("transceiver_failure("); });
        },
        60000))
        << d.log->entries.join("; ").toStdString();
    EXPECT_FALSE(d.config->is_transceiver_online());
}

// No rig is online before the dialog, so the connection watched here is the one that Test CAT
// opens, and none may remain after Cancel.
TEST_F(DaemonRig, TestCatGreenWhileTheDaemonAnswersRedOnceItIsGone)
{
    start();
    d.run(
        [&] {
            fake_input_device(d);
            auto *button = d.w<QPushButton>("test_CAT_push_button");
            button->click();
            ASSERT_TRUE(qvtest::waitFor([&] { return button->styleSheet().contains("green"); }, 30000))
                << d.guard.last().informativeText.toStdString() << daemon->log().toStdString();
            qvtest::DaemonClient client{daemon->port()};
            ASSERT_TRUE(client.connected);
            EXPECT_EQ(QString::number(d.store().cached_rig_state_.rx_frequency), client.one("f")); // its report

            // Counted before the daemon stops, so the box awaited below is a new one and not an
            // earlier one.
            auto const boxes = d.guard.count();
            daemon->stop();
            ASSERT_TRUE(
                qvtest::waitFor([&] { return button->styleSheet().contains("red") && d.guard.count() > boxes; }, 60000))
                << button->styleSheet().toStdString();
            EXPECT_EQ(d.guard.last().text, "Rig failure");
            // Without a connection there is nothing to key, so the button must go back to
            // disabled.
            EXPECT_FALSE(d.w<QPushButton>("test_PTT_push_button")->isEnabled());
        },
        false);
    EXPECT_FALSE(d.config->is_transceiver_online());
}

// Test CAT against the loopback stand-ins of the two network rig programs.
template <typename Fake>
void test_cat_against(char const *rig_name)
{
    Fake fake;
    fake.start();
    SettingsDialog d;
    auto keys = usable_station;
    keys["Rig"] = rig_name;
    keys["CATNetworkPort"] = fake.server_text();
    // CAT keying is chosen so that Test PTT becomes available once the connection is up.
    keys["PTTMethod"] = QVariant::fromValue(TransceiverFactory::PTT_method_CAT);
    write_configuration(d.dirs, keys);
    d.start();
    EXPECT_EQ(d.w<QComboBox>("CAT_port_combo_box")->currentText(), fake.server_text());
    EXPECT_EQ(d.w<QLabel>("CAT_port_label")->text(), "Network Server:");
    EXPECT_FALSE(d.w<QWidget>("CAT_serial_port_parameters_group_box")->isEnabled());
    d.run(
        [&] {
            fake_input_device(d);
            d.w<QPushButton>("test_CAT_push_button")->click();
            auto *button = d.w<QPushButton>("test_CAT_push_button");
            EXPECT_TRUE(qvtest::waitFor([&] { return button->styleSheet().contains("green"); }, 30000))
                << d.guard.last().informativeText.toStdString();
            EXPECT_TRUE(d.w<QPushButton>("test_PTT_push_button")->isEnabled()); // CAT keying on these rigs
        },
        false);
    EXPECT_GE(fake.connections(), 1);
    EXPECT_FALSE(d.config->is_transceiver_online()); // offline before the dialog: closed again
}

TEST(NetworkRigs, TestCatAgainstTheCommanderStandIn)
{
    test_cat_against<qvtest::FakeCommander>("DX Lab Suite Commander");
}

TEST(NetworkRigs, TestCatAgainstTheHamRadioDeluxeStandIn) { test_cat_against<qvtest::FakeHrd>("Ham Radio Deluxe"); }

} // namespace
