#ifndef QV_RIG_TRANSCEIVER_FACTORY_H
#define QV_RIG_TRANSCEIVER_FACTORY_H

// Every rig the program can drive, by the name the operator picks, with what it can do; and the
// chain of rig objects for a chosen rig, built from one parameter record.

#include "RigParams.h"
#include "Transceiver.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <memory>

class QThread;

class TransceiverFactory : public QObject, public RigParams
{
    Q_OBJECT

public:
    using Transceivers = QMap<QString, Capabilities>;

    // Model numbers of the two network rigs in the rig list.
    static constexpr int commander_model_number{9900};
    static constexpr int hrd_model_number{9901};

    TransceiverFactory();
    ~TransceiverFactory() override;

    Transceivers const &supported_transceivers() const { return transceivers_; }

    PortType CAT_port_type(QString const &name) const;
    bool has_CAT_PTT(QString const &name) const;
    bool has_CAT_PTT_mic_data(QString const &name) const;
    bool has_CAT_indirect_serial_PTT(QString const &name) const;
    bool has_asynchronous_CAT(QString const &name) const;

    // Builds the rig objects for params without a Qt parent and, when target_thread is given,
    // moves every one of them to it. The returned object owns the rest of the chain.
    std::unique_ptr<Transceiver> create(ParameterPack const &, QThread *target_thread = nullptr);

private:
    Transceivers transceivers_;
};

#endif
