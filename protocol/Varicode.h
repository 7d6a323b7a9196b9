#pragma once
// The application codec of the ZEL mode: vocabulary, text/bit/checksum primitives and the
// field packers. All members are static; the class has no instances.
#include <QList>
#include <QLoggingCategory>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <utility>

// The codec's logging category "varicode.zel" (warnings on, debug off by default).
Q_DECLARE_LOGGING_CATEGORY(varicode_zel)

class Varicode
{
    Q_GADGET
public:
    enum SubmodeType {
        Normal = 0,
        Fast = 1,
        Turbo = 2,
        Slow = 4,
        Ultra = 8,
    };
    Q_ENUM(SubmodeType)

    enum FrameType {
        FrameUnknown = 255,
        FrameHeartbeat = 0,
        FrameCompound = 1,
        FrameCompoundDirected = 2,
        FrameDirected = 3,
        FrameData = 4,
        FrameDataCompressed = 6,
    };
    Q_ENUM(FrameType)

    // What the message framing found for the directed frame of a message.
    struct MessageInfo
    {
        QString to;
        QString cmd;
        QString num;
    };

    // The submode of a stored or selected value; throws std::invalid_argument for others.
    static SubmodeType intToSubmode(int value);

    // Vocabulary accessors.
    static QString cqString(int number);
    static QString hbString(int number);
    static bool startsWithCQ(QString text);
    static bool startsWithHB(QString text);
    static QMap<QString, QString> defaultHuffTable();

    // Text, bit and checksum primitives.
    static QString pack72bits(quint64 value, quint8 rem);
    static quint64 unpack72bits(QString const &text, quint8 *pRem);

    static QString checksum16(QString const &input);
    static bool checksum16Valid(QString const &checksum, QString const &input);
    static QString checksum32(QString const &input);
    static bool checksum32Valid(QString const &checksum, QString const &input);

    static QString pack5bits(quint8 packed);
    static quint8 unpack5bits(QString const &value);
    static QString pack6bits(quint8 packed);
    static quint8 unpack6bits(QString const &value);
    static QString pack16bits(quint16 packed);
    static quint16 unpack16bits(QString const &value);
    static QString pack32bits(quint32 packed);
    static quint32 unpack32bits(QString const &value);
    static QString pack64bits(quint64 packed);
    static quint64 unpack64bits(QString const &value);

    static QList<std::pair<int, QList<bool>>> huffEncode(QMap<QString, QString> const &huff, QString const &text);
    static QString huffDecode(QMap<QString, QString> const &huff, QList<bool> const &bitvec);
    static QSet<QString> huffValidChars(QMap<QString, QString> const &huff);

    static QList<bool> intToBits(quint64 value, int expected = 0);
    static quint64 bitsToInt(QList<bool> const value);
    static quint64 bitsToInt(QList<bool>::const_iterator start, int n);
    static QString bitsToStr(QList<bool> const &value);
    static QList<bool> strToBits(QString const &bitvec);
    static QList<bool> bytesToBits(char *bitvec, int n);
    static QList<bool> bitsListToBits(QList<QList<bool>> &list);

    static QString rstrip(QString const &str);
    static QString lstrip(QString const &str);
    static QString formatSNR(int snr);
    static QString escape(QString const &text);
    static QString unescape(QString const &text);
    // Characters beyond printable ASCII that outgoing text may hold (from the LEXPAK dictionary).
    static QString extendedChars();

    // Callsign, grid, number and command packing.
    static quint32 packCallsign(QString const &callsign, bool *pPortable);
    static QString unpackCallsign(quint32 value, bool portable);

    static quint64 packAlphaNumeric50(QString const &value);
    static QString unpackAlphaNumeric50(quint64 packed);
    static quint32 packAlphaNumeric22(QString const &value, bool isFlag);
    static QString unpackAlphaNumeric22(quint32 packed, bool *isFlag);

    static std::pair<float, float> grid2deg(QString const &grid);
    static QString deg2grid(float dlong, float dlat);
    static quint16 packGrid(QString const &value);
    static QString unpackGrid(quint16 value);

    static quint8 packNum(QString const &num, bool *ok);
    static quint8 packCmd(quint8 cmd, quint8 num, bool *pNum);
    static quint8 unpackCmd(quint8 value, quint8 *pNum);

    static bool isSNRCommand(QString const &cmd);
    static bool isCommandAllowed(QString const &cmd);
    static bool isCommandBuffered(QString const &cmd);
    static int isCommandChecksumed(QString const &cmd);
    static bool isCommandAutoreply(QString const &cmd);

    static bool isValidCallsign(QString const &callsign, bool *pIsCompound);
    static bool isCompoundCallsign(QString const &callsign);
    static bool isGroupAllowed(QString const &group);

    static QStringList parseCallsigns(QString const &input);
    static QStringList parseGrids(QString const &input);

    // Frame kinds: each packer returns a 12-character frame, or an empty text (consumed 0)
    // when it cannot pack the head of the text; unpackers read the first 12 characters and give
    // an empty result for a shorter frame, one with a blank, or one of another kind.
    static constexpr quint16 nbasegrid = 32400;
    static constexpr quint16 nusergrid = nbasegrid + 10;
    static constexpr quint16 nmaxgrid = 32767;

    static QString packHeartbeatMessage(QString const &text, QString const &callsign, int *n);
    static QStringList unpackHeartbeatMessage(const QString &text, quint8 *pType, bool *isAlt, quint8 *pBits3);
    static QString packCompoundFrame(const QString &callsign, quint8 type, quint16 num, quint8 bits3);
    static QStringList unpackCompoundFrame(const QString &text, quint8 *pType, quint16 *pNum, quint8 *pBits3);
    static QString packCompoundMessage(QString const &text, int *n);
    static QStringList unpackCompoundMessage(const QString &text, quint8 *pType, quint8 *pBits3);
    static QString packDirectedMessage(QString const &text, QString const &mycall, QString *pTo, bool *pToCompound,
                                       QString *pCmd, QString *pNum, int *n);
    static QStringList unpackDirectedMessage(QString const &text, quint8 *pType);
    static QString packDataMessage(QString const &text, int *n);
    static QString unpackDataMessage(QString const &text);
    static QString packFastDataMessage(QString const &text, int *n);
    static QString unpackFastDataMessage(QString const &text);

    // Cuts a message into frames with their frame-type bits (1 first, 2 last, 4 fast data).
    // An empty list means that nothing of the message can be sent. A build whose stopRequested
    // says so between two frames ends at once with an empty list (the caller knows why).
    static QList<QPair<QString, int>> buildMessageFrames(QString const &stationCall, QString const &stationGrid,
                                                         QString const &selectedCall, QString const &text,
                                                         bool identify, bool dataOnly, int submode,
                                                         MessageInfo *info = nullptr,
                                                         std::function<bool()> const &stopRequested = {});
};

// True when text is a valid compound callsign or group once its shape has been checked.
bool isValidCompoundCallsign(QStringView text);

// Power conversions over the 1-2-5 milliwatt series.
int mwattsToDbm(int mwatts);
int dbmTomwatts(int dbm);
