// Wiring the settings form once, and loading it from the store.
#include "ConfigurationImpl.h"
#include "ui_Configuration.h"

#include <QAction>
#include <QLabel>

void Configuration::impl::wire_form() {}

void Configuration::impl::initialize_models()
{
    next_audio_input_device_ = audio_input_device_;
    next_audio_input_channel_ = audio_input_channel_;
    next_audio_output_device_ = audio_output_device_;
    next_audio_output_channel_ = audio_output_channel_;
    next_notification_audio_output_device_ = notification_audio_output_device_;
    restart_sound_input_device_ = false;
    restart_sound_output_device_ = false;
    restart_notification_sound_output_device_ = false;
}

void Configuration::impl::commit_pending_audio()
{
    audio_input_device_ = next_audio_input_device_;
    audio_input_channel_ = next_audio_input_channel_;
    audio_output_device_ = next_audio_output_device_;
    audio_output_channel_ = next_audio_output_channel_;
    notification_audio_output_device_ = next_notification_audio_output_device_;
}

QAction *Configuration::impl::attachRequiredIndicator(QLineEdit *, QString const &) { return nullptr; }

void Configuration::impl::updatePillPreview(QLabel *label, QColor const &background, QColor const &text)
{
    label->setStyleSheet(QStringLiteral("background: %1; color: %2").arg(background.name(), text.name()));
}

void Configuration::impl::load_network_interfaces(CheckableItemComboBox *, QList<QString> const &) {}

QStringList Configuration::impl::get_selected_network_interfaces(CheckableItemComboBox *) { return {}; }
