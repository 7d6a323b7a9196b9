#pragma once
// The activity state file "activity-state.json": per named configuration, what was heard on
// every band (band activity, call activity, the receive text) and the compose text, so that a new
// main window shows them again with the ages they had. These functions hold the file's rules; the
// window's members that use them are in screenState.cpp.
#include "UI_Constructor.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>

namespace activity_state {

using BandActivity = UI_Constructor::BandActivity;
using CallActivity = UI_Constructor::CallActivity;

inline constexpr char const *kScreenStateFile = "activity-state.json";

// What one main window writes for its configuration.
struct Snapshot
{
    QMap<QString, BandActivity> bandActivityByBand;
    QMap<QString, CallActivity> callActivityByBand;
    QMap<QString, QString> rxTextByBand;
    QString outgoingText;
    Radio::Frequency dialFreq = 0;
    int offset = 0;
    int submode = 0;
    bool hb = false;
    bool hbAck = false;
    bool multiDecode = false;
};

// What loading brings back.
struct Restored
{
    QMap<QString, BandActivity> bandActivityByBand;
    QMap<QString, CallActivity> callActivityByBand;
    QMap<QString, QString> rxTextByBand;
    QString outgoingText;
};

bool isKnownSubmode(int submode); // 0, 1, 2, 4 or 8

// A time as stored: ms since the epoch, null for an invalid time.
QJsonValue timeToJson(QDateTime const &time);
// A number above 0 (within the years the clock can show) plus the shift; anything else, 0 and
// negative numbers included, is an invalid time.
QDateTime timeFromJson(QJsonValue const &value, qint64 shiftMs);

// True only when both give the same entry for certain: every band's maps are shared (unchanged
// copies of one another) and all else is equal. Cheap: nothing is serialised.
bool sameState(Snapshot const &a, Snapshot const &b);

// The band names of a snapshot: the keys of its three maps, each once, in ascending order.
QStringList bandNames(Snapshot const &snapshot);

// One band's entry.
QJsonObject bandJson(BandActivity const &activity, CallActivity const &calls, QString const &rxText);

// The configuration entry, without "savedAt": from band entries already made, or building them.
QJsonObject entryJson(Snapshot const &snapshot, QJsonObject const &bands);
QJsonObject entryJson(Snapshot const &snapshot);
QByteArray compact(QJsonObject const &object);

// The document to write: `root` with the entry (plus "savedAt") under the configuration's name
// and "version" 1; every other key and configuration is kept as it was.
QJsonObject documentWith(QJsonObject const &root, QString const &configurationName, QJsonObject entry, qint64 nowMs);

// The document with the entry of configuration `from` moved to `to`, as a rename of the
// configuration takes its activity along: an entry `to` held before is dropped (it belonged to a
// configuration of that name that no longer exists). Everything else is kept.
QJsonObject withEntryRenamed(QJsonObject const &root, QString const &from, QString const &to);
// The document without the entry of a deleted configuration.
QJsonObject withoutEntry(QJsonObject const &root, QString const &configurationName);

// Writes the document through a save file; false with the file's error text when any step fails
// (the previous file then stays).
bool writeDocument(QString const &path, QJsonObject const &document, QString *error);

struct ReadResult
{
    enum Status { NotOpened, NotAnObject, Read } status = NotOpened;
    QJsonObject root;
};
ReadResult readDocument(QString const &path);

// The configuration's entry; empty when any level is missing or of another type.
QJsonObject entryOf(QJsonObject const &root, QString const &configurationName);

// The restored activity of an entry, every time moved forward by now minus "savedAt" (no shift
// for a "savedAt" that is missing, 0, negative or later than now). Records of an unknown submode
// are skipped.
Restored restore(QJsonObject const &entry, qint64 nowMs);

} // namespace activity_state
