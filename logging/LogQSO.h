#pragma once
// The log-contact dialog: the operator completes and confirms one contact, which is appended to
// the ADIF log and the text log "quorvex.log" and then handed on through acceptQSO. It floats
// above the main window and is never modal. What it reads of the settings store comes in as
// Inputs (the data directory and the band table).
#include "ContactLog.h"
#include "Radio.h"

#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QList>
#include <QScopedPointer>
#include <QString>
#include <QVariantMap>

#include <functional>

class QLineEdit;
class QSettings;
class Ui_LogQSO;

class LogQSO : public QDialog
{
    Q_OBJECT

public:
    struct Inputs
    {
        std::function<QDir()> dataDirectory;               // the writable data location
        std::function<QString(Radio::Frequency)> bandName; // the band table's band of a frequency
        std::function<QDateTime()> clock;                  // drift-corrected UTC; default the program's
    };

    // What the main window knows of the station a contact is logged with.
    struct CallActivity
    {
        bool known = false;
        QString grid;
        int snr = -99;
    };

    LogQSO(QString const &programTitle, QSettings *settings, Inputs inputs, QWidget *parent = nullptr);
    ~LogQSO() override;

    // Fills and shows the dialog, but only while it is hidden.
    void initLogQSO(QString const &hisCall, QString const &hisGrid, QString mode, QString const &rptSent,
                    QString const &rptRcvd, QDateTime const &dateTimeOn, QDateTime const &dateTimeOff,
                    Radio::Frequency dialFreq, QString const &myCall, QString const &myGrid, QString const &opCall,
                    QString const &comments);

    // The main window's opening rules for the selected station: the start time from the
    // contact start times or now (contactStart is the window's member, kept until cleared), the
    // end now but not before the start, no group call, the grid and sent report from call
    // activity, the same callsign only shown again. opCall is the operator callsign (the
    // station callsign when none is set), selectedText the receive text selected now.
    void openFor(QString const &callsign, std::function<QDateTime(QString const &)> const &startTimeOf,
                 QDateTime &contactStart, QString &sentReport,
                 std::function<CallActivity(QString const &)> const &callActivity, Radio::Frequency dialPlusOffset,
                 QString const &myCall, QString const &myGrid, QString const &opCall, QString const &selectedText);

    QString currentCall() const;
    // Puts text into the focused line edit (after a blank when it holds text); false when the
    // focus is on anything but a plain line edit.
    bool acceptText(QString const &text);

    void createAdditionalField(QString const &key = {}, QString const &value = {});
    void resetAdditionalFields();
    QVariantMap collectAdditionalFields() const;

    void loadSettings();
    void storeSettings() const;

    // For the main window's close: writes contacts kept after a failed write; while some stay
    // unwritten a box lists them (with Retry). True when nothing is left unwritten.
    bool writeKeptContacts();

    // The text log's frequency column and the ADIF freq field: MHz with six decimals.
    static QString frequencyText(Radio::Frequency dialFreq);

public slots:
    // "Add to Log": writes both logs and emits acceptQSO; without a callsign a box says so and the
    // dialog stays open.
    void accept() override;

signals:
    void acceptQSO(QDateTime const &QSO_date_off, QString const &call, QString const &grid, Radio::Frequency dial_freq,
                   QString const &mode, QString const &submode, QString const &rpt_sent, QString const &rpt_received,
                   QString const &comments, QString const &name, QDateTime const &QSO_date_on,
                   QString const &operator_call, QString const &my_call, QString const &my_grid, QByteArray const &ADIF,
                   QVariantMap const &additionalFields);

protected:
    void hideEvent(QHideEvent *) override;

private slots:
    void on_add_new_field_button_pressed();
    void on_start_now_button_pressed();
    void on_end_now_button_pressed();

private:
    // Shows the failures of a write with Retry until it works or the operator gives up.
    void reportFailures(QList<ContactLogWriter::Failure> failures);

    QScopedPointer<Ui_LogQSO> ui_;
    QSettings *settings_;
    Inputs inputs_;
    QString retainedComments_;
    Radio::Frequency dialFreq_ = 0;
    QString myCall_;
    QString myGrid_;
    QDateTime dateTimeOn_;
    QDateTime dateTimeOff_;
    QList<QLineEdit *> additionalValueEditors_;
    QString textLogPath_; // fixed at the first logged contact
    ContactLogWriter writer_;
};
