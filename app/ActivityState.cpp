/*
 * Converts one window's activity to JSON and back, and edits the document that keeps one entry per
 * configuration. A save goes from bandNames and bandJson through entryJson and documentWith to
 * writeDocument; a load goes from readDocument through entryOf to restore. Nothing is remembered
 * between calls: the functions take values and return new ones. The key strings are the only link
 * between the two directions, so a key changed in activityJson, callJson, bandJson or entryJson
 * must be changed in restore too.
 */
#include "ActivityState.h"

#include "qt_helpers.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace activity_state {
namespace {
// The clock shows years up to 9999; larger numbers cannot be a time of this program.
constexpr double kLatestMs = 253402300799999.0;

// The map's key travels inside the record, because bandJson puts the records of all offsets into
// one flat array. Fields left out here, such as shouldDisplay and messageBufferKey, come back with
// their defaults.
QJsonObject activityJson(int key, UI_Constructor::ActivityDetail const &d)
{
    return QJsonObject{
        {QStringLiteral("key"), key},
        {QStringLiteral("lowConfidence"), d.isLowConfidence},
        {QStringLiteral("compound"), d.isCompound},
        {QStringLiteral("directed"), d.isDirected},
        {QStringLiteral("buffered"), d.isBuffered},
        {QStringLiteral("bits"), d.bits},
        {QStringLiteral("dial"), d.dial},
        {QStringLiteral("offset"), d.offset},
        {QStringLiteral("text"), d.text},
        {QStringLiteral("time"), timeToJson(d.utcTimestamp)},
        {QStringLiteral("snr"), d.snr},
        {QStringLiteral("tdrift"), double(d.tdrift)},
        {QStringLiteral("submode"), d.submode},
    };
}

// The map's key is stored beside d.call, so restore can file the station under the same key even
// where the two differ.
QJsonObject callJson(QString const &key, UI_Constructor::CallDetail const &d)
{
    return QJsonObject{
        {QStringLiteral("key"), key},
        {QStringLiteral("call"), d.call},
        {QStringLiteral("through"), d.through},
        {QStringLiteral("grid"), d.grid},
        {QStringLiteral("dial"), d.dial},
        {QStringLiteral("offset"), d.offset},
        {QStringLiteral("cqTime"), timeToJson(d.cqTimestamp)},
        {QStringLiteral("ackTime"), timeToJson(d.ackTimestamp)},
        {QStringLiteral("time"), timeToJson(d.utcTimestamp)},
        {QStringLiteral("snr"), d.snr},
        {QStringLiteral("bits"), d.bits},
        {QStringLiteral("tdrift"), double(d.tdrift)},
        {QStringLiteral("submode"), d.submode},
    };
}

// A number truncated toward zero, within the clock's range; 0 for anything else.
qint64 truncatedMs(QJsonValue const &value)
{
    // Null, strings and missing values all end here as 0, which timeFromJson and restore treat as
    // no time.
    if (!value.isDouble())
        return 0;
    double const v = value.toDouble();
    // The range must be tested before the cast, since converting a double that qint64 cannot hold
    // is undefined. In this negated form the test also turns away NaN, for which both comparisons
    // are false.
    if (!(v > -kLatestMs && v < kLatestMs))
        return 0;
    return static_cast<qint64>(v);
}

// A number as a float; 0 for anything a float cannot hold.
float toFloat(QJsonValue const &value)
{
    // The limit is a little under the largest float (about 3.4e38), so the conversion stays in
    // range: 1e39 gives 0, and so does a value that is not a number.
    double const v = value.toDouble();
    return v > -3.0e38 && v < 3.0e38 ? float(v) : 0.f;
}
} // namespace

bool isKnownSubmode(int submode)
{
    // The values are not a range: 3, 5, 6 and 7 are refused. restore uses this to drop records.
    return submode == 0 || submode == 1 || submode == 2 || submode == 4 || submode == 8;
}

QJsonValue timeToJson(QDateTime const &time)
{
    // timeFromJson turns this null back into an invalid time, so a station without an
    // acknowledgement time keeps none after a reload.
    if (!time.isValid())
        return QJsonValue{QJsonValue::Null};
    // A double holds whole numbers exactly up to 2^53, about 9.0e15, far above kLatestMs, so no
    // millisecond is lost.
    return double(time.toMSecsSinceEpoch());
}

QDateTime timeFromJson(QJsonValue const &value, qint64 shiftMs)
{
    qint64 const ms = truncatedMs(value);
    // This catches both the 0 that truncatedMs gives for unusable input and real numbers that
    // truncate to it, such as 0.9.
    if (ms <= 0)
        return {};
    // The sum needs its own check, because the shift can carry a good time out of range: 1000 with
    // a shift of -1000 gives 0, an invalid time.
    qint64 const shifted = ms + shiftMs;
    if (shifted <= 0 || shifted > qint64(kLatestMs))
        return {};
    return QDateTime::fromMSecsSinceEpoch(shifted, Qt::UTC);
}

namespace {
// Each outer map has the same keys, and under each key a map shared with the other's.
template <typename Map>
bool sharedByBand(Map const &a, Map const &b)
{
    // isSharedWith compares the data blocks, not the contents. Maps filled separately with equal
    // contents therefore count as different, which costs the caller a full comparison but never
    // hides a change.
    if (a.isSharedWith(b))
        return true;
    if (a.size() != b.size())
        return false;
    // Both iterators can run in step because QMap iterates in ascending key order, and the size
    // check above keeps j from passing the end of b.
    for (auto i = a.cbegin(), j = b.cbegin(); i != a.cend(); ++i, ++j)
        if (i.key() != j.key() || !i.value().isSharedWith(j.value()))
            return false;
    return true;
}
} // namespace

bool sameState(Snapshot const &a, Snapshot const &b)
{
    // The activity maps are compared by sharing and everything else by value. A false result means
    // only "perhaps different"; Writer::save then compares the serialised entries.
    return sharedByBand(a.bandActivityByBand, b.bandActivityByBand) &&
           sharedByBand(a.callActivityByBand, b.callActivityByBand) && a.rxTextByBand == b.rxTextByBand &&
           a.outgoingText == b.outgoingText && a.dialFreq == b.dialFreq && a.offset == b.offset &&
           a.submode == b.submode && a.hb == b.hb && a.hbAck == b.hbAck && a.multiDecode == b.multiDecode;
}

QStringList bandNames(Snapshot const &s)
{
    // A band found in just one of the maps still gets its name in. The order is that of strings:
    // "20m", "40m" and "160m", "20m" together give "160m", "20m", "40m".
    QStringList names = s.bandActivityByBand.keys();
    names += s.callActivityByBand.keys();
    names += s.rxTextByBand.keys();
    names.sort();
    names.removeDuplicates();
    return names;
}

QJsonObject bandJson(BandActivity const &band, CallActivity const &stations, QString const &rxText)
{
    // Frames under one key become separate records in their list order: two frames at 1500 give
    // two records with key 1500, which restore appends to one list again. A key with an empty list
    // leaves no record.
    QJsonArray activity;
    for (auto it = band.cbegin(); it != band.cend(); ++it)
        for (auto const &d : it.value())
            activity.append(activityJson(it.key(), d));
    QJsonArray calls;
    for (auto it = stations.cbegin(); it != stations.cend(); ++it)
        calls.append(callJson(it.key(), it.value()));
    return QJsonObject{{QStringLiteral("bandActivity"), activity},
                       {QStringLiteral("callActivity"), calls},
                       {QStringLiteral("rxText"), rxText}};
}

// Takes the band entries ready made, so that Writer::save can reuse those of unchanged bands. A
// change in any field here makes the entry differ from the last one written.
QJsonObject entryJson(Snapshot const &s, QJsonObject const &bands)
{
    return QJsonObject{
        {QStringLiteral("bands"), bands},
        {QStringLiteral("outgoingText"), s.outgoingText},
        {QStringLiteral("dialFreq"), double(s.dialFreq)},
        {QStringLiteral("offset"), s.offset},
        {QStringLiteral("submode"), s.submode},
        {QStringLiteral("hb"), s.hb},
        {QStringLiteral("hbAck"), s.hbAck},
        {QStringLiteral("multiDecode"), s.multiDecode},
    };
}

QJsonObject entryJson(Snapshot const &s)
{
    QJsonObject bands;
    // value() gives an empty map or string where a band is missing from one of the maps, so each
    // band entry has all three parts.
    for (auto const &name : bandNames(s))
        bands.insert(name, bandJson(s.bandActivityByBand.value(name), s.callActivityByBand.value(name),
                                    s.rxTextByBand.value(name)));
    return entryJson(s, bands);
}

// Equal objects give equal bytes, which Writer::save relies on to detect an unchanged entry.
QByteArray compact(QJsonObject const &object) { return QJsonDocument{object}.toJson(QJsonDocument::Compact); }

QJsonObject documentWith(QJsonObject const &root, QString const &configurationName, QJsonObject entry, qint64 nowMs)
{
    QJsonObject document = root;
    // A missing "configurations" reads as an empty object, so the first save into an empty root
    // creates it.
    QJsonObject configurations = document.value(QStringLiteral("configurations")).toObject();
    // The time is added only now, to this function's own copy of the entry. Inside entryJson it
    // would make every entry differ from the last and defeat the comparison in Writer::save.
    entry.insert(QStringLiteral("savedAt"), timeToJson(QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC)));
    configurations.insert(configurationName, entry);
    document.insert(QStringLiteral("version"), 1);
    document.insert(QStringLiteral("configurations"), configurations);
    return document;
}

namespace {
// `root` with its configurations as `change` leaves them; a document without them is kept as it is.
template <typename Change>
QJsonObject withConfigurations(QJsonObject const &root, Change change)
{
    auto const value = root.value(QStringLiteral("configurations"));
    if (!value.isObject())
        return root;
    // toObject returns a copy, so the changed object has to be inserted into the document again
    // below.
    QJsonObject configurations = value.toObject();
    change(configurations);
    QJsonObject document = root;
    document.insert(QStringLiteral("configurations"), configurations);
    return document;
}
} // namespace

QJsonObject withEntryRenamed(QJsonObject const &root, QString const &from, QString const &to)
{
    if (from == to)
        return root;
    return withConfigurations(root, [&](QJsonObject &configurations) {
        // The entry is taken out before `to` is cleared. With entries A and B, renaming A to B
        // leaves A's entry under B; if A has no entry, B's old one is still removed and nothing
        // takes its place.
        QJsonValue const entry = configurations.take(from);
        configurations.remove(to);
        if (!entry.isUndefined())
            configurations.insert(to, entry);
    });
}

QJsonObject withoutEntry(QJsonObject const &root, QString const &configurationName)
{
    return withConfigurations(root, [&](QJsonObject &configurations) { configurations.remove(configurationName); });
}

bool writeDocument(QString const &path, QJsonObject const &document, QString *error)
{
    return writeFileWhole(path, compact(document), error);
}

ReadResult readDocument(QString const &path)
{
    // The status starts as NotOpened, so a file that is absent or cannot be opened needs no
    // further step.
    ReadResult result;
    QFile file{path};
    if (!file.open(QIODevice::ReadOnly))
        return result;
    auto const document = QJsonDocument::fromJson(file.readAll());
    // Text that does not parse gives a null document, so this one test covers damaged JSON, an
    // empty file and a top level that is an array. The root stays empty.
    if (!document.isObject()) {
        result.status = ReadResult::NotAnObject;
        return result;
    }
    result.status = ReadResult::Read;
    result.root = document.object();
    return result;
}

QJsonObject entryOf(QJsonObject const &root, QString const &configurationName)
{
    return root.value(QStringLiteral("configurations")).toObject().value(configurationName).toObject();
}

Restored restore(QJsonObject const &entry, qint64 nowMs)
{
    Restored restored;
    qint64 const savedAt = truncatedMs(entry.value(QStringLiteral("savedAt")));
    // The shift leaves out the time between save and load. With savedAt 1000000 and now 1600000 it
    // is 600000, so a frame heard at 940000 returns as 1540000 and is 60 seconds old, as it was
    // when saved.
    qint64 const shift = savedAt > 0 && nowMs > savedAt ? nowMs - savedAt : 0;

    auto const bands = entry.value(QStringLiteral("bands")).toObject();
    for (auto band = bands.constBegin(); band != bands.constEnd(); ++band) {
        auto const b = band.value().toObject();
        BandActivity activity;
        for (auto const &element : b.value(QStringLiteral("bandActivity")).toArray()) {
            auto const o = element.toObject();
            UI_Constructor::ActivityDetail d;
            // The conversions give false, 0 or an empty string for a missing or mistyped value, so
            // one bad field does not cost the whole record.
            d.isLowConfidence = o.value(QStringLiteral("lowConfidence")).toBool();
            d.isCompound = o.value(QStringLiteral("compound")).toBool();
            d.isDirected = o.value(QStringLiteral("directed")).toBool();
            d.isBuffered = o.value(QStringLiteral("buffered")).toBool();
            d.bits = o.value(QStringLiteral("bits")).toInt();
            d.dial = o.value(QStringLiteral("dial")).toInt();
            d.offset = o.value(QStringLiteral("offset")).toInt();
            d.text = o.value(QStringLiteral("text")).toString();
            d.utcTimestamp = timeFromJson(o.value(QStringLiteral("time")), shift);
            d.snr = o.value(QStringLiteral("snr")).toInt();
            d.tdrift = toFloat(o.value(QStringLiteral("tdrift")));
            d.submode = o.value(QStringLiteral("submode")).toInt();
            if (!isKnownSubmode(d.submode))
                continue; // the views would throw on it
            // operator[] creates the list at the first record of a key; later ones are appended in
            // file order.
            activity[o.value(QStringLiteral("key")).toInt()].append(d);
        }
        CallActivity calls;
        for (auto const &element : b.value(QStringLiteral("callActivity")).toArray()) {
            auto const o = element.toObject();
            UI_Constructor::CallDetail d;
            d.call = o.value(QStringLiteral("call")).toString();
            d.through = o.value(QStringLiteral("through")).toString();
            d.grid = o.value(QStringLiteral("grid")).toString();
            d.dial = o.value(QStringLiteral("dial")).toInt();
            d.offset = o.value(QStringLiteral("offset")).toInt();
            d.cqTimestamp = timeFromJson(o.value(QStringLiteral("cqTime")), shift);
            d.ackTimestamp = timeFromJson(o.value(QStringLiteral("ackTime")), shift);
            d.utcTimestamp = timeFromJson(o.value(QStringLiteral("time")), shift);
            d.snr = o.value(QStringLiteral("snr")).toInt();
            d.bits = o.value(QStringLiteral("bits")).toInt();
            d.tdrift = toFloat(o.value(QStringLiteral("tdrift")));
            d.submode = o.value(QStringLiteral("submode")).toInt();
            if (!isKnownSubmode(d.submode))
                continue;
            // When two records carry the same key, the later one replaces the earlier.
            calls.insert(o.value(QStringLiteral("key")).toString(), d);
        }
        // All three maps receive the band even if it is empty, so they hold the same set of names.
        restored.bandActivityByBand.insert(band.key(), activity);
        restored.callActivityByBand.insert(band.key(), calls);
        restored.rxTextByBand.insert(band.key(), b.value(QStringLiteral("rxText")).toString());
    }
    restored.outgoingText = entry.value(QStringLiteral("outgoingText")).toString();
    return restored;
}

} // namespace activity_state
