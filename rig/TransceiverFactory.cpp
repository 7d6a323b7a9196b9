/*
 * Answers what a named rig can do and assembles the objects that drive it. The constructor lets
 * the back ends fill one map, and both the capability queries and create() look the rig up there
 * by name. create() builds from the inside out: an optional separate PTT rig, the back end that
 * takes it over, then the split emulation around that, each step handing its ownership to the
 * next.
 */
#include "TransceiverFactory.h"

#include "DXLabSuiteCommanderTransceiver.h"
#include "EmulateSplitTransceiver.h"
#include "HRDTransceiver.h"
#include "HamlibTransceiver.h"

#include <QThread>

TransceiverFactory::TransceiverFactory()
{
    HamlibTransceiver::register_transceivers(&transceivers_);
    DXLabSuiteCommanderTransceiver::register_transceivers(&transceivers_, commander_model_number);
    HRDTransceiver::register_transceivers(&transceivers_, hrd_model_number);
}

TransceiverFactory::~TransceiverFactory() { HamlibTransceiver::unregister_transceivers(); }

auto TransceiverFactory::CAT_port_type(QString const &name) const -> PortType
{
    return transceivers_.value(name).port_type;
}

bool TransceiverFactory::has_CAT_PTT(QString const &name) const
{
    // An unknown name gives false. The two network rigs count as having CAT PTT by their model
    // number, whatever their record says: 9901 >= 9900 is enough.
    auto const found = transceivers_.constFind(name);
    return found != transceivers_.constEnd() && (found->has_CAT_PTT || found->model_number >= commander_model_number);
}

bool TransceiverFactory::has_CAT_PTT_mic_data(QString const &name) const
{
    return transceivers_.value(name).has_CAT_PTT_mic_data;
}

bool TransceiverFactory::has_CAT_indirect_serial_PTT(QString const &name) const
{
    return transceivers_.value(name).has_CAT_indirect_serial_PTT;
}

bool TransceiverFactory::has_asynchronous_CAT(QString const &name) const
{
    return transceivers_.value(name).asynchronous;
}

std::unique_ptr<Transceiver> TransceiverFactory::create(ParameterPack const &params, QThread *target_thread)
{
    auto move = [target_thread](QObject *object) {
        if (target_thread)
            object->moveToThread(target_thread);
    };

    auto const model = transceivers_.value(params.rig_name).model_number;
    std::unique_ptr<Transceiver> result;
    if (hrd_model_number == model || commander_model_number == model) {
        bool const cat_ptt{PTT_method_CAT == params.ptt_type};
        std::unique_ptr<TransceiverBase> ptt_rig;
        if (!cat_ptt) {
            ptt_rig = std::make_unique<HamlibTransceiver>(params.ptt_type, params.ptt_port);
            // Moved while the pointer is still held here: after the std::move below ptt_rig is
            // empty. The unqualified move is the lambda above, not std::move.
            move(ptt_rig.get());
        }
        if (hrd_model_number == model) {
            result = std::make_unique<HRDTransceiver>(std::move(ptt_rig), params.network_port, cat_ptt,
                                                      params.audio_source, params.poll_interval);
        } else {
            result = std::make_unique<DXLabSuiteCommanderTransceiver>(std::move(ptt_rig), params.network_port, cat_ptt,
                                                                      params.poll_interval);
        }
    } else {
        result = std::make_unique<HamlibTransceiver>(model, params);
    }
    // Done before the split emulation takes the object over, since result then points to the
    // wrapper, which needs its own move.
    move(result.get());

    if (split_mode_emulate == params.split_mode) {
        result = std::make_unique<EmulateSplitTransceiver>(std::move(result));
        move(result.get());
    }
    return result;
}
