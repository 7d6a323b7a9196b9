#pragma once
// The receive log "ALL.TXT" and the directed-message log "DIRECTED.TXT" in the data directory,
// and the two erase actions. The main window's writers and menu slots call these with their
// state; a failed write is reported through writeFailed, always from a fresh event so that no
// modal box runs inside the decode handling that wrote the line.
#include "Radio.h"

#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringView>

#include <functional>

class LogBook;
class QWidget;

class TextLogs : public QObject
{
    Q_OBJECT

public:
    using DataDirectory = std::function<QDir()>; // the settings store's writable data location
    using Clock = std::function<QDateTime()>;    // drift-corrected UTC
    using Setting = std::function<bool()>;       // "WriteLogs", asked at every write
    using Confirm = std::function<bool(QString const &text, QString const &informative)>; // true for Yes

    TextLogs(DataDirectory dataDirectory, Setting writeLogs, Clock clock = {}, QObject *parent = nullptr);

    // The header-due flag: a time and frequency line is written before the next decode line.
    void setHeaderDue(bool due) { headerDue_ = due; }
    bool headerDue() const { return headerDue_; }

    // A decode line, preceded by the header line when one is due.
    void writeAllTxt(QStringView line, Radio::Frequency dialFrequency);
    // A directed message: time, dial frequency in the locale's notation, offset, SNR, text.
    void writeMsgTxt(QStringView text, int snr, int offset, Radio::Frequency dialFrequency,
                     QLocale const &locale = QLocale());
    // The frame being sent, at the start of its period, unpacked as a received frame would be.
    void writeTransmitEntry(QString const &fileName, Radio::Frequency dialFrequency, int periodSeconds,
                            QString const &frame, int bits, int submode);
    // A change of the receive dial frequency.
    void writeFrequencyEntry(QString const &fileName, Radio::Frequency dialFrequency);

    // The menu actions: after a Yes to "Confirm Erase" the file goes; erasing ALL.TXT makes a
    // header due, erasing the ADIF log reloads the log book. True when the operator said Yes.
    bool eraseAllTxt(Confirm const &confirm);
    bool eraseAdifLog(Confirm const &confirm, LogBook &logBook);

    // The program's question box and warning box on a parent window.
    static Confirm confirmWithBox(QWidget *parent);
    void showFailuresOn(QWidget *parent);

    // The real-number form of the dial frequency in receive-log lines (14.078, 7.0785, 0).
    static QString allTxtMHz(Radio::Frequency dialFrequency);

signals:
    // A write could not open its file or write a whole line; title and informative text of the
    // warning to show.
    void writeFailed(QString const &title, QString const &informative);

private:
    enum class Report {
        OncePerStreak, // at most one box per file until a write to it succeeds
        EveryFailure,
    };
    // Opens the file, runs write on a stream and closes it; reports failures.
    bool append(QString const &fileName, QString const &title, Report report,
                std::function<void(class QTextStream &)> const &write);
    QString now() const;

    DataDirectory dataDirectory_;
    Setting writeLogs_;
    Clock clock_;
    bool headerDue_ = true;
    QHash<QString, bool> failureShown_;
};
