// The diagnostics report of the settings dialog.
#include "ConfigurationImpl.h"
#include "ui_Configuration.h"

#include <QTextStream>

void Configuration::impl::run_diagnostics() {}
QString Configuration::impl::build_diagnostics_text() const { return {}; }
void Configuration::impl::append_env(QTextStream &, char const *) {}
QString Configuration::impl::dump_devices(QString const &, QList<QAudioDevice> const &) { return {}; }
QString Configuration::impl::run_cmd(QString const &, QStringList const &, int) { return {}; }
