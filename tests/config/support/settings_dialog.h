// The settings store with its dialog, as a test drives it: real INI files in per-test folders,
// the store built the way the program builds it, widgets found by their object names, the
// facade's signals recorded in the order they come, and the modal dialog run through the modal
// helper.
#pragma once
#include "Configuration.h"
#include "ConfigurationImpl.h"
#include "MultiSettings.h"
#include "modal_helper.h"
#include "qt_print.h"
#include "qt_wait.h"
#include "station_dirs.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDialog>
#include <QSettings>

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace qvtest {

// Every signal of the facade, as "name(arguments)" in emission order.
class SignalLog
{
public:
    // The handlers hold a pointer to this log, so it has to stay at one address while signals
    // arrive. Copying it would give a snapshot that records nothing further.
    explicit SignalLog(Configuration *c)
    {
        // Each handler below takes its own copy of this lambda, so none of them depends on the
        // constructor's locals after it returns.
        auto add = [this](QString const &entry) { entries << entry; };
        QObject::connect(c, &Configuration::test_notify, [add](QString const &k) { add("test_notify(" + k + ")"); });
        // Builds one handler per font signal. Only the family is written, so two fonts that differ
        // in size or weight give equal entries. The name is kept as a bare pointer, which works
        // because the callers pass string literals.
        auto font = [add](char const *name) {
            return [add, name](QFont const &f) { add(QString{"%1(%2)"}.arg(QLatin1String(name), f.family())); };
        };
        QObject::connect(c, &Configuration::gui_text_font_changed, font("gui_text_font_changed"));
        QObject::connect(c, &Configuration::tx_text_font_changed, font("tx_text_font_changed"));
        QObject::connect(c, &Configuration::rx_text_font_changed, font("rx_text_font_changed"));
        QObject::connect(c, &Configuration::compose_text_font_changed, font("compose_text_font_changed"));
        QObject::connect(c, &Configuration::table_font_changed, font("table_font_changed"));
        QObject::connect(c, &Configuration::colors_changed, [add] { add("colors_changed()"); });
        QObject::connect(c, &Configuration::udp_server_name_changed,
                         [add](QString const &s) { add("udp_server_name_changed(" + s + ")"); });
        QObject::connect(c, &Configuration::udp_server_port_changed,
                         [add](quint16 p) { add(QString{"udp_server_port_changed(%1)"}.arg(p)); });
        QObject::connect(c, &Configuration::tcp_server_changed,
                         [add](QString const &s) { add("tcp_server_changed(" + s + ")"); });
        QObject::connect(c, &Configuration::tcp_server_port_changed,
                         [add](quint16 p) { add(QString{"tcp_server_port_changed(%1)"}.arg(p)); });
        QObject::connect(c, &Configuration::tcp_max_connections_changed,
                         [add](int n) { add(QString{"tcp_max_connections_changed(%1)"}.arg(n)); });
        // A bool is written as a number: switching on gives "spot_to_aprs_relay_changed(1)",
        // switching off gives "spot_to_aprs_relay_changed(0)".
        QObject::connect(c, &Configuration::spot_to_aprs_relay_changed,
                         [add](bool on) { add(QString{"spot_to_aprs_relay_changed(%1)"}.arg(on)); });
        QObject::connect(c, &Configuration::kivor_protocol_enabled_changed,
                         [add](bool on) { add(QString{"kivor_protocol_enabled_changed(%1)"}.arg(on)); });
        QObject::connect(c, &Configuration::kivor_server_changed,
                         [add](QString const &s) { add("kivor_server_changed(" + s + ")"); });
        QObject::connect(c, &Configuration::kivor_server_port_changed,
                         [add](quint16 p) { add(QString{"kivor_server_port_changed(%1)"}.arg(p)); });
        QObject::connect(c, &Configuration::kivor_TTL_changed,
                         [add](int n) { add(QString{"kivor_TTL_changed(%1)"}.arg(n)); });
        // The list is flattened with commas, so "eth0" and "lo" give
        // "kivor_interfaces_changed(eth0,lo)" and an empty list gives
        // "kivor_interfaces_changed()".
        QObject::connect(c, &Configuration::kivor_interfaces_changed,
                         [add](QStringList const &l) { add("kivor_interfaces_changed(" + l.join(",") + ")"); });
        // Records only that the signal came; the stations themselves have to be checked through
        // the store.
        QObject::connect(c, &Configuration::band_schedule_changed,
                         [add](StationList &) { add("band_schedule_changed()"); });
        QObject::connect(c, &Configuration::auto_switch_bands_changed,
                         [add](bool on) { add(QString{"auto_switch_bands_changed(%1)"}.arg(on)); });
        QObject::connect(c, &Configuration::manual_band_hop_requested, [add](StationList::Station const &s) {
            add(QString{"manual_band_hop_requested(%1)"}.arg(s.frequency_));
        });
        // Only the receive frequency is kept, so updates that differ in other parts of the state
        // look the same in the log.
        QObject::connect(c, &Configuration::transceiver_update, [add](Transceiver::TransceiverState const &s) {
            add(QString{"transceiver_update(%1)"}.arg(s.rx_frequency));
        });
        QObject::connect(c, &Configuration::transceiver_failure,
                         [add](QString const &r) { add("transceiver_failure(" + r + ")"); });
        QObject::connect(c, &Configuration::transceiver_restored,
                         [add](bool opening) { add(QString{"transceiver_restored(%1)"}.arg(opening)); });
        // without_enumerating() compares against this exact text, so the two must change together.
        QObject::connect(c, &Configuration::enumerating_audio_devices, [add] { add("enumerating_audio_devices()"); });
    }

    // The entries without the device-search announcements.
    QStringList without_enumerating() const
    {
        QStringList result;
        for (auto const &e : entries)
            if (e != "enumerating_audio_devices()")
                result << e;
        return result;
    }

    // Grows until the log is replaced. A test may clear it between steps to look at one step's
    // signals alone.
    QStringList entries;
};

// Call start() first: the store, widget, settings and run() accessors all dereference objects that
// it creates. To reopen the store on the same folders, call stop() and then start() again.
class SettingsDialog
{
public:
    explicit SettingsDialog(QString app = QStringLiteral("qv-config-test")) : dirs{std::move(app)} {}

    // The configuration takes its settings pointer from multi, so multi comes first. The log
    // connects last and therefore misses anything emitted while the configuration is being
    // constructed. Without a stop() in between, a second call would destroy the old settings while
    // the old configuration still pointed to them.
    void start()
    {
        multi = std::make_unique<MultiSettings>();
        config = std::make_unique<Configuration>(dirs.temp_dir(), multi->settings(), &parent);
        log = std::make_unique<SignalLog>(config.get());
    }
    // The configuration goes before multi, whose settings it was given. Resetting an empty pointer
    // does nothing, so a repeated call is harmless.
    void stop()
    {
        log.reset();
        config.reset();
        multi.reset();
    }

    // Searches by type in the object tree under parent, which works only while a configuration
    // exists.
    Configuration::impl &store() const { return *parent.findChild<Configuration::impl *>(); }

    // Both name and type must match: an existing widget of another class also counts as missing.
    // The failure is non-fatal and null is returned, so the caller carries on with a null pointer.
    template <typename W = QWidget>
    W *w(char const *name) const
    {
        auto *widget = store().findChild<W *>(QLatin1String(name));
        if (!widget)
            ADD_FAILURE() << "no widget " << name;
        return widget;
    }
    // A button group is a QObject but no QWidget, so the default form of w() cannot find it.
    QButtonGroup *group(char const *name) const
    {
        auto *g = store().findChild<QButtonGroup *>(QLatin1String(name));
        if (!g)
            ADD_FAILURE() << "no button group " << name;
        return g;
    }

    // Runs the dialog modally: act changes the form while it is shown, then the dialog is
    // accepted (or rejected). Boxes the dialog shows on the way are answered by `boxes` (OK
    // when nothing is scripted). Returns exec's result.
    int run(std::function<void()> const &act, bool accept = true)
    {
        int result{-1};
        // Set before exec(), which blocks until the dialog closes; act therefore runs inside the
        // modal loop, with the form already open.
        guard.answerWith([&, act](QWidget *) {
            act();
            if (accept)
                store().accept();
            else
                store().reject();
        });
        result = config->exec();
        return result;
    }

    // Asks multi for the settings the same way start() does for the configuration.
    QSettings &settings() { return *multi->settings(); }

    // Members are destroyed in reverse order, so the folders and the parent widget outlast the
    // configuration that was given them, even when stop() was not called.
    StationDirs dirs;
    QWidget parent;
    std::unique_ptr<MultiSettings> multi;
    std::unique_ptr<Configuration> config;
    std::unique_ptr<SignalLog> log;
    ModalGuard guard;
};

} // namespace qvtest
