#ifndef QV_RIG_RIG_PARAMS_H
#define QV_RIG_RIG_PARAMS_H

// What a rig can do (Capabilities), how to reach and drive it (ParameterPack), and the
// enumerations used in the parameters. TransceiverFactory derives from RigParams, so these are
// used as TransceiverFactory::ParameterPack, TransceiverFactory::PTT_method_CAT and so on:
//
//   class TransceiverFactory : public QObject, public RigParams { Q_OBJECT ... };
//
// The enumerations are stored in settings by enumerator name, never by number. Their meta-types
// are also registered under the names "TransceiverFactory::DataBits" etc. (register_types ()),
// which are the type names that settings files written through QSettings carry.

#include "enum_names.h"

#include <QDataStream>
#include <QMetaType>
#include <QObject>
#include <QString>

class RigParams
{
    Q_GADGET

public:
    enum PortType { none, serial, network, usb };

    enum DataBits { seven_data_bits = 7, eight_data_bits, default_data_bits };
    Q_ENUM(DataBits)
    enum StopBits { one_stop_bit = 1, two_stop_bits, default_stop_bits };
    Q_ENUM(StopBits)
    enum Handshake { handshake_default, handshake_none, handshake_XonXoff, handshake_hardware };
    Q_ENUM(Handshake)
    enum PTTMethod { PTT_method_VOX, PTT_method_CAT, PTT_method_DTR, PTT_method_RTS };
    Q_ENUM(PTTMethod)
    enum TXAudioSource { TX_audio_source_front, TX_audio_source_rear };
    Q_ENUM(TXAudioSource)
    enum SplitMode { split_mode_none, split_mode_rig, split_mode_emulate };
    Q_ENUM(SplitMode)

    // What a rig of a given name can do; the defaults are what a name not in the rig list yields.
    struct Capabilities
    {
        int model_number{0}; // Hamlib model; 9900, 9901 for the network rigs
        PortType port_type{none};
        bool has_CAT_PTT{false};
        bool has_CAT_PTT_mic_data{false};
        bool has_CAT_indirect_serial_PTT{false};
        bool asynchronous{false};

        bool operator==(Capabilities const &) const = default;
    };

    // Everything needed to build and drive the chosen rig.
    struct ParameterPack
    {
        QString rig_name;
        QString serial_port;
        QString network_port; // host or address, optionally ":port"
        QString usb_port;
        int baud{0};
        DataBits data_bits{default_data_bits};
        StopBits stop_bits{default_stop_bits};
        Handshake handshake{handshake_default};
        bool force_dtr{false};
        bool dtr_high{false};
        bool force_rts{false};
        bool rts_high{false};
        PTTMethod ptt_type{PTT_method_VOX};
        TXAudioSource audio_source{TX_audio_source_front};
        SplitMode split_mode{split_mode_none};
        QString ptt_port;     // "None" for none
        int poll_interval{0}; // seconds

        bool operator==(ParameterPack const &) const = default;
    };

    // Registers the six enumerations and their "TransceiverFactory::" names.
    static void register_types();
};

QDataStream &operator<<(QDataStream &, RigParams::DataBits const &);
QDataStream &operator>>(QDataStream &, RigParams::DataBits &);
QDataStream &operator<<(QDataStream &, RigParams::StopBits const &);
QDataStream &operator>>(QDataStream &, RigParams::StopBits &);
QDataStream &operator<<(QDataStream &, RigParams::Handshake const &);
QDataStream &operator>>(QDataStream &, RigParams::Handshake &);
QDataStream &operator<<(QDataStream &, RigParams::PTTMethod const &);
QDataStream &operator>>(QDataStream &, RigParams::PTTMethod &);
QDataStream &operator<<(QDataStream &, RigParams::TXAudioSource const &);
QDataStream &operator>>(QDataStream &, RigParams::TXAudioSource &);
QDataStream &operator<<(QDataStream &, RigParams::SplitMode const &);
QDataStream &operator>>(QDataStream &, RigParams::SplitMode &);

Q_DECLARE_METATYPE(RigParams::ParameterPack)

#endif
