#pragma once
// Version texts of the program: the version itself and the name-and-version text of window
// titles. None is translated.
#include <QString>

// "1.0.8", the built-in version text; a development build (built-in "0.0.0") gives
// "Development Build <revision>" with the source revision's first eight hex digits.
QString version();
// "<application name> <application version>", so it carries the name's rig-name and test-mode
// suffixes.
QString program_title();
// The same text as program_title(); what the main function hands to the main window.
QString program_version();

namespace version_detail {
// The rule behind version(), for any built-in text and revision.
QString version_text(QString const &built_in, QString const &revision);
// The source revision the build was made from ("00000000" outside a checkout).
QString source_revision();
} // namespace version_detail
