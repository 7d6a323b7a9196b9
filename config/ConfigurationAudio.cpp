// Choosing the audio devices: matching stored devices, filling the device lists, channels.
#include "ConfigurationImpl.h"
#include "ui_Configuration.h"

void Configuration::impl::find_audio_devices() {}
void Configuration::impl::resolve_audio_binding(AudioBinding const &, QAudioDevice &, AudioDevice::Channel *) {}
QAudioDevice Configuration::impl::find_audio_device(QAudioDevice::Mode, QComboBox *, QString const &, QString const &)
{
    return {};
}
void Configuration::impl::load_audio_devices(QAudioDevice::Mode, QComboBox *, QAudioDevice const *) {}
void Configuration::impl::update_audio_channels(QComboBox const *, QComboBox const *, int, bool) {}
QString Configuration::impl::make_label(QString const &description, QAudioDevice const &, int) { return description; }
QString Configuration::impl::id_tail(QAudioDevice const &) { return {}; }
