/*
 * Drives a rig through the Ham Radio Deluxe server with blocking commands over TCP. Starting
 * settles the framing, then discover asks for the radios and controls and turns control names into
 * list indexes, with -1 for a control the rig lacks. The setters and the poll choose their
 * commands by those indexes, so discovery has to come first. All traffic runs through
 * send_command, which throws error when the exchange fails. The member reversed says that
 * reception is on the second VFO; it decides which of two frequencies, buttons or mode dropdowns
 * belongs to receiving.
 */
#include "HRDTransceiver.h"

#include "HRDFraming.h"
#include "NetworkServerLookup.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QMetaEnum>
#include <QStandardPaths>
#include <QStringConverter>
#include <QTcpSocket>
#include <QTextStream>
#include <QThread>

// How talkative a poll is: with debug output on, every poll first dumps all controls.
Q_LOGGING_CATEGORY(hrdtransceiver_zel, "hrdtransceiver.zel", QtWarningMsg)

#define HRD_TRACE(FUNC) qCDebug(transceiverbase_zel).noquote() << "HRDTransceiver::" FUNC ":"

namespace {
char const *const hrd_name{"Ham Radio Deluxe"};

// Shared by all instances and read afresh at each wait, so a change takes effect from the next
// wait on.
std::atomic<int> connect_ms{30000};
std::atomic<int> io_ms{30000};

// Keeps a name one word in a command whose parts are separated by spaces: "VFO A" becomes "VFO~A".
// Button and slider names are stored in this form, which is why the button patterns contain
// tildes. Dropdown names are stored with their spaces and converted when set_dropdown sends them.
QString tilde(QString text) { return text.replace(QLatin1Char(' '), QLatin1Char('~')); }

QRegularExpression pattern(char const *text) { return QRegularExpression{QString::fromLatin1(text)}; }

// Item texts of each rig mode in a mode dropdown, in the order the rows are searched.
QList<QPair<Transceiver::MODE, QStringList>> const mode_rows{
    {Transceiver::CW, {"CW", "CW(N)", "CWL"}},
    {Transceiver::CW_R, {"CW-R", "CW-R(N)", "CW", "CWU"}},
    {Transceiver::LSB, {"LSB(N)", "LSB"}},
    {Transceiver::USB, {"USB(N)", "USB"}},
    {Transceiver::DIG_U, {"DIG", "DIGU", "DATA-U", "PKT-U", "DATA", "USER-U", "USB"}},
    {Transceiver::DIG_L, {"DIG", "DIGL", "DATA-L", "PKT-L", "DATA-R", "USER-L", "LSB"}},
    {Transceiver::FSK, {"DIG", "FSK", "RTTY", "RTTY-LSB"}},
    {Transceiver::FSK_R, {"DIG", "FSK-R", "RTTY-R", "RTTY", "RTTY-USB"}},
    {Transceiver::AM, {"AM", "DSB", "SAM", "DRM"}},
    {Transceiver::FM, {"FM", "FM(N)", "FM-N", "WFM"}},
    {Transceiver::DIG_FM, {"PKT-FM", "PKT", "FM"}},
};

QString mode_name(Transceiver::MODE m)
{
    return QString::fromLatin1(QMetaEnum::fromType<Transceiver::MODE>().valueToKey(m));
}
} // namespace

void HRDTransceiver::register_transceivers(QMap<QString, RigParams::Capabilities> *registry, int id)
{
    (*registry)[hrd_name] = RigParams::Capabilities{id, RigParams::network, true, true, false, false};
}

void HRDTransceiver::set_timing(Timing const &t)
{
    connect_ms = t.connect_ms;
    io_ms = t.io_ms;
}

auto HRDTransceiver::timing() -> Timing { return Timing{connect_ms, io_ms}; }

QString HRDTransceiver::interface_file_path()
{
    return QDir{QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)}.absoluteFilePath(
        QStringLiteral("HRD Interface Information.txt"));
}

HRDTransceiver::HRDTransceiver(std::unique_ptr<TransceiverBase> ptt, QString const &server, bool use_cat_ptt,
                               RigParams::TXAudioSource source, int poll_interval, QObject *parent)
    : PollingTransceiver{poll_interval, parent}, ptt_rig{std::move(ptt)}, cat_ptt{use_cat_ptt}, audio_source{source},
      server_text{server}
{
    // A first description from the text as given, so that a failure before the lookup can name the
    // server; do_start replaces it with the address found.
    if (!server_text.trimmed().isEmpty())
        set_connection(tr("rig at %1").arg(server_text.trimmed()));
}

HRDTransceiver::~HRDTransceiver() = default;

void HRDTransceiver::connect_to_server(QHostAddress const &address, quint16 port)
{
    // The socket is made on first use and then reused, since a start may connect twice when it
    // changes framing.
    if (!socket) {
        socket = new QTcpSocket{this};
    }
    socket->connectToHost(address, port);
    if (!socket->waitForConnected(connect_ms)) {
        HRD_TRACE("do_start") << "failed to connect:" << socket->errorString();
        throw error{tr("Failed to connect to Ham Radio Deluxe\n") + socket->errorString()};
    }
    // Request and reply: no waiting for the peer's delayed acknowledgement (Nagle's algorithm).
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

int HRDTransceiver::do_start()
{
    HRD_TRACE("do_start") << "starting";
    ptt_rig.start();

    auto const server = network_server_lookup(server_text, 7809u, QHostAddress{QHostAddress::LocalHost},
                                              QAbstractSocket::AnyIPProtocol);
    set_connection(tr("rig at %1").arg(network_server_text(server)));
    connect_to_server(server.first, server.second);
    // The framing is worked out once and kept, so a later start on the same object goes straight
    // to discovery.
    if (Protocol::none == protocol) {
        // Binary framing first; a server that does not answer it is spoken to in text.
        protocol = Protocol::binary;
        try {
            // Sent without context because the radio list is still empty, and the check in
            // send_command would find no match and throw.
            send_command(QStringLiteral("get context"), false, false);
        } catch (error const &) {
            protocol = Protocol::none;
        }
        if (Protocol::none == protocol) {
            // Closing drops whatever the binary attempt left on the connection, so the text
            // attempt begins with nothing unread. If it fails as well, its error ends the start.
            socket->close();
            protocol = Protocol::text;
            connect_to_server(server.first, server.second);
            send_command(QStringLiteral("get context"), false, false);
        }
    }

    // The report of what the server offers is rewritten at each start. If it cannot be opened the
    // start fails here, before any control is known.
    auto const path = interface_file_path();
    QDir{}.mkpath(QFileInfo{path}.absolutePath());
    QFile file{path};
    if (!file.open(QFile::WriteOnly | QFile::Truncate | QFile::Text)) {
        throw error{tr("Failed to open file \"%1\": %2.").arg(file.fileName()).arg(file.errorString())};
    }
    QTextStream out{&file};
    out.setEncoding(QStringConverter::Utf8);
    discover(out);
    out.flush();

    // The resolution test: tune off the 10 Hz grid and see how the rig rounds.
    auto const f = static_cast<quint32>(read_frequency());
    int resolution{0};
    // The test needs a frequency that is on the 10 Hz grid; a zero or an odd reading leaves the
    // result at 0 and the rig untouched.
    if (f && !(f % 10)) {
        auto const b = f / 100 * 100;
        send_simple_command(QStringLiteral("set frequency-hz %1").arg(b + 55));
        auto const r1 = static_cast<quint32>(read_frequency());
        // From 14074000 the rig is sent 14074055. Reading back 14074060 gives 5, which fits steps
        // of 10 or 20 Hz, so 14074051 is tried next: 14074060 again gives 9 and the result 2,
        // while 14074050 gives 1. A first reading of 14074100 gives 45 and the result 2. The
        // signed cast keeps a rig that rounds down from showing a huge difference.
        auto const d1 = static_cast<qint32>(r1 - (b + 55));
        if (5 == d1) {
            send_simple_command(QStringLiteral("set frequency-hz %1").arg(b + 51));
            auto const r2 = static_cast<quint32>(read_frequency());
            resolution = 9 == static_cast<qint32>(r2 - (b + 51)) ? 2 : 1;
        } else {
            resolution = 45 == d1 ? 2 : 0;
        }
        // Puts back the frequency found before the test.
        send_simple_command(QStringLiteral("set frequency-hz %1").arg(f));
    }
    return resolution;
}

// Fills the lists in the order the server sends them, because the indexes found afterwards are
// positions in these lists and an item's position is also the number sent by set_dropdown.
// Everything is cleared first, as discovery runs again on each start. The radios must be read
// before the first command that carries a context, since that command looks the current radio up
// among them.
void HRDTransceiver::discover(QTextStream &out)
{
    radios.clear();
    vfo_count = 0;
    buttons.clear();
    dropdown_names.clear();
    dropdowns.clear();
    slider_names.clear();
    sliders.clear();

    auto const id = send_command(QStringLiteral("get id"), false, false);
    auto const version = send_command(QStringLiteral("get version"), false, false);
    HRD_TRACE("do_start") << "Id:" << id;
    HRD_TRACE("do_start") << "Version:" << version;
    out << "Id: " << id << '\n';
    out << "Version: " << version << '\n';

    auto const radio_parts =
        send_command(QStringLiteral("get radios"), false, false).trimmed().split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (radio_parts.isEmpty()) {
        HRD_TRACE("do_start") << "no rig found";
        throw error{tr("Ham Radio Deluxe: no rig found")};
    }
    out << "Radios:" << '\n';
    for (auto const &part : radio_parts) {
        out << '\t' << part << '\n';
        auto const pieces = part.trimmed().split(QLatin1Char(':'), Qt::SkipEmptyParts);
        // A part such as "3:RigA" gives radio 3 named "RigA". The name has to be there because
        // send_command recognises the radio by it; an id that is not a number is stored as 0.
        if (pieces.size() < 2) {
            HRD_TRACE("do_start") << "radio without a name skipped:" << part;
            continue;
        }
        bool ok{false};
        auto const radio_id = pieces[0].toUInt(&ok);
        radios << qMakePair(ok ? radio_id : 0u, pieces[1]);
    }
    HRD_TRACE("do_start") << "radios:-";
    for (auto const &radio : radios) {
        HRD_TRACE("do_start") << QStringLiteral("\t[%1] %2").arg(radio.first).arg(radio.second);
    }
    if (radios.isEmpty()) {
        HRD_TRACE("do_start") << "no rig found";
        throw error{tr("Ham Radio Deluxe: no rig found")};
    }

    // Marked as nested and sent without context, so it does not start the check for the current
    // radio, which is what this same command is used for later.
    auto const radio_name = send_command(QStringLiteral("get radio"), false, false, true);
    out << "Current radio: " << radio_name << '\n';
    if (radio_name.isEmpty()) {
        HRD_TRACE("do_start") << "no rig found";
        throw error{tr("Ham Radio Deluxe: no rig found")};
    }

    // The first command with a context, so current_radio gets its value on the way. A reply that
    // is no number gives 0, which the tests for fewer than two VFOs treat like one VFO, while the
    // look at both VFOs further down needs exactly 1.
    vfo_count = send_command(QStringLiteral("get vfo-count")).toUInt();
    out << "VFO count: " << vfo_count << '\n';
    HRD_TRACE("do_start") << "vfo count:" << vfo_count;

    for (auto const &name :
         send_command(QStringLiteral("get buttons")).trimmed().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        buttons << tilde(name);
    }
    HRD_TRACE("do_start") << "HRD Buttons: " << buttons;
    out << "Buttons: {" << buttons.join(QStringLiteral(", ")) << "}\n";

    dropdown_names =
        send_command(QStringLiteral("get dropdowns")).trimmed().split(QLatin1Char(','), Qt::SkipEmptyParts);
    HRD_TRACE("do_start") << "Dropdowns:";
    out << "Dropdowns:" << '\n';
    for (auto const &name : dropdown_names) {
        // Empty items are kept here, unlike in the other lists: dropping one from "CW,,USB" would
        // move USB from 2 to 1, and the number sent to the server would no longer fit.
        auto const items = send_command("get dropdown-list {" + name + '}').trimmed().split(QLatin1Char(','));
        auto const line = QStringLiteral("\t%1: {%2}").arg(name).arg(items.join(QStringLiteral(", ")));
        HRD_TRACE("do_start") << line;
        out << line << '\n';
        dropdowns[name] = items;
    }

    for (auto const &name :
         send_command(QStringLiteral("get sliders")).trimmed().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        slider_names << tilde(name);
    }
    HRD_TRACE("do_start") << "Sliders:-";
    out << "Sliders:" << '\n';
    for (auto const &name : slider_names) {
        auto const range = send_command("get slider-range " + radio_name + ' ' + name)
                               .trimmed()
                               .split(QLatin1Char(','), Qt::SkipEmptyParts);
        auto const line = QStringLiteral("\t%1: {%2}").arg(name).arg(range.join(QStringLiteral(", ")));
        HRD_TRACE("do_start") << line;
        out << line << '\n';
        sliders[name] = range;
    }

    // The controls this rig offers.
    rx_a_button = find_button(pattern("^(RX~A)$"));
    rx_b_button = find_button(pattern("^(RX~B)$"));
    vfo_a_button = find_button(pattern("^(VFO~A|Main)$"));
    vfo_b_button = find_button(pattern("^(VFO~B|Sub)$"));
    vfo_swap_button = find_button(pattern("^(A~/~B)$"));
    split_button = find_button(pattern("^(Spl~On|Spl_On|Split|Split~On)$"));
    split_off_button = find_button(pattern("^(Spl~Off|Spl_Off|Split~Off)$"));
    // Reset before the search, since the branches below fill these only when the dropdown exists
    // and an earlier start may have left values behind.
    split_on_items.clear();
    split_off_items.clear();
    receiver_dropdown = -1;
    receiver_a_items.clear();
    receiver_b_items.clear();
    split_dropdown = find_dropdown(pattern("^(Split)$"));
    if (split_dropdown >= 0) {
        split_on_items = find_dropdown_selection(split_dropdown, pattern("^(On)$"));
        split_off_items = find_dropdown_selection(split_dropdown, pattern("^(Off)$"));
    } else {
        // Looked for only on a rig with no Split dropdown. With both present, receiver_dropdown
        // stays -1 and the receiver buttons or VFO buttons are used to change sides.
        receiver_dropdown = find_dropdown(pattern("^Receiver$"));
        if (receiver_dropdown >= 0) {
            receiver_a_items = find_dropdown_selection(receiver_dropdown, pattern("^(RX / Off)$"));
            receiver_b_items = find_dropdown_selection(receiver_dropdown, pattern("^(Mute / RX)$"));
        }
    }
    tx_a_button = find_button(pattern("^(TX~main|TX~-~A|TX~A)$"));
    tx_b_button = find_button(pattern("^(TX~sub|TX~-~B|TX~B)$"));
    main_mode_table.clear();
    sub_mode_table.clear();
    // The anchors demand the whole name. If several names fit, the one the server lists first
    // wins, whatever the order inside the pattern.
    main_mode_dropdown = find_dropdown(pattern("^(Main Mode|Mode|Mode A)$"));
    if (main_mode_dropdown >= 0) {
        map_modes(main_mode_dropdown, &main_mode_table);
    }
    sub_mode_dropdown = find_dropdown(pattern("^(Sub Mode|Mode B)$"));
    if (sub_mode_dropdown >= 0) {
        map_modes(sub_mode_dropdown, &sub_mode_table);
    }
    // For a radio whose name does not start with IC this stays -1, which leaves set_data_mode to
    // the pair of data buttons or the Data dropdown.
    data_button = radio_name.startsWith(QStringLiteral("IC")) ? find_button(pattern("^(Data)$")) : -1;
    data_on_button = find_button(pattern("^(DATA-ON\\(mid\\))$"));
    data_off_button = find_button(pattern("^(DATA-OFF)$"));
    data_on_items.clear();
    data_off_items.clear();
    data_dropdown = find_dropdown(pattern("^(Data)$"));
    if (data_dropdown >= 0) {
        data_on_items = find_dropdown_selection(data_dropdown, pattern("^(On|Data1|D1|D1-FIL1)$"));
        data_off_items = find_dropdown_selection(data_dropdown, pattern("^(Off)$"));
    }
    ptt_button = find_button(pattern("^(TX)$"));
    alt_ptt_button = find_button(pattern("^(TX~Alt|TX~Data)$"));

    // A single-VFO rig tells only the selected VFO: look at both once.
    if (1 == vfo_count && ((vfo_a_button >= 0 && vfo_b_button >= 0) || vfo_swap_button >= 0)) {
        auto frequency_a = read_frequency();
        auto mode_a = read_mode();
        // Without a B button the swap button is pressed once to get to the other VFO and once more
        // to come back.
        set_button(vfo_b_button >= 0 ? vfo_b_button : vfo_swap_button);
        auto const frequency_b = read_frequency();
        update_other_frequency(frequency_b);
        auto const mode_b = read_mode();
        set_button(vfo_a_button >= 0 ? vfo_a_button : vfo_swap_button);
        // Equal readings may mean that B was already selected at the start, so the first reading
        // was of B as well. With B on 7074000 both readings give 7074000; A is selected by now, so
        // reading again gives its real values. If the two VFOs do agree, the second look changes
        // nothing.
        if (frequency_a == frequency_b && mode_a == mode_b) {
            frequency_a = read_frequency();
            mode_a = read_mode();
        }
        update_rx_frequency(frequency_a);
        update_mode(mode_a);
    }
}

auto HRDTransceiver::read_frequency(bool quiet) -> Frequency
{
    // A reply that is not a number becomes 0, which do_start takes as no frequency and skips its
    // resolution test.
    return send_command(QStringLiteral("get frequency"), quiet).toUInt();
}

auto HRDTransceiver::read_frequencies(bool quiet) -> QPair<Frequency, Frequency>
{
    QString const command{QStringLiteral("get frequencies")};
    // A reply of "14074000-14076000" gives the first and the second VFO in that order. Callers
    // that change one of them send the other back as read here, because the setting command
    // carries both.
    auto const parts = send_command(command, quiet).trimmed().split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (parts.size() < 2) {
        // Never tune a VFO to a frequency the server did not give.
        HRD_TRACE("send_command") << command << "unexpected response" << parts;
        throw error{tr("Ham Radio Deluxe didn't respond to command \"%1\" as expected").arg(command)};
    }
    return qMakePair(Frequency{parts[0].toUInt()}, Frequency{parts[1].toUInt()});
}

auto HRDTransceiver::read_mode(bool quiet) -> MODE
{
    // The main mode dropdown gives the basic mode, and the Data dropdown may then turn it into a
    // data mode. Without a main mode dropdown the item is -1 and the result UNK.
    return get_data_mode(lookup_mode(get_dropdown(main_mode_dropdown, quiet), main_mode_table), quiet);
}

void HRDTransceiver::do_stop()
{
    if (socket) {
        // The socket object and the framing found are kept for the next start.
        socket->close();
    }
    ptt_rig.stop();
    HRD_TRACE("do_stop") << "stopped" << state() << "reversed" << reversed;
}

int HRDTransceiver::find_button(QRegularExpression const &re) const
{
    for (int i = 0; i < buttons.size(); ++i) {
        if (re.match(buttons[i]).hasMatch())
            return i;
    }
    return -1;
}

int HRDTransceiver::find_dropdown(QRegularExpression const &re) const
{
    for (int i = 0; i < dropdown_names.size(); ++i) {
        if (re.match(dropdown_names[i]).hasMatch())
            return i;
    }
    return -1;
}

QList<int> HRDTransceiver::find_dropdown_selection(int dropdown, QRegularExpression const &re) const
{
    QList<int> found;
    auto const items = dropdowns.value(dropdown_names.value(dropdown));
    // Searched from the last item to the first, so first() of the result is the highest match. In
    // {"CW", "USB", "CW-R"} the CW_R row matches items 2 and 0, and 2 is what gets selected. An
    // empty list means that no item fits.
    for (auto i = items.size() - 1; i >= 0; --i) {
        if (re.match(items[i]).hasMatch())
            found << int(i);
    }
    return found;
}

void HRDTransceiver::map_modes(int dropdown, ModeMap *table)
{
    for (auto const &row : mode_rows) {
        QStringList alternatives;
        for (auto const &text : row.second) {
            // Texts such as "CW(N)" contain parentheses, which would otherwise be read as a group
            // and not match the item.
            alternatives << QRegularExpression::escape(text);
        }
        // A row is added even when nothing matches; its empty list is what makes lookup_mode
        // report the mode as unsupported.
        table->append(qMakePair(
            row.first,
            find_dropdown_selection(dropdown, QRegularExpression{"^(" + alternatives.join(QLatin1Char('|')) + ")$"})));
    }
    auto const name = dropdown_names.value(dropdown);
    HRD_TRACE("map_modes") << "for dropdown" << name;
    auto const items = dropdowns.value(name);
    for (auto const &row : *table) {
        HRD_TRACE("operator()") << '\t' + mode_name(row.first) + "<->" +
                                       (row.second.isEmpty() ? QStringLiteral("None")
                                                             : items.value(row.second.first()));
    }
}

// Gives the item to select for a mode. UNK has no row, so asking for it throws just like a mode
// the rig does not offer.
int HRDTransceiver::lookup_mode(MODE mode, ModeMap const &table) const
{
    for (auto const &row : table) {
        if (row.first == mode) {
            if (row.second.isEmpty())
                break;
            return row.second.first();
        }
    }
    throw error{tr("Ham Radio Deluxe: rig doesn't support mode")};
}

auto HRDTransceiver::lookup_mode(int item, ModeMap const &table) const -> MODE
{
    if (item < 0)
        return UNK;
    // An item can stand in several rows and the first row wins: "USB" also serves DIG_U, yet reads
    // back as USB because that row comes earlier. The order of mode_rows therefore decides what
    // the client is told.
    for (auto const &row : table) {
        if (row.second.contains(item))
            return row.first;
    }
    throw error{tr("Ham Radio Deluxe: sent an unrecognised mode")};
}

auto HRDTransceiver::get_data_mode(MODE mode, bool quiet) -> MODE
{
    // A rig with a separate data setting shows plain USB in its mode dropdown during data
    // operation. Whatever is selected other than the Off item counts as data on, so USB becomes
    // DIG_U; an unreadable selection, -1, leaves the mode as it was. The data buttons are not
    // consulted here.
    if (data_dropdown >= 0 && !data_off_items.isEmpty()) {
        auto const selected = get_dropdown(data_dropdown, quiet);
        if (selected >= 0 && selected != data_off_items.first()) {
            switch (mode) {
            case USB:
                return DIG_U;
            case LSB:
                return DIG_L;
            case FM:
                return DIG_FM;
            default:
                break;
            }
        }
    }
    return mode;
}

int HRDTransceiver::get_dropdown(int dropdown, bool quiet)
{
    if (dropdown < 0)
        return -1;
    auto const name = dropdown_names.value(dropdown);
    auto const reply = send_command("get dropdown-text {" + name + '}', quiet);
    // From a reply like "Mode: USB" the text after the colon is looked up in the stored items. A
    // missing dropdown, a reply without a colon and an unknown text all give -1, so callers cannot
    // tell them apart.
    auto const colon = reply.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return -1;
    return int(dropdowns.value(name).indexOf(reply.mid(colon + 1).trimmed()));
}

void HRDTransceiver::set_dropdown(int dropdown, int item)
{
    auto const name = dropdown_names.value(dropdown);
    if (item < 0 || dropdown < 0) {
        HRD_TRACE("set_dropdown") << "item" << item << "not found in" << name;
        throw error{tr("Ham Radio Deluxe: item not found in %1 dropdown list").arg(name)};
    }
    // Item 3 of "Main Mode" goes out as "set dropdown Main~Mode USB 3", so the text and the number
    // must both come from the list as the server sent it.
    send_simple_command(QStringLiteral("set dropdown %1 %2 %3")
                            .arg(tilde(name))
                            .arg(tilde(dropdowns.value(name).value(item)))
                            .arg(item));
}

bool HRDTransceiver::is_button_checked(int button, bool quiet)
{
    // A missing button counts as not pressed and nothing is sent, whereas set_button throws for
    // it.
    if (button < 0)
        return false;
    auto const reply = send_command("get button-select " + buttons.value(button), quiet);
    if (reply == "1")
        return true;
    if (reply == "0")
        return false;
    HRD_TRACE("is_button_checked") << buttons.value(button) << "bad response" << reply;
    throw error{tr("Ham Radio Deluxe didn't respond as expected")};
}

void HRDTransceiver::set_button(int button, bool on)
{
    if (button < 0) {
        HRD_TRACE("set_button") << "invalid button";
        throw error{tr("Ham Radio Deluxe: button not available")};
    }
    // The reply must be "OK", so a button the server refuses to switch ends in an error and the
    // caller does not go on to its next step.
    send_simple_command("set button-select " + buttons.value(button) + (on ? " 1" : " 0"));
    if (button == rx_a_button || button == rx_b_button) {
        QThread::msleep(250); // the receivers take a moment to switch
    }
}

// The item is looked up first. On a rig without this dropdown the table is empty, so the error is
// that of an unsupported mode.
void HRDTransceiver::set_main_mode(MODE m) { set_dropdown(main_mode_dropdown, lookup_mode(m, main_mode_table)); }

void HRDTransceiver::set_sub_mode(MODE m) { set_dropdown(sub_mode_dropdown, lookup_mode(m, sub_mode_table)); }

// Tries the single Data button, then the pair of on and off buttons, then the dropdown, and uses
// the first that exists. Of the pair, the one wanted is pressed; the single button is set or
// released. A rig with none of them gets no command, and its mode item alone has to express the
// data mode.
void HRDTransceiver::set_data_mode(MODE m)
{
    bool const data{DIG_U == m || DIG_L == m || DIG_FM == m};
    if (data_button >= 0) {
        set_button(data_button, data);
    } else if (data_on_button >= 0 && data_off_button >= 0) {
        set_button(data ? data_on_button : data_off_button);
    } else if (data_dropdown >= 0 && !data_on_items.isEmpty() && !data_off_items.isEmpty()) {
        set_dropdown(data_dropdown, data ? data_on_items.first() : data_off_items.first());
    }
}

void HRDTransceiver::do_frequency(Frequency f, MODE m, bool /*no_ignore*/)
{
    HRD_TRACE("do_frequency") << f << "reversed" << reversed;
    if (UNK != m) {
        do_mode(m);
    }
    // While reversed, the receiving VFO is the second one. With "14074000-7074000" read and
    // 7080000 wanted, the command carries 14074000 and 7080000, so the transmitting VFO stays
    // where it is.
    if (vfo_count > 1 && reversed) {
        auto const frequencies = read_frequencies();
        send_simple_command(QStringLiteral("set frequencies-hz %1 %2").arg(frequencies.first).arg(f));
    } else {
        send_simple_command(QStringLiteral("set frequency-hz %1").arg(f));
    }
    update_rx_frequency(f);
}

void HRDTransceiver::do_mode(MODE m)
{
    HRD_TRACE("do_mode") << mode_name(m);
    // The Sub dropdown belongs to VFO B, which is the receiving side while reversed. Without that
    // dropdown the main one serves whichever side is selected.
    if (reversed && sub_mode_dropdown >= 0) {
        set_sub_mode(m);
    } else {
        set_main_mode(m);
    }
    if (UNK != m && TransceiverState::on == state().split) {
        // The transmit side too.
        bool const vfo_buttons{vfo_count > 1 && ((vfo_a_button >= 0 && vfo_b_button >= 0) || vfo_swap_button >= 0)};
        bool const receiver_items{receiver_dropdown >= 0 && !receiver_a_items.isEmpty() && !receiver_b_items.isEmpty()};
        // Reception is on A and transmission on B. Without a Sub dropdown the main one has to be
        // pointed at B for a moment, by receiver button, Receiver dropdown or VFO button; the last
        // step of each branch returns to A, or the rig would go on receiving on the transmit side.
        if (!reversed) {
            if (sub_mode_dropdown >= 0) {
                set_sub_mode(m);
            } else {
                if (rx_b_button >= 0) {
                    set_button(rx_b_button);
                    set_main_mode(m);
                    set_button(rx_a_button);
                } else if (receiver_items) {
                    set_dropdown(receiver_dropdown, receiver_b_items.first());
                    set_main_mode(m);
                    set_dropdown(receiver_dropdown, receiver_a_items.first());
                } else if (vfo_buttons) {
                    set_button(vfo_b_button >= 0 ? vfo_b_button : vfo_swap_button);
                    set_main_mode(m);
                    set_button(vfo_a_button >= 0 ? vfo_a_button : vfo_swap_button);
                }
                // The transmitter is put on B again after the switching, so split ends up where it
                // was whatever the selection did to it.
                if (tx_b_button >= 0) {
                    set_button(tx_b_button);
                }
            }
        } else {
            // The mirror image: B receives and A transmits, so the main dropdown already belongs
            // to the transmit side and the excursions go to A and back to B.
            if (sub_mode_dropdown >= 0) {
                set_main_mode(m);
            } else {
                if (rx_b_button >= 0) {
                    set_button(rx_a_button);
                    set_main_mode(m);
                    set_button(rx_b_button);
                } else if (receiver_items) {
                    set_dropdown(receiver_dropdown, receiver_a_items.first());
                    set_main_mode(m);
                    set_dropdown(receiver_dropdown, receiver_b_items.first());
                } else if (vfo_buttons) {
                    set_button(vfo_a_button >= 0 ? vfo_a_button : vfo_swap_button);
                    set_main_mode(m);
                    set_button(vfo_b_button >= 0 ? vfo_b_button : vfo_swap_button);
                }
                if (tx_a_button >= 0) {
                    set_button(tx_a_button);
                }
            }
        }
    }
    // The data switch completes the choice made above. DIG_U may have settled on a plain "USB"
    // item, and only this call then makes it a data mode; for USB itself it turns data off.
    set_data_mode(m);
    update_mode(m);
}

bool HRDTransceiver::receiving_on_b(bool buttons_quiet)
{
    // A selection that matches neither item, or cannot be read, counts as receiving on A.
    if (receiver_dropdown >= 0 && !receiver_a_items.isEmpty()) {
        auto const selected = get_dropdown(receiver_dropdown);
        return selected != receiver_a_items.first() && !receiver_b_items.isEmpty() &&
               selected == receiver_b_items.first();
    }
    if (vfo_b_button >= 0 || rx_b_button >= 0) {
        // A is asked first and a yes settles it, so B is queried only when A is not pressed. If
        // the rig has no A button either, the query gives false without sending and B decides.
        if (is_button_checked(rx_a_button >= 0 ? rx_a_button : vfo_a_button, buttons_quiet))
            return false;
        return is_button_checked(rx_b_button >= 0 ? rx_b_button : vfo_b_button, buttons_quiet);
    }
    return false;
}

void HRDTransceiver::select_receive_side()
{
    if (rx_a_button >= 0 && rx_b_button >= 0) {
        set_button(reversed ? rx_b_button : rx_a_button);
    } else if (receiver_dropdown >= 0 && !receiver_a_items.isEmpty() && !receiver_b_items.isEmpty()) {
        set_dropdown(receiver_dropdown, reversed ? receiver_b_items.first() : receiver_a_items.first());
    } else {
        // The last resort needs both VFO buttons. The callers in do_tx_frequency sit in a branch
        // that has already tested for them.
        set_button(reversed ? vfo_b_button : vfo_a_button);
    }
}

void HRDTransceiver::do_tx_frequency(Frequency tx, MODE m, bool /*no_ignore*/)
{
    HRD_TRACE("do_tx_frequency") << tx << "reversed" << reversed;
    // Read again from the rig, since the operator may have changed the receiving side there. It
    // has to be done before the first setting, because everything below picks its VFO by this
    // flag.
    reversed = receiving_on_b(false);

    bool const both_vfo_buttons{vfo_a_button >= 0 && vfo_b_button >= 0};
    // A transmit frequency of 0 asks for split off: the mode and frequency of the other VFO are
    // left alone and only the split control further down is worked.
    if (tx) {
        if (UNK != m) {
            // The mode of the transmitting VFO.
            if (sub_mode_dropdown >= 0) {
                // Transmission is on B normally and on A while reversed, so the Sub dropdown is
                // used in the first case and the main one in the second.
                if (!reversed)
                    set_sub_mode(m);
                else
                    set_main_mode(m);
            } else if (rx_b_button >= 0) {
                // Selects the transmitting side, sets mode and data there, then returns to the
                // receiving side. The data setting has to come before the return, or it would be
                // applied to the receiver.
                set_button(reversed ? rx_a_button : rx_b_button);
                set_main_mode(m);
                set_data_mode(m);
                set_button(reversed ? rx_b_button : rx_a_button);
            } else if (receiver_dropdown >= 0 && !receiver_a_items.isEmpty() && !receiver_b_items.isEmpty()) {
                set_dropdown(receiver_dropdown, reversed ? receiver_a_items.first() : receiver_b_items.first());
                set_main_mode(m);
                set_data_mode(m);
                set_dropdown(receiver_dropdown, reversed ? receiver_b_items.first() : receiver_a_items.first());
            } else if (vfo_count > 1 && (both_vfo_buttons || vfo_swap_button >= 0)) {
                // With a swap button in place of the A button, the same press leads to the
                // transmitting VFO and back.
                set_button(vfo_a_button >= 0 ? (reversed ? vfo_a_button : vfo_b_button) : vfo_swap_button);
                set_main_mode(m);
                set_data_mode(m);
                set_button(vfo_a_button >= 0 ? (reversed ? vfo_b_button : vfo_a_button) : vfo_swap_button);
            }
        }

        if (reversed) {
            auto const frequencies = read_frequencies();
            // Transmission is on the first VFO here. With "14076000-7074000" read and 14080000
            // wanted, the command carries 14080000 and 7074000, which leaves the receiving VFO
            // alone.
            send_simple_command(QStringLiteral("set frequencies-hz %1 %2").arg(tx).arg(frequencies.second));
        } else if (vfo_count < 2) {
            if (both_vfo_buttons || vfo_swap_button >= 0) {
                // With one VFO reported, a frequency can be set only for the selected VFO, so B is
                // selected, tuned and left again.
                set_button(vfo_b_button >= 0 ? vfo_b_button : vfo_swap_button);
                send_simple_command(QStringLiteral("set frequency-hz %1").arg(tx));
                // The VFO button branch above needs more than one VFO, so a rig of this kind has
                // its transmit mode set here while B is still selected.
                if (UNK != m && sub_mode_dropdown < 0) {
                    set_main_mode(m);
                    set_data_mode(m);
                }
                set_button(vfo_a_button >= 0 ? vfo_a_button : vfo_swap_button);
            }
        } else {
            auto const frequencies = read_frequencies();
            send_simple_command(QStringLiteral("set frequencies-hz %1 %2").arg(frequencies.first).arg(tx));
        }
    }
    update_other_frequency(tx);

    // Split itself.
    if (split_button >= 0) {
        if (tx) {
            set_button(split_button);
        } else if (split_off_button >= 0) {
            // A separate off button is pressed like any other; a rig with a single split button
            // has it released instead.
            set_button(split_off_button);
        } else {
            set_button(split_button, false);
        }
    } else if (split_dropdown >= 0 && !split_on_items.isEmpty() && !split_off_items.isEmpty()) {
        set_dropdown(split_dropdown, tx ? split_on_items.first() : split_off_items.first());
    } else if (both_vfo_buttons && tx_a_button >= 0 && tx_b_button >= 0) {
        // Without a split control, split simply means transmitting on the VFO that is not
        // receiving, so the TX buttons are used to bring that about.
        if (tx) {
            // Already transmitting on the other VFO?
            if (is_button_checked(tx_a_button) != reversed) {
                select_receive_side();
                set_button(reversed ? tx_a_button : tx_b_button);
            }
        } else {
            // Already transmitting on the receiving VFO?
            if (is_button_checked(tx_b_button) != reversed) {
                select_receive_side();
                set_button(reversed ? tx_b_button : tx_a_button);
            }
        }
    }
    update_split(tx != 0);
}

void HRDTransceiver::do_ptt(bool on)
{
    HRD_TRACE("do_ptt") << (on ? "true" : "false");
    if (cat_ptt) {
        // The alternative button is preferred only when the transmit audio comes in at the rear;
        // otherwise, or if the rig lacks it, the plain TX button is used. Switching off with
        // neither button sends nothing and does not throw.
        if (alt_ptt_button >= 0 && RigParams::TX_audio_source_rear == audio_source) {
            set_button(alt_ptt_button, on);
        } else if (ptt_button >= 0) {
            set_button(ptt_button, on);
        } else if (on) {
            // Reporting a transmitter as keyed that nothing keyed would be wrong.
            HRD_TRACE("do_ptt") << "no PTT button";
            throw error{tr("Ham Radio Deluxe: button not available")};
        }
    } else {
        ptt_rig.set_ptt(on);
    }
    // Reached only if keying did not throw, so a failed attempt leaves the reported state
    // unchanged.
    update_PTT(on);
}

// Queries the controls and drops the answers. Controls with index -1 cost no command, but a bad
// answer still throws and ends the poll that called this.
void HRDTransceiver::poll_dump()
{
    qCDebug(hrdtransceiver_zel) << "+++++++ poll dump +++++++";
    qCDebug(hrdtransceiver_zel) << "reversed:" << reversed;
    for (auto b :
         {vfo_a_button, vfo_b_button, vfo_swap_button, split_button, split_off_button, rx_a_button, rx_b_button}) {
        is_button_checked(b);
    }
    get_dropdown(receiver_dropdown);
    for (auto b : {tx_a_button, tx_b_button, ptt_button, alt_ptt_button}) {
        is_button_checked(b);
    }
    get_dropdown(main_mode_dropdown);
    get_dropdown(sub_mode_dropdown);
    for (auto b : {data_button, data_on_button, data_off_button}) {
        is_button_checked(b);
    }
    if (!data_on_items.isEmpty() && !data_off_items.isEmpty()) {
        get_dropdown(data_dropdown);
    }
    if (!split_dropdown_unreadable) {
        get_dropdown(split_dropdown);
    }
    qCDebug(hrdtransceiver_zel) << "------- poll dump -------";
}

void HRDTransceiver::poll()
{
    bool const quiet{!hrdtransceiver_zel().isDebugEnabled()};
    if (!quiet) {
        poll_dump();
    }

    // A rig with a separate off button is not asked for its split state, so the last value set
    // through do_tx_frequency stands.
    if (split_off_button < 0) {
        // A rig that also has both TX buttons does not use its split button here. Unless it has a
        // Split dropdown, its state is worked out from the transmitting and receiving sides below.
        if (split_button >= 0 && (tx_a_button < 0 || tx_b_button < 0)) {
            update_split(is_button_checked(split_button, quiet));
        } else if (split_dropdown >= 0) {
            if (!split_dropdown_unreadable) {
                auto const selected = get_dropdown(split_dropdown, quiet);
                if (selected < 0 || split_on_items.isEmpty() || split_off_items.isEmpty()) {
                    // Remembered so that later polls, and the dump, do not repeat a query that
                    // gives no usable answer.
                    split_dropdown_unreadable = true;
                } else {
                    update_split(selected == split_on_items.first());
                }
            }
        } else if (vfo_a_button >= 0 && vfo_b_button >= 0 && tx_a_button >= 0 && tx_b_button >= 0) {
            bool const tx_a{is_button_checked(tx_a_button, quiet)};
            bool const rx_b{receiving_on_b(quiet)};
            // Equal flags mean opposite sides: TX A pressed with reception on B is split, and so
            // is TX A released with reception on A. If the two differ, both are on the same VFO.
            update_split(tx_a == rx_b);
            // Taken over before the frequencies are read, as it decides which of the two is
            // reported as the receive frequency.
            reversed = rx_b;
        }
    }

    if (vfo_count > 1) {
        auto const frequencies = read_frequencies(quiet);
        update_rx_frequency(reversed ? frequencies.second : frequencies.first);
        update_other_frequency(reversed ? frequencies.first : frequencies.second);
    } else if (!state().ptt) {
        update_rx_frequency(read_frequency(quiet));
    }

    if (vfo_count > 1 || !state().ptt) {
        update_mode(read_mode(quiet));
    }
}

QString HRDTransceiver::send_command(QString const &cmd, bool quiet, bool prepend_context, bool nested)
{
    if (current_radio && prepend_context && vfo_count < 2) {
        QThread::msleep(50); // single-VFO rigs need a moment between commands
    }

    // The nested call asks for the radio's name and skips this check itself, which stops the
    // recursion after one level. Each command with a context therefore costs two exchanges.
    if (prepend_context && !nested) {
        // Make sure the server still controls the radio we talk to.
        auto const radio = send_command(QStringLiteral("get radio"), true, current_radio != 0, true);
        auto const found =
            std::find_if(radios.cbegin(), radios.cend(), [&radio](auto const &r) { return r.second == radio; });
        if (found == radios.cend()) {
            HRD_TRACE("send_command") << "rig disappeared or changed";
            throw error{tr("Ham Radio Deluxe: rig has disappeared or changed")};
        }
        // The id belonging to the matched name becomes the context, so the first command with a
        // context is already addressed to the right radio.
        current_radio = found->first;
    }

    if (!socket || QAbstractSocket::ConnectedState != socket->state()) {
        auto const reason = socket ? socket->errorString() : QString{};
        HRD_TRACE("send_command") << cmd << "failed" << reason;
        throw error{tr("Ham Radio Deluxe send command \"%1\" failed %2\n").arg(cmd).arg(reason)};
    }

    // With radio 1 current, "get frequency" is sent as "[1] get frequency".
    auto const text = prepend_context ? hrd_framing::context_prefix(current_radio) + cmd : cmd;
    auto const frame = Protocol::text == protocol ? hrd_framing::text_frame(text) : hrd_framing::binary_frame(text);
    if (!write_to_port(frame.constData(), frame.size())) {
        HRD_TRACE("send_command") << "failed to write command" << cmd << "to HRD";
        throw error{tr("Ham Radio Deluxe: failed to write command \"%1\"").arg(cmd)};
    }

    auto buffer = read_reply(cmd);
    QString result;
    if (Protocol::text == protocol) {
        result = QString::fromUtf8(buffer).trimmed();
    } else {
        // The header must be complete and believable before anything more is read.
        while (buffer.size() < hrd_framing::header_size) {
            buffer += read_reply(cmd);
        }
        auto const header = *hrd_framing::read_header(buffer);
        // A server that answers a binary request in some other form also ends up here, and the
        // resulting error is what makes do_start turn to text.
        if (!hrd_framing::recognised(header) || !hrd_framing::plausible_size(header)) {
            HRD_TRACE("send_command") << cmd << "invalid reply";
            throw error{tr("Ham Radio Deluxe sent an invalid reply to our command \"%1\"").arg(cmd)};
        }
        // The announced size includes the header, so it compares directly with the bytes received:
        // with 30 announced and 20 here, reading goes on. The loop cannot run forever on a silent
        // server, because read_reply throws when its waits are used up.
        while (buffer.size() < qsizetype(header.size)) {
            if (!quiet) {
                HRD_TRACE("send_command") << cmd << "reading more reply data";
            }
            buffer += read_reply(cmd);
        }
        result = hrd_framing::binary_text(buffer);
    }
    if (!quiet) {
        HRD_TRACE("send_command") << cmd << " ->" << result;
    }
    return result;
}

// For commands that answer with a bare "OK"; any other reply is an error, so callers can take the
// setting as accepted once this returns.
void HRDTransceiver::send_simple_command(QString const &cmd, bool quiet)
{
    if ("OK" != send_command(cmd, quiet)) {
        HRD_TRACE("send_simple_command") << cmd << "unexpected response";
        throw error{tr("Ham Radio Deluxe didn't respond to command \"%1\" as expected").arg(cmd)};
    }
}

QByteArray HRDTransceiver::read_reply(QString const &cmd)
{
    // Bytes that have already arrived are taken at once. waitForReadyRead waits for new data, so
    // it could time out although the reply is sitting in the buffer.
    if (socket->bytesAvailable() > 0) {
        return socket->readAll();
    }
    // Only a timeout is waited out again, at most three times and without sending the command
    // anew; with the default of 30000 ms that makes 90 seconds. Another socket error, such as a
    // closed connection, throws at once.
    for (int wait = 0; wait < 3; ++wait) {
        if (socket->waitForReadyRead(io_ms)) {
            return socket->readAll();
        }
        if (QAbstractSocket::SocketTimeoutError != socket->error()) {
            HRD_TRACE("read_reply") << cmd << "failed to reply" << socket->errorString();
            throw error{
                tr("Ham Radio Deluxe failed to reply to command \"%1\" %2\n").arg(cmd).arg(socket->errorString())};
        }
    }
    HRD_TRACE("read_reply") << cmd << "retries exhausted";
    throw error{tr("Ham Radio Deluxe retries exhausted sending command \"%1\"").arg(cmd)};
}

// The length is passed along because a binary frame contains zero bytes. The socket may accept
// less than offered, so each round continues after the bytes counted so far.
bool HRDTransceiver::write_to_port(char const *data, qint64 length)
{
    qint64 total{0};
    while (total < length) {
        auto const written = socket->write(data + total, length - total);
        if (written < 0)
            break;
        if (!socket->waitForBytesWritten(io_ms))
            break;
        // Counted only after the wait succeeded, so a timeout leaves the total short; the result
        // is then false and send_command throws.
        total += written;
    }
    return total == length;
}
