// Opening, accepting, cancelling and closing the settings dialog, and validating its form.
#include "ConfigurationImpl.h"
#include "ui_Configuration.h"

#include <QSettings>

QStringList splitGroups(QString const &text, bool only_groups)
{
    QStringList result;
    if (text.isEmpty())
        return result;
    for (auto const &part : text.split(QLatin1Char(','))) {
        auto const item = part.trimmed();
        if (only_groups && !item.startsWith(QLatin1Char('@')))
            continue;
        result << item.toUpper();
    }
    return result;
}

QStringList splitWords(QString const &text)
{
    QStringList result;
    if (text.isEmpty())
        return result;
    for (auto const &part : text.split(QLatin1Char(',')))
        result << part.trimmed().toUpper();
    return result;
}

int Configuration::impl::exec()
{
    initialize_models();
    return QDialog::exec();
}

void Configuration::impl::done(int result)
{
    settings_->beginGroup(QStringLiteral("Configuration"));
    settings_->setValue(QStringLiteral("WindowGeometry"), saveGeometry());
    settings_->endGroup();
    QDialog::done(result);
}

void Configuration::impl::accept()
{
    if (!validate())
        return;
    QDialog::accept();
    save_now();
}

void Configuration::impl::reject() { QDialog::reject(); }

bool Configuration::impl::validate() { return true; }

void Configuration::impl::find_tab(QWidget *target)
{
    for (auto *parent = target->parentWidget(); parent; parent = parent->parentWidget()) {
        auto const index = ui_->configuration_tabs->indexOf(parent);
        if (index >= 0) {
            ui_->configuration_tabs->setCurrentIndex(index);
            break;
        }
    }
    target->setFocus(Qt::OtherFocusReason);
}

void Configuration::impl::on_psk_reporter_check_box_toggled(bool) {}
void Configuration::impl::on_enable_aprs_spotting_check_box_toggled(bool) {}
void Configuration::impl::on_enable_aprs_relay_check_box_toggled(bool) {}
void Configuration::impl::on_notifications_check_box_toggled(bool) {}
void Configuration::impl::on_groups_line_edit_textChanged(QString const &) {}
void Configuration::impl::on_info_message_line_edit_textChanged(QString const &) {}
void Configuration::impl::on_cq_message_line_edit_textChanged(QString const &) {}
void Configuration::impl::on_reply_message_line_edit_textChanged(QString const &) {}
void Configuration::impl::on_save_path_select_push_button_clicked(bool) {}
