// The notification table of the settings dialog.
#include "ConfigurationImpl.h"
#include "ui_Configuration.h"

void Configuration::impl::build_notifications_table() {}

QString Configuration::impl::test_notification_path(QString const &) const { return {}; }
