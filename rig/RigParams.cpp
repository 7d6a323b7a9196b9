/*
 * Gives the parameter enumerations their stream operators and makes them known to Qt's meta-type
 * system. Registration runs by itself through Q_CONSTRUCTOR_FUNCTION when the program or library
 * is loaded, before main() in a normal program, so the alias names can be resolved by the time
 * settings are read.
 */
#include "RigParams.h"

#define QV_RIG_ENUM_STREAM(E)                                                                                          \
    QDataStream &operator<<(QDataStream &s, RigParams::E const &v) { return rig_detail::write_enum_name(s, v); }       \
    QDataStream &operator>>(QDataStream &s, RigParams::E &v) { return rig_detail::read_enum_name(s, v); }

QV_RIG_ENUM_STREAM(DataBits)
QV_RIG_ENUM_STREAM(StopBits)
QV_RIG_ENUM_STREAM(Handshake)
QV_RIG_ENUM_STREAM(PTTMethod)
QV_RIG_ENUM_STREAM(TXAudioSource)
QV_RIG_ENUM_STREAM(SplitMode)

#undef QV_RIG_ENUM_STREAM

namespace {
template <typename E>
void register_enum(char const *alias)
{
    auto const type = QMetaType::fromType<E>();
    qRegisterMetaType<E>();
    // The alias is added only while its name is unknown, so calling register_types() again does
    // not register it twice.
    if (!QMetaType::fromName(alias).isValid()) {
        QMetaType::registerNormalizedTypedef(alias, type);
    }
}
} // namespace

void RigParams::register_types()
{
    register_enum<DataBits>("TransceiverFactory::DataBits");
    register_enum<StopBits>("TransceiverFactory::StopBits");
    register_enum<Handshake>("TransceiverFactory::Handshake");
    register_enum<PTTMethod>("TransceiverFactory::PTTMethod");
    register_enum<TXAudioSource>("TransceiverFactory::TXAudioSource");
    register_enum<SplitMode>("TransceiverFactory::SplitMode");
    // The pack is registered as a type but gets no stream operators here.
    qRegisterMetaType<ParameterPack>("TransceiverFactory::ParameterPack");
}

namespace {
void register_rig_param_types() { RigParams::register_types(); }
} // namespace
Q_CONSTRUCTOR_FUNCTION(register_rig_param_types)
