#ifndef QV_RIG_HRD_TRANSCEIVER_H
#define QV_RIG_HRD_TRANSCEIVER_H

// A rig driven through the HRD rig-control server over TCP (default 127.0.0.1:7809). The server
// shows the rig as a front panel of named buttons, dropdowns and sliders; start-up reads them,
// writes them to "HRD Interface Information.txt" in the data directory and finds the controls
// needed for VFOs, split, receivers, mode, data mode and PTT by name patterns.

#include "PollingTransceiver.h"
#include "PttOnlyRig.h"
#include "RigParams.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class QByteArray;
class QHostAddress;
class QTcpSocket;

class HRDTransceiver : public PollingTransceiver
{
    Q_OBJECT

public:
    static void register_transceivers(QMap<QString, RigParams::Capabilities> *, int id);

    // ptt_rig is given exactly when cat_ptt is false; ownership passes to this object.
    explicit HRDTransceiver(std::unique_ptr<TransceiverBase> ptt_rig, QString const &server, bool cat_ptt,
                            RigParams::TXAudioSource, int poll_interval, QObject *parent = nullptr);
    ~HRDTransceiver() override;

    // Waits of the connection; the defaults are those of normal use, tests shorten them.
    struct Timing
    {
        int connect_ms{30000}; // for each connection
        int io_ms{30000};      // for each write to be flushed and each of the reply waits
    };
    static void set_timing(Timing const &);
    static Timing timing();

    // The name of the file describing the connected server, rewritten at every start.
    static QString interface_file_path();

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
    QString send_command(QString const &, bool quiet = false, bool prepend_context = true, bool nested = false);
    void send_simple_command(QString const &, bool quiet = false);
    QByteArray read_reply(QString const &command);
    bool write_to_port(char const *, qint64 length);

    // Controls.
    using ModeMap = QList<QPair<MODE, QList<int>>>;
    int find_button(QRegularExpression const &) const;
    int find_dropdown(QRegularExpression const &) const;
    QList<int> find_dropdown_selection(int dropdown, QRegularExpression const &) const;
    void map_modes(int dropdown, ModeMap *);
    int lookup_mode(MODE, ModeMap const &) const;
    MODE lookup_mode(int item, ModeMap const &) const;
    MODE get_data_mode(MODE, bool quiet = false);
    int get_dropdown(int dropdown, bool quiet = false);
    void set_dropdown(int dropdown, int item);
    bool is_button_checked(int button, bool quiet = false);
    void set_button(int button, bool on = true);
    void set_data_mode(MODE);

private:
    enum class Protocol { none, text, binary };

    void connect_to_server(QHostAddress const &, quint16 port);
    void discover(class QTextStream &);
    Frequency read_frequency(bool quiet = false);
    QPair<Frequency, Frequency> read_frequencies(bool quiet = false);
    MODE read_mode(bool quiet = false);
    void set_main_mode(MODE);
    void set_sub_mode(MODE);
    bool receiving_on_b(bool buttons_quiet);
    void select_receive_side();
    void poll_dump();

    PttOnlyRig ptt_rig;
    bool cat_ptt;
    RigParams::TXAudioSource audio_source;
    QString server_text;
    QTcpSocket *socket{nullptr};
    Protocol protocol{Protocol::none};
    quint32 current_radio{0};
    QList<QPair<quint32, QString>> radios;
    quint32 vfo_count{0};
    QStringList buttons;
    QStringList dropdown_names;
    QMap<QString, QStringList> dropdowns;
    QStringList slider_names;
    QMap<QString, QStringList> sliders;

    int rx_a_button{-1};
    int rx_b_button{-1};
    int vfo_a_button{-1};
    int vfo_b_button{-1};
    int vfo_swap_button{-1};
    int split_button{-1};
    int split_off_button{-1};
    int split_dropdown{-1};
    QList<int> split_on_items;
    QList<int> split_off_items;
    int receiver_dropdown{-1};
    QList<int> receiver_a_items;
    QList<int> receiver_b_items;
    int tx_a_button{-1};
    int tx_b_button{-1};
    int main_mode_dropdown{-1};
    ModeMap main_mode_table;
    int sub_mode_dropdown{-1};
    ModeMap sub_mode_table;
    int data_button{-1};
    int data_on_button{-1};
    int data_off_button{-1};
    int data_dropdown{-1};
    QList<int> data_on_items;
    QList<int> data_off_items;
    int ptt_button{-1};
    int alt_ptt_button{-1};

    bool reversed{false};
    bool split_dropdown_unreadable{false};
};

#endif
