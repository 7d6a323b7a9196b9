#ifndef QV_RIG_DXLAB_SUITE_COMMANDER_TRANSCEIVER_H
#define QV_RIG_DXLAB_SUITE_COMMANDER_TRANSCEIVER_H

// A rig driven through the Commander rig-control program over its TCP command interface
// (default 127.0.0.1:52002). PTT is keyed through Commander, or through a PTT-only rig handed
// over by the factory for the other PTT methods.

#include "PollingTransceiver.h"
#include "PttOnlyRig.h"
#include "RigParams.h"

#include <QLocale>
#include <QMap>
#include <QString>

#include <atomic>
#include <memory>

class QTcpSocket;

class DXLabSuiteCommanderTransceiver : public PollingTransceiver
{
    Q_OBJECT

public:
    static void register_transceivers(QMap<QString, RigParams::Capabilities> *, int id);

    // ptt_rig is given exactly when cat_ptt is false; ownership passes to this object.
    explicit DXLabSuiteCommanderTransceiver(std::unique_ptr<TransceiverBase> ptt_rig, QString const &server_text,
                                            bool cat_ptt, int poll_interval, QObject *parent = nullptr);
    ~DXLabSuiteCommanderTransceiver() override;

    // Waits of the connection; the defaults are those of normal use, tests shorten them.
    struct Timing
    {
        int connect_ms{30000}; // for the connection
        int io_ms{30000};      // for each write to be flushed and each of the reply waits
        int settle_ms{2000};   // after connecting and after each tuning step of the resolution test
    };
    static void set_timing(Timing const &);
    static Timing timing();

    TransceiverBase const *ptt_rig_for_testing() const { return ptt_rig.get(); }

protected:
    int do_start() override;
    void do_stop() override;
    void do_frequency(Frequency, MODE, bool no_ignore) override;
    void do_tx_frequency(Frequency, MODE, bool no_ignore) override;
    void do_mode(MODE) override;
    void do_ptt(bool on) override;
    void poll() override;

    // The command protocol.
    bool write_to_port(QString const &);
    void simple_command(QString const &, bool quiet = false);
    QString command_with_reply(QString const &, bool quiet = false);
    QString frequency_to_string(Frequency) const;
    Frequency string_to_frequency(QString) const;
    MODE get_mode(bool quiet = false);

private:
    void connect_to_server();

    PttOnlyRig ptt_rig;
    bool cat_ptt;
    QString server_text;
    QTcpSocket *socket{nullptr};
    QLocale group_locale;
};

#endif
