#include "ADIF.h"

#include "CheckedAppend.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStringDecoder>

#include <algorithm>
#include <unordered_set>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#endif

Q_LOGGING_CATEGORY(adif_zel, "adif.zel", QtWarningMsg)

// clang-format off
QStringList const ADIF_FIELDS = {
    "APP", "ADDRESS", "ADDRESS_INTL", "AGE", "A_INDEX", "ANT_AZ", "ANT_EL", "ANT_PATH", "ARRL_SECT",
    "AWARD_SUBMITTED", "AWARD_GRANTED", "BAND", "BAND_RX", "CALL", "CHECK", "CLASS",
    "CLUBLOG_QSO_UPLOAD_DATE", "CLUBLOG_QSO_UPLOAD_STATUS", "CNTY", "COMMENT", "COMMENT_INTL", "CONT",
    "CONTACTED_OP", "CONTEST_ID", "COUNTRY", "COUNTRY_INTL", "CQZ", "CREDIT_SUBMITTED", "CREDIT_GRANTED",
    "DARC_DOK", "DISTANCE", "DXCC", "EMAIL", "EQ_CALL", "EQSL_QSLRDATE", "EQSL_QSLSDATE", "EQSL_QSL_RCVD",
    "EQSL_QSL_SENT", "FISTS", "FISTS_CC", "FORCE_INIT", "FREQ", "FREQ_RX", "GRIDSQUARE", "GUEST_OP",
    "HRDLOG_QSO_UPLOAD_DATE", "HRDLOG_QSO_UPLOAD_STATUS", "IOTA", "IOTA_ISLAND_ID", "ITUZ", "K_INDEX", "LAT",
    "LON", "LOTW_QSLRDATE", "LOTW_QSLSDATE", "LOTW_QSL_RCVD", "LOTW_QSL_SENT", "MAX_BURSTS", "MODE",
    "MS_SHOWER", "MY_ANTENNA", "MY_ANTENNA_INTL", "MY_CITY", "MY_CITY_INTL", "MY_CNTY", "MY_COUNTRY",
    "MY_COUNTRY_INTL", "MY_CQ_ZONE", "MY_DXCC", "MY_FISTS", "MY_GRIDSQUARE", "MY_IOTA", "MY_IOTA_ISLAND_ID",
    "MY_ITU_ZONE", "MY_LAT", "MY_LON", "MY_NAME", "MY_NAME_INTL", "MY_POSTAL_CODE", "MY_POSTAL_CODE_INTL",
    "MY_RIG", "MY_RIG_INTL", "MY_SIG", "MY_SIG_INTL", "MY_SIG_INFO", "MY_SIG_INFO_INTL", "MY_SOTA_REF",
    "MY_STATE", "MY_STREET", "MY_STREET_INTL", "MY_USACA_COUNTIES", "MY_VUCC_GRIDS", "NAME", "NAME_INTL",
    "NOTES", "NOTES_INTL", "NR_BURSTS", "NR_PINGS", "OPERATOR", "OWNER_CALLSIGN", "PFX", "PRECEDENCE",
    "PROP_MODE", "PUBLIC_KEY", "QRZCOM_QSO_UPLOAD_DATE", "QRZCOM_QSO_UPLOAD_STATUS", "QSLMSG", "QSLMSG_INTL",
    "QSLRDATE", "QSLSDATE", "QSL_RCVD", "QSL_RCVD_VIA", "QSL_SENT", "QSL_SENT_VIA", "QSL_VIA", "QSO_COMPLETE",
    "QSO_DATE", "QSO_DATE_OFF", "QSO_RANDOM", "QTH", "QTH_INTL", "REGION", "RIG", "RIG_INTL", "RST_RCVD",
    "RST_SENT", "RX_PWR", "SAT_MODE", "SAT_NAME", "SFI", "SIG", "SIG_INTL", "SIG_INFO", "SIG_INFO_INTL",
    "SILENT_KEY", "SKCC", "SOTA_REF", "SRX", "SRX_STRING", "STATE", "STATION_CALLSIGN", "STX", "STX_STRING",
    "SUBMODE", "SWL", "TEN_TEN", "TIME_OFF", "TIME_ON", "TX_PWR", "UKSMG", "USACA_COUNTIES", "VUCC_GRIDS",
    "WEB",
};
// clang-format on

namespace {
#ifdef Q_OS_WIN
constexpr char kLineEnd[] = "\r\n";
#else
constexpr char kLineEnd[] = "\n";
#endif

// The file's text: each line (its line end removed) decoded as UTF-8 when it is valid UTF-8 (what
// QSOToADIF writes), else as Latin-1 (what earlier versions wrote), and followed by a single "\n".
// utf8Spans gets the ranges of the text that came from UTF-8 lines holding non-ASCII characters,
// in order: the whole text when all of it is valid UTF-8 and perLine is false. perLine tells
// whether it was decoded line by line.
QString decodeLines(QByteArrayView bytes, QList<std::pair<qsizetype, qsizetype>> &utf8Spans, bool &perLine)
{
    auto ascii = [](QByteArrayView b) {
        for (char c : b)
            if (c & 0x80)
                return false;
        return true;
    };
    QString text;
    if (!perLine) {
        QStringDecoder whole(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = whole(bytes);
        if (!whole.hasError()) {
            text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            if (!text.isEmpty() && !text.endsWith(u'\n'))
                text += u'\n';
            if (!ascii(bytes))
                utf8Spans.append({0, text.size()});
            return text;
        }
        perLine = true;
    }
    text.clear();
    text.reserve(bytes.size() + 1);
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        qsizetype next = end < 0 ? bytes.size() : end + 1;
        if (end < 0)
            end = bytes.size();
        qsizetype stop = end;
        if (stop > start && bytes[stop - 1] == '\r')
            --stop;
        QByteArrayView const line(bytes.constData() + start, stop - start);
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString decoded = utf8(line);
        if (utf8.hasError()) {
            text += QString::fromLatin1(line);
        } else {
            if (!ascii(line))
                utf8Spans.append({text.size(), text.size() + decoded.size()});
            text += decoded;
        }
        text += u'\n';
        start = next;
    }
    return text;
}

// Equal but for the case of ASCII letters; markers and field names are ASCII.
bool equalsIgnoringAsciiCase(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= u'a' && x <= u'z')
            x = char16_t(x - u'a' + u'A');
        if (y >= u'a' && y <= u'z')
            y = char16_t(y - u'a' + u'A');
        if (x != y)
            return false;
    }
    return true;
}

// Walks ADI text by position. A tag is "<", a name of letters, digits and "_", then either ">" (a
// marker such as EOH or EOR) or ":", the length, optionally ":" and a one-character type, and
// ">". The value is the declared number of characters after the tag and is skipped whole, so
// markers or tags inside a value (a comment quoting received text) are not seen. Where a declared
// length runs past the next end marker and then does not end at a tag, the length is taken to be
// wrong and the value ends with that marker, as a plain text search would find it.
class Scanner
{
public:
    struct Tag
    {
        QStringView name;
        bool marker = false;
        QStringView value;
        bool endsAtMarker = false; // the value was cut at an end marker that also ends the section
    };

    using Spans = QList<std::pair<qsizetype, qsizetype>>;
    Scanner(QStringView text, QStringView endMarker, Spans const &utf8Spans)
        : t_{text}, endMarker_{endMarker}, utf8Spans_{utf8Spans}
    {}

    qsizetype pos() const { return pos_; }
    void setPos(qsizetype p) { pos_ = p; }
    // Whether the end of the text decided how a tag was read: more text after it could read
    // the tags seen so far otherwise.
    bool reachedEnd() const { return reachedEnd_; }

    // The next tag at or after the position; false at the end of the text.
    bool next(Tag &tag)
    {
        qsizetype const n = t_.size();
        while (pos_ < n) {
            qsizetype const lt = t_.indexOf(u'<', pos_);
            if (lt < 0) {
                pos_ = n;
                return false;
            }
            if (parseAt(lt, tag))
                return true;
            pos_ = lt + 1; // a stray "<": plain text
        }
        return false;
    }

private:
    static bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

    bool parseAt(qsizetype lt, Tag &tag)
    {
        qsizetype const n = t_.size();
        qsizetype i = lt + 1;
        while (i < n && t_[i].unicode() < 128 && isNameChar(t_[i]))
            ++i;
        if (i >= n)
            reachedEnd_ = true;
        if (i == lt + 1 || i >= n)
            return false;
        tag = Tag{};
        tag.name = t_.sliced(lt + 1, i - lt - 1);
        if (t_[i] == u'>') {
            tag.marker = true;
            pos_ = i + 1;
            return true;
        }
        if (t_[i] != u':')
            return false;
        qsizetype const gt = t_.indexOf(u'>', i + 1);
        if (gt < 0) {
            reachedEnd_ = true;
            return false;
        }
        QStringView spec = t_.sliced(i + 1, gt - i - 1);
        if (spec.contains(u'<') || spec.contains(u'\n'))
            return false;
        if (qsizetype const colon = spec.indexOf(u':'); colon >= 0) {
            if (spec.size() - colon - 1 != 1)
                return false; // not a one-character type indicator
            spec = spec.first(colon);
        }
        bool ok = false;
        int const count = spec.toInt(&ok);
        qsizetype const valueStart = gt + 1;
        pos_ = valueStart;
        if (!ok || count <= 0)
            return true; // a field whose value reads as empty
        qsizetype declaredEnd = valueStart + count;
        // Other programs count UTF-8 bytes rather than characters: in text read as UTF-8, where
        // that count ends at a tag too, it is the one meant (the character count would only add
        // trailing blanks).
        if (inUtf8(valueStart))
            if (qsizetype const e = utf8End(valueStart, count); e >= 0 && e < declaredEnd && endsAtTag(e))
                declaredEnd = e;
        if (declaredEnd > n)
            reachedEnd_ = true;
        qsizetype end = qMin<qsizetype>(declaredEnd, n);
        qsizetype const marker = nextMarker(valueStart);
        if (marker >= 0 && end > marker && (declaredEnd > n || !endsAtTag(declaredEnd))) {
            end = marker + endMarker_.size();
            tag.endsAtMarker = true;
        }
        tag.value = t_.sliced(valueStart, end - valueStart);
        pos_ = end;
        return true;
    }

    // The first end marker (ignoring case) at or after from, remembered while it lies ahead.
    qsizetype nextMarker(qsizetype from)
    {
        if (markerSearched_ && (marker_ < 0 || marker_ >= from) && markerFrom_ <= from)
            return marker_;
        marker_ = findMarker(from);
        markerFrom_ = from;
        markerSearched_ = true;
        return marker_;
    }

    // The first end marker at or after from, ignoring case.
    qsizetype findMarker(qsizetype from) const
    {
        qsizetype const m = endMarker_.size();
        for (qsizetype p = t_.indexOf(u'<', from); p >= 0; p = t_.indexOf(u'<', p + 1))
            if (p + m <= t_.size() && equalsIgnoringAsciiCase(t_.sliced(p, m), endMarker_))
                return p;
        return -1;
    }

    bool inUtf8(qsizetype p) const
    {
        auto it = std::upper_bound(utf8Spans_.cbegin(), utf8Spans_.cend(), p,
                                   [](qsizetype v, auto const &span) { return v < span.first; });
        return it != utf8Spans_.cbegin() && p < std::prev(it)->second;
    }

    // Where a value of count UTF-8 bytes starting at from ends, or -1 when no character ends there.
    qsizetype utf8End(qsizetype from, qsizetype count)
    {
        qsizetype const n = t_.size();
        qsizetype bytes = 0, i = from;
        while (bytes < count && i < n) {
            char16_t const c = t_[i].unicode();
            if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(t_[i + 1].unicode())) {
                bytes += 4;
                i += 2;
                continue;
            }
            bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
            ++i;
        }
        if (bytes < count)
            reachedEnd_ = true;
        return bytes == count ? i : -1;
    }

    // Whether only blanks stand between p and the next "<" or the end of the text.
    bool endsAtTag(qsizetype p)
    {
        qsizetype const n = t_.size();
        if (p > n) {
            reachedEnd_ = true;
            return false;
        }
        while (p < n && t_[p].isSpace())
            ++p;
        if (p == n)
            reachedEnd_ = true;
        return p == n || t_[p] == u'<';
    }

    QStringView t_;
    QStringView endMarker_;
    Spans const &utf8Spans_;
    qsizetype pos_ = 0;
    qsizetype marker_ = -1;
    qsizetype markerFrom_ = 0;
    bool markerSearched_ = false;
    bool reachedEnd_ = false;
};

bool is(QStringView name, QLatin1StringView what)
{
    if (name.size() != what.size())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        char16_t c = name[i].unicode();
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - u'a' + u'A');
        if (c != what[i].unicode())
            return false;
    }
    return true;
}

// A plain file's bytes (a device or pipe in the log's place, such as a symlink to /dev/full,
// would be read without end); false when it is none or cannot be read.
bool readPlainFile(QString const &path, QByteArray &bytes)
{
    bytes.clear();
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    return true;
}

size_t hashOf(QByteArrayView bytes) { return qHash(bytes, size_t(0x5eed)); }
} // namespace

ADIF::FileStamp ADIF::FileStamp::of(QString const &path)
{
    FileStamp stamp;
    stamp.takenMs = QDateTime::currentMSecsSinceEpoch();
#ifdef Q_OS_LINUX
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = quint64(st.st_dev);
    stamp.inode = quint64(st.st_ino);
    stamp.size = qint64(st.st_size);
    stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
#else
    QFileInfo const info(path);
    if (!info.exists())
        return stamp;
    stamp.exists = true;
    stamp.size = info.size();
    stamp.modifiedNs = info.lastModified().toMSecsSinceEpoch() * 1000000;
    stamp.changedNs = info.metadataChangeTime().toMSecsSinceEpoch() * 1000000;
#endif
    return stamp;
}

bool ADIF::FileStamp::recent() const
{
    if (!exists)
        return false;
    // Two seconds of resolution and one of margin; a time ahead of the clock counts as recent.
    qint64 const since = (takenMs - 3000) * 1000000;
    return modifiedNs > since || changedNs > since;
}

void ADIF::init(QString const &filename)
{
    filename_ = filename;
    data_.clear();
    added_.clear();
    seenValid_ = false;
}

void ADIF::load()
{
    FileStamp const stamp = FileStamp::of(filename_);
    QByteArray bytes;
    bool const readable = readPlainFile(filename_, bytes);
    reload(stamp, readable, bytes);
}

void ADIF::reload(FileStamp const &stamp, bool readable, QByteArray &bytes)
{
    data_.clear();
    added_.clear();
    seen_ = Seen{};
    seen_.stamp = stamp;
    seen_.readable = readable;
    if (readable) {
        seen_.size = bytes.size();
        seen_.hash = hashOf(bytes);
        readRecords(bytes, 0, false, nullptr);
    }
    seenValid_ = true;
}

ADIF::Refresh ADIF::refresh(QString const &filename)
{
    Refresh r;
    // What add put in is the most recent contact of its call: taken out last added first.
    for (auto call = added_.crbegin(); call != added_.crend(); ++call)
        if (auto const it = data_.constFind(*call); it != data_.cend())
            data_.erase(it);
    r.changed = !added_.isEmpty();
    added_.clear();
    if (filename != filename_ || !seenValid_) {
        init(filename);
        load();
        r.changed = r.reloaded = true;
        return r;
    }

    // The stamp is taken before the read: a change after it shows in the next stamp.
    FileStamp const stamp = FileStamp::of(filename_);
    if (stamp == seen_.stamp && !seen_.stamp.recent())
        return r;
    QByteArray bytes;
    bool const readable = readPlainFile(filename_, bytes);
    size_t const hash = readable ? hashOf(bytes) : 0;
    if (readable == seen_.readable && (!readable || (bytes.size() == seen_.size && hash == seen_.hash))) {
        seen_.stamp = stamp; // the same content
        return r;
    }
    r.changed = true;
    qsizetype const size = bytes.size();
    if (readable && seen_.readable && seen_.appendable && size > seen_.size &&
        hashOf(QByteArrayView(bytes).first(seen_.size)) == seen_.hash &&
        readRecords(bytes, seen_.size, true, &r.appended)) {
        seen_.stamp = stamp;
        seen_.size = size;
        seen_.hash = hash;
        return r;
    }
    reload(stamp, readable, bytes);
    r.reloaded = true;
    return r;
}

bool ADIF::readRecords(QByteArray &bytes, qsizetype from, bool append, QStringList *calls)
{
    Scanner::Spans utf8Spans;
    bool perLine = append && seen_.perLine;
    QString const text = decodeLines(QByteArrayView(bytes).sliced(from), utf8Spans, perLine);
    // Text that is not valid UTF-8 after a file that was reads all of the file line by line.
    if (append && perLine && !seen_.perLine)
        return false;
    bool const endsWithLine = bytes.size() > from && bytes.back() == '\n';
    bytes = QByteArray{}; // only the text is needed now: the bytes go before the table grows
    QStringView const all{text};
    Scanner::Tag tag;

    // Header: present unless the file starts with "<"; it ends with the EOH marker. Without one,
    // everything is read as records. What is appended is records.
    qsizetype start = 0;
    bool headerEnded = append || (!all.isEmpty() && all.front() == u'<');
    bool reachedEnd = false;
    if (!headerEnded && !all.isEmpty()) {
        Scanner header(all, u"<eoh>", utf8Spans);
        while (header.next(tag)) {
            if ((tag.marker && is(tag.name, QLatin1StringView("EOH"))) || tag.endsAtMarker) {
                start = header.pos();
                headerEnded = true;
                break;
            }
        }
        reachedEnd = header.reachedEnd();
    }

    enum Field { Call, Band, Mode, Submode, Grid, Date, Name, Comment, FieldCount };
    static QLatin1StringView const names[FieldCount] = {QLatin1StringView("CALL"),       QLatin1StringView("BAND"),
                                                        QLatin1StringView("MODE"),       QLatin1StringView("SUBMODE"),
                                                        QLatin1StringView("GRIDSQUARE"), QLatin1StringView("QSO_DATE"),
                                                        QLatin1StringView("NAME"),       QLatin1StringView("COMMENT")};
    QStringView fields[FieldCount];
    bool seen[FieldCount] = {};
    // Bands, modes, dates and the like repeat from record to record: one shared copy of each.
    struct Hash
    {
        using is_transparent = void;
        size_t operator()(QStringView v) const { return qHash(v); }
    };
    struct Equal
    {
        using is_transparent = void;
        bool operator()(QStringView a, QStringView b) const { return a == b; }
    };
    std::unordered_set<QString, Hash, Equal> pool;
    auto shared = [&pool](QStringView v) {
        if (v.isEmpty())
            return QString{};
        auto it = pool.find(v);
        if (it == pool.end())
            it = pool.insert(v.toString()).first;
        return *it;
    };
    auto flush = [&] {
        if (seen[Call] && !fields[Call].isEmpty()) {
            QString const call = shared(fields[Call]);
            insert(call, shared(fields[Band]), shared(fields[Mode]), shared(fields[Submode]), shared(fields[Grid]),
                   shared(fields[Date]), fields[Name].toString(), fields[Comment].toString());
            if (calls)
                *calls << call;
        }
        for (int f = 0; f < FieldCount; ++f) {
            fields[f] = {};
            seen[f] = false;
        }
    };

    Scanner records(all, u"<eor>", utf8Spans);
    records.setPos(start);
    qsizetype recordEnd = start; // where the last record (or the header) ended
    bool any = false;
    while (records.next(tag)) {
        if (tag.marker) {
            if (is(tag.name, QLatin1StringView("EOR"))) {
                flush();
                any = false;
                recordEnd = records.pos();
            }
            continue;
        }
        any = true;
        for (int f = 0; f < FieldCount; ++f)
            if (!seen[f] && tag.name.size() == names[f].size() && is(tag.name, names[f])) {
                seen[f] = true;
                fields[f] = tag.value;
                break;
            }
        if (tag.endsAtMarker) {
            flush();
            any = false;
            recordEnd = records.pos();
        }
    }
    if (any)
        flush();

    // Bytes appended later read alone as in the whole file when this text ends with a whole line
    // after the end of a record (or of the header), and the end of the text decided nothing.
    bool const blankAfter = std::all_of(all.begin() + recordEnd, all.end(), [](QChar c) { return c.isSpace(); });
    seen_.appendable = headerEnded && !reachedEnd && !records.reachedEnd() && endsWithLine && blankAfter;
    seen_.perLine = perLine;
    return true;
}

void ADIF::insert(QString const &call, QString const &band, QString const &mode, QString const &submode,
                  QString const &grid, QString const &date, QString const &name, QString const &comment)
{
    if (call.isEmpty())
        return;
    data_.insert(call, QSO{call, band, mode, submode, grid, date, name, comment});
}

void ADIF::add(QString const &call, QString const &band, QString const &mode, QString const &submode,
               QString const &grid, QString const &date, QString const &name, QString const &comment)
{
    if (call.isEmpty())
        return;
    insert(call, band, mode, submode, grid, date, name, comment);
    added_ << call;
}

bool ADIF::match(QString const &call, QString const &band) const
{
    for (auto it = data_.constFind(call); it != data_.cend() && it.key() == call; ++it) {
        if (band.isEmpty() || it->band.isEmpty() || band.compare(it->band, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QList<ADIF::QSO> ADIF::find(QString const &call) const { return data_.values(call); }

QStringList ADIF::getCallList() const
{
    QStringList calls;
    calls.reserve(data_.size());
    for (auto it = data_.cbegin(); it != data_.cend(); ++it)
        calls << it.key();
    return calls;
}

QStringList ADIF::getUniqueCallList() const { return data_.uniqueKeys(); }

int ADIF::getCount() const { return int(data_.size()); }

bool ADIF::isValidFieldKey(QString const &key)
{
    if (key.isEmpty())
        return false;
    for (QChar c : key)
        if (c.unicode() >= 128 || !(c.isLetterOrNumber() || c == u'_'))
            return false;
    return true;
}

// quorvex_log.adi is UTF-8 text: every value is written as its UTF-8 bytes and every length
// counts those bytes (a record of ASCII text is the same either way). The same bytes go to the
// other outlets of a logged contact ("LOG.QSO", N1MM, KIVORA), and load() reads them back, as it
// still reads the Latin-1 lines of files written before.
QByteArray ADIF::QSOToADIF(QString const &hisCall, QString const &hisGrid, QString const &mode, QString const &submode,
                           QString const &rptSent, QString const &rptRcvd, QDateTime const &dateTimeOn,
                           QDateTime const &dateTimeOff, QString const &band, QString const &comments,
                           QString const &name, QString const &strDialFreq, QString const &myCall,
                           QString const &myGrid, QString const &operatorCall, QVariantMap const &additionalFields)
{
    QByteArray t;
    auto tagged = [&t](QByteArray const &tag, QString const &value) {
        QByteArray const bytes = value.toUtf8();
        if (!t.isEmpty())
            t += ' ';
        t += '<' + tag + ':' + QByteArray::number(bytes.size()) + '>' + bytes;
    };
    auto field = [&tagged](QLatin1StringView tag, QString const &value) {
        tagged(QByteArray(tag.data(), tag.size()), value);
    };
    field(QLatin1StringView("call"), hisCall);
    field(QLatin1StringView("gridsquare"), hisGrid);
    field(QLatin1StringView("mode"), mode);
    if (!submode.isEmpty())
        field(QLatin1StringView("submode"), submode);
    field(QLatin1StringView("rst_sent"), rptSent);
    field(QLatin1StringView("rst_rcvd"), rptRcvd);
    t += " <qso_date:8>" + dateTimeOn.date().toString(QStringLiteral("yyyyMMdd")).toLatin1();
    t += " <time_on:6>" + dateTimeOn.time().toString(QStringLiteral("hhmmss")).toLatin1();
    t += " <qso_date_off:8>" + dateTimeOff.date().toString(QStringLiteral("yyyyMMdd")).toLatin1();
    t += " <time_off:6>" + dateTimeOff.time().toString(QStringLiteral("hhmmss")).toLatin1();
    field(QLatin1StringView("band"), band);
    field(QLatin1StringView("freq"), strDialFreq);
    field(QLatin1StringView("station_callsign"), myCall);
    field(QLatin1StringView("my_gridsquare"), myGrid);
    if (!comments.isEmpty())
        field(QLatin1StringView("comment"), comments);
    if (!name.isEmpty())
        field(QLatin1StringView("name"), name);
    if (!operatorCall.isEmpty())
        field(QLatin1StringView("operator"), operatorCall);

    for (auto it = additionalFields.cbegin(); it != additionalFields.cend(); ++it) {
        if (!isValidFieldKey(it.key())) {
            qCWarning(adif_zel) << "extra field with an unusable name left out:" << it.key();
            continue;
        }
        QString const key = it.key().toUpper();
        QByteArray const tag = (ADIF_FIELDS.contains(key) ? key : QStringLiteral("APP_QUORVEX_") + key).toLatin1();
        tagged(tag, it.value().toString());
    }
    return t;
}

QByteArray ADIF::fileBytes(QList<QByteArray> const &records, bool fileIsEmpty)
{
    QByteArray bytes;
    if (fileIsEmpty)
        bytes += QByteArray("Quorvex ADIF Export<eoh>") + kLineEnd;
    for (auto const &record : records)
        bytes += record + " <eor>" + kLineEnd;
    return bytes;
}

bool ADIF::addQSOToFile(QByteArray const &record, QString *error)
{
    return qvlog::appendWhole(filename_, fileBytes({}, true), fileBytes({record}, false), error);
}
