#include "SettingsFile.h"

#include "ZELMessageBox.h"
#include "qt_helpers.h"

#include <QApplication>
#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <utility>

namespace {
Q_LOGGING_CATEGORY(settingsfile_zel, "settingsfile.zel", QtWarningMsg)

QString backup_name(QString const &file_name) { return file_name + QStringLiteral(".bak"); }

// Files whose start copy was taken at this start; files whose copy was kept since, with the kept
// copy's path; files whose damage was shown, and whose write failure was shown.
QSet<QString> &taken_files()
{
    static QSet<QString> files;
    return files;
}
QHash<QString, QString> &kept_files()
{
    static QHash<QString, QString> files;
    return files;
}
QSet<QString> &damage_shown()
{
    static QSet<QString> files;
    return files;
}
QSet<QString> &failures_shown()
{
    static QSet<QString> files;
    return files;
}

// Files whose last reading met lines it could not parse, and files that could not be read at all
// (nothing is written to them until a reading succeeds); the format's functions may run on any
// thread that uses a settings object.
QMutex unparsed_lock;
QSet<QString> &unparsed_files()
{
    static QSet<QString> files;
    return files;
}
QSet<QString> &unread_files()
{
    static QSet<QString> files;
    return files;
}

bool is_unread(QString const &file_name)
{
    QMutexLocker lock{&unparsed_lock};
    return unread_files().contains(file_name);
}

// A folder for the stages of one read or write, in the temporary-files location, gone with it.
// Settings objects keep what they read of a file name, so no stage name may come twice.
class Stages
{
public:
    explicit Stages(QString const &file_name)
        : folder_{QDir::temp().filePath(QStringLiteral("qv-settings-XXXXXX"))},
          base_{folder_.isValid() ? folder_.path() : QFileInfo{file_name}.absolutePath()}
    {}
    QString name()
    {
        static QAtomicInteger<quint32> next{0};
        return QDir{base_}.filePath(
            QStringLiteral("stage-%1-%2.ini").arg(QCoreApplication::applicationPid()).arg(next.fetchAndAddRelaxed(1)));
    }

private:
    QTemporaryDir folder_;
    QString base_;
};

void remove_stage(QString const &path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral(".lock"));
}

// The keys and values of an INI file, read by Qt's INI code; unparsed tells whether it met lines
// it could not parse.
QSettings::SettingsMap read_ini_file(QString const &path, bool *unparsed)
{
    QSettings ini{path, QSettings::IniFormat};
    QSettings::SettingsMap map;
    for (auto const &key : ini.allKeys())
        map.insert(key, ini.value(key));
    *unparsed = ini.status() == QSettings::FormatError;
    return map;
}

// A key as a settings object stores it: empty groups go (a key of slashes alone becomes the
// empty key); a backslash stays as it is.
QString normalized_key(QString const &key)
{
    return key.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

// The file under another name that needs nothing written: its path seen through the process's
// own root, where the system shows one (Linux); empty elsewhere. The name is the file's own, so
// what a settings object keeps of it holds for that file alone.
QString in_place_name(QString const &target)
{
    if (target.isEmpty())
        return {};
    QString const name = QStringLiteral("/proc/self/root") + QFileInfo{target}.absoluteFilePath();
    return QFileInfo{name}.isFile() ? name : QString{};
}

bool read_settings(QIODevice &device, QSettings::SettingsMap &map)
{
    auto *file = qobject_cast<QFileDevice *>(&device);
    QString const target = file ? file->fileName() : QString{};
    // Qt's INI code reads only files, and not this one while its settings object holds it: it is
    // read under a name of its own, a link where the system makes one, else a copy, else (a full
    // disk, where neither can be made) in place under another name.
    Stages stages{target};
    QString alias = stages.name();
    bool const staged = (!target.isEmpty() && QFile::link(QFileInfo{target}.absoluteFilePath(), alias)) ||
                        writeFileWhole(alias, device.readAll());
    if (!staged) {
        remove_stage(alias);
        alias = in_place_name(target);
    }
    if (alias.isEmpty()) {
        // Taken for an empty file, this one would be written over with what the program sets
        // from now on: it is left alone until it can be read.
        qCWarning(settingsfile_zel) << "cannot read the settings file" << target;
        if (file) {
            QMutexLocker lock{&unparsed_lock};
            unread_files().insert(target);
        }
        return false;
    }
    bool unparsed = false;
    map = read_ini_file(alias, &unparsed);
    if (staged)
        remove_stage(alias);
    if (file) {
        QMutexLocker lock{&unparsed_lock};
        unread_files().remove(target);
        if (unparsed)
            unparsed_files().insert(target);
        else
            unparsed_files().remove(target);
    }
    return true;
}

// The lines that open and close every file the format writes, comments to Qt's INI reader (and
// to the older versions that read the file with it). A file takes the old one's place only once
// it is written whole, so one that holds the closing line was written whole by the program,
// whatever a hand edit moved or added since; a cut at a line end takes that line away and leaves
// the opening one.
QByteArray const opening_line{"; Settings of the program. A file without the closing line below was cut short."};
QByteArray const closing_line{"; End of the settings, written whole."};

// The bytes of Qt's INI code between the opening and the closing line, in its own line ends.
QByteArray with_opening_and_closing(QByteArray const &ini)
{
    QByteArray const eol = ini.contains("\r\n") ? "\r\n" : "\n";
    return opening_line + eol + ini + (ini.isEmpty() ? QByteArray{} : eol) + closing_line + eol;
}

// Who wrote the file as found: the program, whole (its closing line is there); the program, and
// then it was cut at a line end (its opening line first, the closing one gone); or something
// else (an older version, a set-up script, an editor that left neither line), whose file only
// the start copy can be held against.
enum class Writer { whole, cut, other };
Writer writer_of(QByteArray const &bytes)
{
    auto const lines = bytes.split('\n');
    for (auto const &line : lines)
        if (line.trimmed() == closing_line)
            return Writer::whole;
    return lines.first().trimmed() == opening_line ? Writer::cut : Writer::other;
}

// The lines of an INI file as Qt writes it that hold a key: every key takes one line (line breaks
// in keys and values are escaped), the others are group headers and blank lines between groups.
qsizetype key_lines(QByteArray const &bytes)
{
    qsizetype n = 0;
    for (auto const &line : bytes.split('\n')) {
        auto const text = line.endsWith('\r') ? line.chopped(1) : line;
        n += !text.isEmpty() && !text.startsWith('[');
    }
    return n;
}

// Qt's INI code writes a stage file; its bytes go into the save file only when they are whole (a
// line for every key the settings object holds, the last line ended), and the save file takes
// the old file's place only when they were all written and flushed. Qt's own write would commit
// a file cut short by a full disk.
bool write_settings(QIODevice &device, QSettings::SettingsMap const &map)
{
    auto *file = qobject_cast<QFileDevice *>(&device);
    QString const target = file ? file->fileName() : QDir::temp().filePath(QStringLiteral("settings"));
    if (file && is_unread(target)) {
        qCWarning(settingsfile_zel) << "the settings file could not be read, nothing is written to" << target;
        return false;
    }
    Stages stages{target};
    QString const written = stages.name();
    bool ok;
    {
        QSettings ini{written, QSettings::IniFormat};
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            ini.setValue(it.key(), it.value());
        ini.sync();
        ok = ini.status() == QSettings::NoError;
    }
    QByteArray bytes;
    if (ok) {
        QFile stage{written};
        ok = stage.open(QIODevice::ReadOnly);
        bytes = stage.readAll();
    }
    remove_stage(written);
    QSet<QString> keys; // as the settings object holds them: the empty key is refused
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (!it.key().isEmpty())
            keys.insert(normalized_key(it.key()));
    if (!ok || key_lines(bytes) != keys.size() || (!bytes.isEmpty() && !bytes.endsWith('\n'))) {
        qCWarning(settingsfile_zel) << "the settings could not be written whole for" << target;
        return false;
    }
    bytes = with_opening_and_closing(bytes);
    QString error;
    bool const complete =
        device.write(bytes) == bytes.size() && (!file || flushFileBufferChecked(*file, false, &error));
    if (!complete)
        qCWarning(settingsfile_zel) << "cannot write the settings file" << target << error;
    return complete;
}

// Empty, or ending in the middle of a line: Qt writes every line whole, so such a file was cut
// short (a full disk, a crash) and holds less than it did.
bool cut_short(QByteArray const &bytes) { return bytes.trimmed().isEmpty() || !bytes.endsWith('\n'); }

// A key's or group's name in an INI line as Qt's INI code reads it: "%XX" and "%UXXXX" give the
// character of that code, "\" the group separator.
QString unescaped(QByteArray const &raw)
{
    QString const text = QString::fromUtf8(raw);
    QString name;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('%')) {
            bool const wide = text.mid(i + 1, 1) == QLatin1String("U");
            auto const code = text.mid(i + 1 + wide, wide ? 4 : 2);
            if (code.size() == (wide ? 4 : 2) && std::all_of(code.cbegin(), code.cend(), [](QChar c) {
                    return (c >= u'0' && c <= u'9') || (c.toLower() >= u'a' && c.toLower() <= u'f');
                })) {
                name += QChar{code.toUShort(nullptr, 16)};
                i += wide + code.size();
                continue;
            }
        }
        name += text[i] == QLatin1Char('\\') ? QLatin1Char('/') : text[i];
    }
    return name;
}

// The keys of an INI file's lines, each as its group and its name within the group, in the file's
// order; lines that hold no key (comments, group headers, blank lines) give none.
using LineKey = std::pair<QString, QString>;
QList<LineKey> line_keys(QByteArray const &bytes)
{
    QList<LineKey> keys;
    QString group;
    for (auto const &raw : bytes.split('\n')) {
        auto const line = raw.trimmed();
        if (line.startsWith('[')) {
            auto const name = line.mid(1, line.indexOf(']') - 1);
            group = name == "General" ? QString{} : name == "%General" ? QStringLiteral("General") : unescaped(name);
        } else if (auto const equals = line.indexOf('='); equals > 0 && !line.startsWith(';')) {
            keys.append({group, unescaped(line.left(equals).trimmed())});
        }
    }
    return keys;
}

// Whether a file that the program did not write, its lines whole, was cut short at the end of one:
// it lacks the key of the start copy that comes last in the order Qt writes them (the groups, and
// the keys in each, in the order of their names). A file edited by hand holds that key unless its
// end was taken out.
bool cut_at_line_end(QByteArray const &found, QByteArray const &start_copy)
{
    auto const copy = line_keys(start_copy);
    return !copy.isEmpty() && !line_keys(found).contains(*std::max_element(copy.cbegin(), copy.cend()));
}

// Whether a copy of the file with these bytes is kept already: a start copy kept for good when an
// earlier start found the file damaged, which the program has written since.
bool kept_before(QString const &file_name, QByteArray const &bytes)
{
    QFileInfo const info{file_name};
    for (auto const &kept : info.dir().entryInfoList({info.fileName() + QStringLiteral(".bak-*")}, QDir::Files))
        if (QFile file{kept.filePath()};
            kept.size() == bytes.size() && file.open(QIODevice::ReadOnly) && file.readAll() == bytes)
            return true;
    return false;
}

// A name for a kept copy that no earlier one has.
QString free_kept_name(QString const &file_name)
{
    auto const base = keptCopyName(file_name);
    auto name = base;
    for (int n = 1; QFileInfo::exists(name); ++n)
        name = base + QLatin1Char('-') + QString::number(n);
    return name;
}

// Keeps source (the file or its start copy) for good under a kept copy's name, once for the file;
// a start copy that cannot be copied (a full disk) is moved there instead. Returns the kept
// copy's path, empty when nothing could be kept.
QString keep_copy(QString const &file_name, QString const &source, QString const &reason)
{
    qCWarning(settingsfile_zel).noquote() << "settings file" << file_name << ":" << reason;
    if (auto const earlier = kept_files().constFind(file_name); earlier != kept_files().cend())
        return *earlier;
    if (!QFileInfo{source}.isFile())
        return {};
    auto const kept = free_kept_name(file_name);
    if (!QFile::copy(source, kept) && (source == file_name || !QFile::rename(source, kept))) {
        qCWarning(settingsfile_zel).noquote() << "cannot keep a copy of the settings file as" << kept;
        return {};
    }
    kept_files().insert(file_name, kept);
    qCWarning(settingsfile_zel).noquote() << source << "is kept as" << kept;
    return kept;
}

void show_damage(QString const &file_name, QString const &informative)
{
    damage_shown().insert(file_name);
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        ZELMessageBox::warning_message(
            nullptr, QCoreApplication::translate("MultiSettings::impl", "The settings file is damaged"), informative);
}
} // namespace

namespace settings_file {

QSettings::Format format()
{
    static QSettings::Format const registered =
        QSettings::registerFormat(QStringLiteral("ini"), &read_settings, &write_settings, Qt::CaseSensitive);
    return registered;
}

bool had_unparsed_lines(QSettings const &settings)
{
    QMutexLocker lock{&unparsed_lock};
    return unparsed_files().contains(settings.fileName());
}

bool damage_reported(QString const &file_name) { return damage_shown().contains(file_name); }

void take_start_copy(QString const &file_name)
{
    QFileInfo const info{file_name};
    if (!info.exists() || !info.isFile())
        return;
    taken_files().remove(file_name);
    auto const backup = backup_name(file_name);
    QByteArray found;
    if (QFile file{file_name}; file.open(QIODevice::ReadOnly))
        found = file.readAll();
    bool const had_backup = QFileInfo{backup}.isFile();
    QByteArray last_copy;
    if (QFile file{backup}; had_backup && file.open(QIODevice::ReadOnly))
        last_copy = file.readAll();
    auto const tr = [](char const *text) { return QCoreApplication::translate("MultiSettings::impl", text); };
    QString reason;
    QString damage;
    auto const writer = writer_of(found);
    if (found.trimmed().isEmpty()) {
        reason = QStringLiteral("the file is empty");
        damage = tr("\"%1\" is empty: every setting starts from its default.");
    } else if (cut_short(found)) {
        reason = QStringLiteral("the file ends in the middle of a line");
        damage = tr("\"%1\" ends in the middle of a line: the settings after that point start from their defaults.");
    } else if (writer == Writer::cut) {
        // Told at an earlier start, which kept its copy; the start copy, holding more, stays.
        if (kept_before(file_name, had_backup ? last_copy : found))
            return;
        reason = QStringLiteral("the file lacks the line that closes what the program writes");
        damage = tr("\"%1\" ends early, as a file cut short does: it lacks the line that closes every settings "
                    "file the program writes, and the settings after the point where it ends start from their "
                    "defaults.");
    } else if (writer == Writer::other && had_backup && cut_at_line_end(found, last_copy) &&
               !kept_before(file_name, last_copy)) {
        reason = QStringLiteral("the file lacks the last key of its start copy");
        damage = tr("\"%1\" ends early, as a file cut short does: it lacks the last settings of the copy taken "
                    "at the last start, and the settings after the point where it ends start from their defaults.");
    }
    if (!damage.isEmpty()) {
        // The copy from the last start holds more than the file: it stays, and is kept for good.
        auto const kept = keep_copy(file_name, had_backup ? backup : file_name, reason);
        QString const where = kept.isEmpty()
                                  ? (had_backup ? tr("The copy taken at the last start could not be kept aside.")
                                                : tr("The file as found could not be kept aside."))
                                  : (had_backup ? tr("The copy taken at the last start is kept as \"%1\".")
                                                : tr("The file as found is kept as \"%1\"."))
                                        .arg(QDir::toNativeSeparators(kept));
        show_damage(file_name, damage.arg(QDir::toNativeSeparators(file_name)) + QLatin1Char(' ') + where);
        return;
    }
    // Written whole before it takes the place of the last one, which a full disk leaves as it was.
    if (QString error; !writeFileWhole(backup, found, &error)) {
        qCWarning(settingsfile_zel) << "cannot copy the settings file" << file_name << "to" << backup << error;
        return;
    }
    QFile::setPermissions(backup, info.permissions());
    taken_files().insert(file_name);
}

QString keep_start_copy(QString const &file_name, QString const &reason)
{
    return keep_copy(file_name, taken_files().contains(file_name) ? backup_name(file_name) : file_name, reason);
}

bool could_not_read(QSettings const &settings) { return is_unread(settings.fileName()); }

bool sync_and_check(QSettings &settings, QWidget *parent, bool show_box)
{
    settings.sync();
    if (settings.status() != QSettings::AccessError)
        return true;
    qCWarning(settingsfile_zel).noquote() << "cannot write the settings file" << settings.fileName();
    // A file that could not be read is not written to; its box at the start said so.
    if (show_box && !could_not_read(settings) && !failures_shown().contains(settings.fileName()) &&
        qobject_cast<QApplication *>(QCoreApplication::instance())) {
        failures_shown().insert(settings.fileName());
        ZELMessageBox::warning_message(parent, QCoreApplication::translate("settings_file", "Cannot save the settings"),
                                       QCoreApplication::translate("settings_file",
                                                                   "Writing \"%1\" failed; changes made now "
                                                                   "may be lost when the program ends.")
                                           .arg(settings.fileName()));
    }
    return false;
}

} // namespace settings_file
