// Requests of the local API as the TCP server reads them: the byte stream split into lines, each
// line parsed into a request, and the request's params read with the conversions the request
// handlers use. Input: the bytes a client sends, delivered in chunks whose sizes the first byte
// picks.
#include "ApiLineSplitter.h"
#include "ApiValues.h"
#include "Message.h"
#include "fuzz_support.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <exception>

namespace {
void readParams(Message const &request)
{
    auto const params = request.params();
    api::switchValue(request.value());
    for (auto const &key : params.keys()) {
        api::intParam(params, key);
        api::textParam(params, key);
    }
    api::dialParam(params);
    api::hbIntervalMs(api::hbIntervalParam(params));
    api::freeOffsetsSubmode(params, 0);
    api::groupsParam(params);
    api::storedCallsign(api::textParam(params, QStringLiteral("CALLSIGN")));
    auto const offset = api::intParam(params, QStringLiteral("OFFSET"), 0);
    auto const width = api::intParam(params, QStringLiteral("BANDWIDTH"), 50);
    api::freeOffsets({{offset, width}, {qint64(offset) + width, 160}}, width, 0, api::intParam(params, "MAX", 3000));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const *data, std::size_t size)
{
    if (size < 1 || size > 1 << 16)
        return 0;
    std::size_t const chunk = std::size_t(data[0] % 64) + 1;
    ApiLineSplitter lines{4096};
    std::string line;
    for (std::size_t at = 1; at < size; at += chunk) {
        lines.feed(std::string_view(reinterpret_cast<char const *>(data) + at, std::min(chunk, size - at)));
        for (;;) {
            auto const r = lines.next(line);
            if (r != ApiLineSplitter::Result::Line)
                break;
            auto const text = QByteArray::fromStdString(line).trimmed();
            if (text.isEmpty())
                continue;
            try {
                auto request = Message::fromJson(text);
                request.ensureId();
                readParams(request);
                Message::fromJson(request.toJson());
            } catch (std::exception const &) {
            }
        }
        if (lines.overflowed())
            break;
    }
    return 0;
}

// Requests as a client of our own writes them: one JSON object per line.
extern "C" void qv_fuzz_write_seeds(char const *folder)
{
    QList<Message> const requests{
        Message{"RIG.SET_FREQ", "", {{"DIAL", 14078000}, {"OFFSET", 1500}}},
        Message{"STATION.SET_GROUPS", "", {{"GROUPS", QStringList{"@ALLCALL", "@ZELNET"}}}},
        Message{"STATION.SET_HB_INTERVAL", "", {{"INTERVAL", -5}}},
        Message{"RX.GET_FREE_OFFSETS", "", {{"SPEED", 2}, {"BANDWIDTH", 80.0}}},
        Message{"INBOX.STORE_MESSAGE", "", {{"CALLSIGN", " k1abc "}, {"TEXT", "HELLO"}}},
        Message{"TX.SEND_MESSAGE", "K1ABC HELLO", {{"_ID", "123"}}},
        Message{"MODE.SET_AUTOREPLY", "false"},
    };
    int n = 0;
    for (auto const &r : requests)
        qvfuzz::writeSeed(folder, QString("request%1").arg(++n), QByteArray(1, char(63)) + r.toJson() + '\n');
    QByteArray several(1, char(7));
    for (auto const &r : requests)
        several += r.toJson() + "\r\n";
    qvfuzz::writeSeed(folder, "several", several);
}
