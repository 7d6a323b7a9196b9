// Choosing the audio devices: finding stored devices among those present, filling the device
// lists, labelling devices that share a description, and the channels a device allows.
#include "ConfigurationImpl.h"
#include "ui_Configuration.h"

#include <QHash>
#include <QMediaDevices>
#include <QSettings>
#include <QStandardItemModel>

namespace {
// Any mode other than Input is answered with the outputs.
QList<QAudioDevice> present_devices(QAudioDevice::Mode mode)
{
    return mode == QAudioDevice::Input ? QMediaDevices::audioInputs() : QMediaDevices::audioOutputs();
}

// One supported format out of the three is enough; a device offering only UInt8, or reporting no
// formats, is refused.
bool has_usable_format(QAudioDevice const &device)
{
    for (auto format : device.supportedSampleFormats())
        if (format == QAudioFormat::Int16 || format == QAudioFormat::Int32 || format == QAudioFormat::Float)
            return true;
    return false;
}
} // namespace

// Resolves the three stored devices into the pending members, not the committed ones. Only the
// sound output allows the Both channel; the notification output has no channel box, key or
// pointer, which makes resolve_audio_binding skip its channel part.
void Configuration::impl::find_audio_devices()
{
    auto &ui = *ui_;
    resolve_audio_binding({QAudioDevice::Input, ui.sound_input_combo_box, ui.sound_input_channel_combo_box, false,
                           QStringLiteral("SoundInId"), QStringLiteral("SoundInName"),
                           QStringLiteral("AudioInputChannel")},
                          next_audio_input_device_, &next_audio_input_channel_);
    resolve_audio_binding({QAudioDevice::Output, ui.sound_output_combo_box, ui.sound_output_channel_combo_box, true,
                           QStringLiteral("SoundOutId"), QStringLiteral("SoundOutName"),
                           QStringLiteral("AudioOutputChannel")},
                          next_audio_output_device_, &next_audio_output_channel_);
    resolve_audio_binding({QAudioDevice::Output, ui.notification_sound_output_combo_box, nullptr, false,
                           QStringLiteral("NotificationSoundOutId"), QStringLiteral("NotificationSoundOutName"),
                           QString{}},
                          next_notification_audio_output_device_, nullptr);
}

// Brings device in line with the stored identifier and name, then loads the channel. If nothing is
// found device becomes null, but the stored keys are left alone, so a device that is plugged in
// again can be found by a later call.
void Configuration::impl::resolve_audio_binding(AudioBinding const &binding, QAudioDevice &device,
                                                AudioDevice::Channel *channel)
{
    auto const saved_id = settings_->value(binding.id_key).toString();
    auto const saved_name = settings_->value(binding.name_key).toString();
    // With no stored identifier a device already held is kept. Otherwise it is kept only if its
    // identifier matches: holding "a" with "a" stored skips the search and leaves the box
    // untouched, while "b" stored starts one.
    bool const search =
        saved_id.isEmpty() ? device.isNull() : device.isNull() || QString::fromUtf8(device.id()) != saved_id;
    if (search) {
        device = find_audio_device(binding.mode, binding.device_box, saved_id, saved_name);
        // the device found by its description is remembered by its identifier from now on
        if (!device.isNull() && !binding.id_key.isEmpty() &&
            settings_->value(binding.id_key).toByteArray() != device.id())
            settings_->setValue(binding.id_key, device.id());
    }
    if (!binding.channel_key.isEmpty() && binding.channel_box && channel) {
        *channel = AudioDevice::fromString(settings_->value(binding.channel_key, QStringLiteral("Mono")).toString());
        auto *box = binding.device_box;
        // The channel rows are enabled according to the selected device, so some item has to be
        // selected first.
        if (box->currentIndex() < 0 && box->count() > 0)
            box->setCurrentIndex(0);
        if (box->currentIndex() >= 0)
            update_audio_channels(box, binding.channel_box, box->currentIndex(), binding.allow_both);
        // The channel's value serves as the row number, so the rows of the channel box must stay
        // in the order of the enum.
        binding.channel_box->setCurrentIndex(*channel);
    }
}

// Looks for the identifier first and falls back to the description. With nothing stored it returns
// before clearing the box; otherwise the box ends with the match, with a "Not found" entry, or
// empty when only an identifier was stored and it is absent.
QAudioDevice Configuration::impl::find_audio_device(QAudioDevice::Mode mode, QComboBox *box, QString const &id,
                                                    QString const &name)
{
    if (id.isEmpty() && name.isEmpty())
        return {}; // nothing stored to look for
    // Emitted ahead of the query, so that listeners hear of the enumeration before it starts.
    Q_EMIT self_->enumerating_audio_devices();
    auto const devices = present_devices(mode);
    // one search leaves one item, however often the form is loaded
    box->clear();
    if (!id.isEmpty()) {
        for (auto const &device : devices)
            if (QString::fromUtf8(device.id()) == id) {
                box->insertItem(0, device.description(), QVariant::fromValue(device));
                box->setCurrentIndex(0);
                return device;
            }
    }
    if (!name.isEmpty()) {
        QAudioDevice best;
        int best_score = 0;
        for (auto const &device : devices) {
            if (device.description() != name)
                continue;
            // A device of the right mode with an identifier scores 11, without one 10; one of the
            // wrong mode gets -9 or -10.
            auto const score = (device.mode() == mode ? 10 : -10) + (device.id().isEmpty() ? 0 : 1);
            // The null test lets the first candidate in even with a negative score, which would
            // not beat the initial 0. Equal scores keep the earlier device.
            if (best.isNull() || score > best_score) {
                best = device;
                best_score = score;
            }
        }
        if (!best.isNull()) {
            box->insertItem(0, best.description(), QVariant::fromValue(best));
            box->setCurrentIndex(0);
            return best;
        }
        // The entry carries a null device, so update_audio_channels offers only Mono for it.
        box->insertItem(0, name + QStringLiteral(" (") + tr("Not found", "audio device missing") + QStringLiteral(")"),
                        QVariant::fromValue(QAudioDevice{}));
        box->setCurrentIndex(0);
    }
    return {};
}

// Offers the devices with a usable format and selects current if it is among them, else the first
// one, or nothing in an empty list. current may be a null pointer.
void Configuration::impl::load_audio_devices(QAudioDevice::Mode mode, QComboBox *box, QAudioDevice const *current)
{
    box->clear();
    Q_EMIT self_->enumerating_audio_devices();
    auto const devices = present_devices(mode);
    QHash<QString, int> per_description;
    // Counted before the format filter: if two devices share a description and one is unusable,
    // the other is still labelled with its identifier's tail.
    for (auto const &device : devices)
        ++per_description[device.description()];
    auto const current_id = current && !current->isNull() ? QString::fromUtf8(current->id()) : QString{};
    int current_index = -1;
    for (auto const &device : devices) {
        qCDebug(configuration_zel) << "Configuration::impl::load_audio_devices";
        qCDebug(configuration_zel) << "                      id:" << device.id();
        qCDebug(configuration_zel) << "                    name:" << device.description();
        qCDebug(configuration_zel) << "                    mode:" << device.mode();
        qCDebug(configuration_zel) << "    channelConfiguration:" << int(device.channelConfiguration());
        qCDebug(configuration_zel) << "  supportedSampleFormats:" << device.supportedSampleFormats();
        qCDebug(configuration_zel) << "         preferredFormat:" << device.preferredFormat();
        if (!has_usable_format(device))
            continue;
        box->addItem(make_label(device.description(), device, per_description.value(device.description())),
                     QVariant::fromValue(device));
        if (!current_id.isEmpty() && current_id == QString::fromUtf8(device.id()))
            current_index = box->count() - 1;
    }
    box->setCurrentIndex(current_index >= 0 ? current_index : (box->count() > 0 ? 0 : -1));
}

// Enables the channel rows that suit the device stored at index; a negative index counts as no
// device. The selected row is not changed here.
void Configuration::impl::update_audio_channels(QComboBox const *source, QComboBox const *channels, int index,
                                                bool allow_both)
{
    auto const data = index >= 0 ? source->itemData(index) : QVariant{};
    auto const device = data.isValid() ? data.value<QAudioDevice>() : QAudioDevice{};
    int const count = device.isNull() ? 0 : device.preferredFormat().channelCount();
    auto const configuration = device.isNull() ? 0u : unsigned(device.channelConfiguration());
    auto *model = qobject_cast<QStandardItemModel *>(channels->model());
    // item() returns null for a row that does not exist, so a shorter model must not reach the
    // calls below.
    if (!model || model->rowCount() < 4)
        return;
    bool mono{false};
    bool left_right{false};
    // The preferred channel count decides when it is known: 1 gives Mono alone, 2 gives Left and
    // Right, plus Both if allow_both is set.
    if (count > 0) {
        mono = count == 1;
        left_right = count != 1;
    } else {
        // Without a count the configuration bits decide, and exactly one flag results: 0 and 8
        // give mono, while 6 or 14 has bits left after masking out 8 and gives left_right.
        mono = configuration == 0 || configuration == 8;
        left_right = (configuration & ~8u) != 0;
    }
    model->item(AudioDevice::Mono)->setEnabled(mono);
    model->item(AudioDevice::Left)->setEnabled(left_right);
    model->item(AudioDevice::Right)->setEnabled(left_right);
    model->item(AudioDevice::Both)->setEnabled(left_right && allow_both);
}

// count is the number of devices present with this description; the tail is added only to tell
// duplicates apart.
QString Configuration::impl::make_label(QString const &description, QAudioDevice const &device, int count)
{
    if (count <= 1)
        return description;
    auto const tail = id_tail(device);
    return tail.isEmpty() ? description : description + QStringLiteral(" (") + tail + QStringLiteral(")");
}

QString Configuration::impl::id_tail(QAudioDevice const &device)
{
    if (device.isNull())
        return {};
    // Takes what follows the last dot, so "x.y.z" gives "z" and an identifier without dots is
    // returned whole. split() yields at least one element even for an empty identifier, so last()
    // is valid.
    return QString::fromUtf8(device.id().split('.').last());
}
