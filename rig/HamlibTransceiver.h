#ifndef QV_RIG_HAMLIB_TRANSCEIVER_H
#define QV_RIG_HAMLIB_TRANSCEIVER_H

// Rig interface through the Hamlib rig-control library: the CAT interface of every Hamlib model,
// and a PTT-only keying object on Hamlib's dummy rig (DTR, RTS or no line at all).

#include "PollingTransceiver.h"
#include "RigParams.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QMap>
#include <QString>

#include <hamlib/rig.h>
#include <memory>
#include <utility>

Q_DECLARE_LOGGING_CATEGORY(hamlibtransceiver_zel)

class HamlibTransceiver final : public PollingTransceiver
{
    Q_OBJECT

public:
    // Adds one entry per Hamlib model to the rig list (model 1 as "None"); also installs the bridge
    // from Hamlib's messages to the log.
    static void register_transceivers(QMap<QString, RigParams::Capabilities> *);
    static void unregister_transceivers();

    // PTT-only object on the dummy rig; never polls.
    HamlibTransceiver(RigParams::PTTMethod, QString const &ptt_port, QObject *parent = nullptr);
    // CAT interface of the given Hamlib model.
    HamlibTransceiver(int model_number, RigParams::ParameterPack const &, QObject *parent = nullptr);
    ~HamlibTransceiver() override;

    // Sets one Hamlib configuration token; an item Hamlib does not know is skipped.
    void set_conf(char const *item, char const *value);
    // Reads one Hamlib configuration token into 128 bytes (zero bytes for an unknown item).
    QByteArray get_conf(char const *item);

    // Receive and transmit VFO for the present rig state.
    std::pair<vfo_t, vfo_t> get_vfos(bool for_split) const;

    MODE map_mode(rmode_t) const;
    rmode_t map_mode(MODE) const;

    // Frequency-resolution code from the read-back offsets of the start-up probe: the rig was set
    // 55 Hz above a multiple of 100 Hz and read back first_offset away; only for an offset of 5 it
    // was then set 51 Hz above and read back second_offset away.
    static int resolution_code(qint64 first_offset, qint64 second_offset);

    // Throws TransceiverBase::error "Hamlib error: %1 while %2" for any code but RIG_OK.
    void error_check(int ret_code, QString const &doing) const;

private:
    int do_start() override;
    void do_stop() override;
    void do_frequency(Frequency, MODE, bool no_ignore) override;
    void hamlib_bug_bandaid(TransceiverState const &) override;
    void do_tx_frequency(Frequency, MODE, bool no_ignore) override;
    void do_mode(MODE) override;
    void do_ptt(bool) override;
    void poll() override;

    void load_user_settings();
    // Names the rig's port (a serial or USB port, a host and port) and a PTT line of its own.
    void name_connection();
    vfo_t first_vfo() const;
    vfo_t second_vfo() const;
    Frequency read_frequency(vfo_t, QString const &doing);
    // Reads the current VFO's mode and sets it to wanted where it differs; true when it was set.
    bool set_current_mode(rmode_t wanted);
    // Runs a split call with Hamlib's transmit-VFO record set to tx_vfo, putting it back afterwards.
    template <typename F>
    int with_tx_vfo(vfo_t tx_vfo, F &&call);

    struct RIGDeleter
    {
        static void cleanup(RIG *);
        void operator()(RIG *rig) const { cleanup(rig); }
    };

    std::unique_ptr<RIG, RIGDeleter> rig_;
    bool rear_data_ptt_;
    bool ab_vfo_only_{false};
    bool dummy_rig_;
    mutable bool vfos_swapped_{false};
    bool can_read_frequency_{true};
    bool can_read_mode_{true};
    bool can_read_split_{true};
    bool force_split_on_{false};
    bool vfo_query_ok_{true};
    bool vfo_select_ok_{true};

    // The dummy rig's frequency and mode, kept from one stop to the next start.
    static double dummy_frequency_;
    static rmode_t dummy_mode_;
};

#endif
