#include "register_types.h"

#include "AudioDevice.h"
#include "Configuration.h"
#include "FrequencyLineEdit.h"
#include "FrequencyList.h"
#include "IARURegions.h"
#include "RigParams.h"
#include "StationList.h"
#include "Transceiver.h"
#include "WFTypes.h"
#include "item_editor_factory.h"

#include <QItemEditorFactory>
#include <QMetaType>

void register_types()
{
    // Table cells of 64-bit frequencies and frequency differences are edited as MHz text.
    auto *factory = item_editor_factory();
    factory->registerEditor(QMetaType::ULongLong, new QStandardItemEditorCreator<FrequencyLineEdit>());
    factory->registerEditor(QMetaType::LongLong, new QStandardItemEditorCreator<FrequencyDeltaLineEdit>());

    // Working-frequency items and lists, old and current forms.
    qRegisterMetaType<FrequencyList_v2::Item>("Item_v2");
    qRegisterMetaType<FrequencyList_v2::FrequencyItems>("FrequencyItems_v2");
    qRegisterMetaType<FrequencyList_v3::Item>("Item_v3");
    qRegisterMetaType<FrequencyList_v3::FrequencyItems>("FrequencyItems_v3");

    qRegisterMetaType<AudioDevice::Channel>("AudioDevice::Channel");
    qRegisterMetaType<Configuration::DataMode>("Configuration::DataMode");

    qRegisterMetaType<StationList::Station>("Station");
    qRegisterMetaType<StationList::Stations>("Stations");

    // The rig registers these when its code is loaded; naming them here keeps them in a program
    // that does not otherwise reach that code before the first queued connection.
    qRegisterMetaType<Transceiver::TransceiverState>("Transceiver::TransceiverState");
    qRegisterMetaType<Transceiver::MODE>();
    RigParams::register_types(); // the six rig enumerations under "TransceiverFactory::..."

    WF::registerMetaTypes(); // "Spectrum" and "Colours"

    qRegisterMetaType<IARURegions::Region>();
}
