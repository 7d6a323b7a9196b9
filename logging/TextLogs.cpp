/*
 * Appends lines to the text logs in the data directory and erases ALL.TXT or the ADIF log after a
 * confirmation. The write methods return at once when the writeLogs_ setting is off; otherwise
 * they give append a callback that composes the text, and append writes it and handles errors.
 * Failures leave through the writeFailed signal, which showFailuresOn turns into message boxes.
 * headerDue_ is shared: eraseAllTxt sets it, writeAllTxt clears it with a frequency line, and
 * append restores it when the write fails.
 */
#include "TextLogs.h"

#include "CheckedAppend.h"
#include "DecodedText.h"
#include "DriftingDateTime.h"
#include "LogBook.h"
#include "Varicode.h"
#include "ZELMessageBox.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QTextStream>
#include <QTimer>

Q_LOGGING_CATEGORY(textlogs_zel, "textlogs.zel", QtWarningMsg)

namespace {
QString const kAllTxt = QStringLiteral("ALL.TXT");
QString const kDirectedTxt = QStringLiteral("DIRECTED.TXT");
QString const kAdifLog = QStringLiteral("quorvex_log.adi");
QString const kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

QString uiTr(char const *text) { return QCoreApplication::translate("UI_Constructor", text); }
} // namespace

TextLogs::TextLogs(DataDirectory dataDirectory, Setting writeLogs, Clock clock, QObject *parent)
    : QObject{parent}, dataDirectory_{std::move(dataDirectory)},
      writeLogs_{std::move(writeLogs)}, clock_{clock ? std::move(clock) : Clock{&DriftingDateTime::currentDateTimeUtc}}
{}

QString TextLogs::now() const { return clock_().toString(kTimeFormat); }

// Twelve significant digits without trailing zeros: 14078000 gives "14.078". The stream's default
// of six digits would shorten 14078512 to "14.0785".
QString TextLogs::allTxtMHz(Radio::Frequency dialFrequency)
{
    QString text;
    QTextStream out(&text);
    out.setRealNumberPrecision(12);
    out << double(dialFrequency) / 1.e6;
    out.flush();
    return text;
}

bool TextLogs::append(QString const &fileName, QString const &title, Report report,
                      std::function<void(QTextStream &)> const &write)
{
    QString const path = dataDirectory_().absoluteFilePath(fileName);
    auto failed = [&](QString const &informative) {
        qCWarning(textlogs_zel).noquote() << informative;
        // With OncePerStreak, three failures in a row on one path raise one message; a successful
        // write removes the path, so the next failure is shown again. The log category gets a
        // warning each time.
        if (report == Report::EveryFailure || !failureShown_.value(path)) {
            failureShown_.insert(path, true);
            // Emitted from the event loop, so a message box opened by a receiver does not hold up
            // the code that is writing. The texts are copied because the locals are gone by then.
            QTimer::singleShot(0, this, [this, title, informative] { emit writeFailed(title, informative); });
        }
        return false;
    };
    // Tests that the file can be opened, and gives that failure its own message. The QFile closes
    // at the end of this statement, before appendWhole opens the path.
    if (QFile file(path); !file.open(QIODevice::WriteOnly | QIODevice::Append))
        return failed(uiTr("Cannot open \"%1\" for append: %2").arg(path, file.errorString()));
    // Taken before the callback runs, because writeAllTxt clears headerDue_ inside it.
    bool const headerWasDue = headerDue_;
    QString text;
    {
        // The inner block destroys the stream, which flushes its buffer into text before the
        // conversion below.
        QTextStream out(&text);
        write(out);
    }
    QByteArray bytes = text.toUtf8();
#ifdef Q_OS_WIN
    // Qt::endl puts a bare line feed into a string, so Windows line ends are made here.
    bytes.replace("\n", "\r\n");
#endif
    // Whole lines or nothing: a disk without room leaves no part of one behind.
    if (QString error; !qvlog::appendWhole(path, {}, bytes, &error, false)) {
        headerDue_ = headerWasDue; // a header lost with its line comes with the next one
        return failed(uiTr("Cannot write \"%1\": %2").arg(path, error));
    }
    failureShown_.remove(path);
    return true;
}

void TextLogs::writeAllTxt(QStringView line, Radio::Frequency dialFrequency)
{
    if (!writeLogs_())
        return;
    append(kAllTxt, uiTr("File Open Error"), Report::OncePerStreak, [&](QTextStream &out) {
        // Header and line go out in one append, so they are written or lost together.
        if (headerDue_) {
            out << now() << "  " << allTxtMHz(dialFrequency) << " MHz  ZEL" << Qt::endl;
            headerDue_ = false;
        }
        out << line << Qt::endl;
    });
}

void TextLogs::writeMsgTxt(QStringView text, int snr, int offset, Radio::Frequency dialFrequency, QLocale const &locale)
{
    if (!writeLogs_())
        return;
    append(kDirectedTxt, uiTr("File Open Error"), Report::OncePerStreak, [&](QTextStream &out) {
        out << now() << '\t' << Radio::frequency_MHz_string(dialFrequency, locale) << '\t' << offset << '\t'
            << Varicode::formatSNR(snr) << '\t' << text << Qt::endl;
    });
}

void TextLogs::writeTransmitEntry(QString const &fileName, Radio::Frequency dialFrequency, int periodSeconds,
                                  QString const &frame, int bits, int submode)
{
    if (!writeLogs_())
        return;
    QDateTime time = clock_();
    // Moves the time back to the start of its period: at second 23 with a period of 15, 23 % 15 is
    // 8 and the entry shows second 15. The test above also keeps a zero period out of the
    // remainder.
    if (periodSeconds > 0)
        time = time.addSecs(-(time.time().second() % periodSeconds));
    QString const message = DecodedText(frame, bits, submode).message();
    append(fileName, uiTr("Log File Error"), Report::EveryFailure, [&](QTextStream &out) {
        out << time.toString(kTimeFormat) << "  Transmitting " << allTxtMHz(dialFrequency) << " MHz  ZEL:  " << message
            << Qt::endl;
    });
}

void TextLogs::writeFrequencyEntry(QString const &fileName, Radio::Frequency dialFrequency)
{
    if (!writeLogs_())
        return;
    append(fileName, uiTr("Log File Error"), Report::EveryFailure,
           [&](QTextStream &out) { out << now() << "  " << allTxtMHz(dialFrequency) << " MHz  ZEL" << Qt::endl; });
}

bool TextLogs::eraseAllTxt(Confirm const &confirm)
{
    if (!confirm(uiTr("Confirm Erase"), uiTr("Are you sure you want to erase file ALL.TXT?")))
        return false;
    QFile::remove(dataDirectory_().absoluteFilePath(kAllTxt));
    // The next line written to ALL.TXT is again preceded by the time and frequency header.
    headerDue_ = true;
    return true;
}

bool TextLogs::eraseAdifLog(Confirm const &confirm, LogBook &logBook)
{
    if (!confirm(uiTr("Confirm Erase"), uiTr("Are you sure you want to erase file quorvex_log.adi?")))
        return false;
    QFile::remove(dataDirectory_().absoluteFilePath(kAdifLog));
    // Comes after the removal; the other way round, init would run with the old file still in
    // place.
    logBook.init();
    return true;
}

// The returned function keeps the plain parent pointer, so it must not be called after that widget
// is gone. An answer other than Yes counts as a refusal.
TextLogs::Confirm TextLogs::confirmWithBox(QWidget *parent)
{
    return [parent](QString const &text, QString const &informative) {
        return ZELMessageBox::query_message(parent, text, informative) == QMessageBox::Yes;
    };
}

void TextLogs::showFailuresOn(QWidget *parent)
{
    // With parent as context the connection ends when that widget is destroyed. A second call
    // would add a second connection and show each failure twice.
    connect(this, &TextLogs::writeFailed, parent, [parent](QString const &title, QString const &informative) {
        ZELMessageBox::warning_message(parent, title, informative);
    });
}
