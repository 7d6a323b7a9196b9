/*
 * Drives a radio through the Hamlib C library, and fills the registry of the rig models it
 * supports. A constructor creates the RIG handle and configures it while closed; do_start opens
 * it, finds out what the rig can report and ends with a first poll; do_stop closes it. Command
 * methods talk to the rig and then record the result through the update_ calls, while poll reads
 * the rig back into the same state. The VFO flags set in do_start steer later frequency, mode and
 * split commands, so it must run before them. error_check turns Hamlib failures into exceptions,
 * except where a method handles the code itself.
 */
#include "HamlibTransceiver.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStandardPaths>
#include <QStringList>

#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

// Debug output of this category is off by default, which also keeps Hamlib at its error level
// through hamlib_debug_level. CAT_TRACE lines below go to transceiverbase_zel instead, so the two
// are switched on separately.
Q_LOGGING_CATEGORY(hamlibtransceiver_zel, "hamlibtransceiver.zel", QtWarningMsg)

#define CAT_TRACE(MSG)                                                                                                 \
    qCDebug(transceiverbase_zel).noquote() << QString{"%1::%2:"}.arg("HamlibTransceiver").arg(__func__) << MSG

double HamlibTransceiver::dummy_frequency_{0.};
// Shared by all objects: do_stop stores the dummy rig's last frequency and mode here and the next
// do_start puts them back. 0 and RIG_MODE_NONE mean that nothing has been remembered yet.
rmode_t HamlibTransceiver::dummy_mode_{RIG_MODE_NONE};

namespace {
char const *const settings_file_name{"hamlib_settings.json"};

// Hamlib's debug level that matches what the category shows. Hamlib's warnings are mostly the
// notices of its retries and buffer flushes, hundreds an hour with a busy rig: like its chatter
// they are debug lines, formatted only when the operator asks for those.
rig_debug_level_e hamlib_debug_level()
{
    return hamlibtransceiver_zel().isDebugEnabled() ? RIG_DEBUG_TRACE : RIG_DEBUG_ERR;
}

// Hamlib calls this on whatever thread is inside Hamlib: format and log only. Bug-level
// messages are logged as critical; they never end the program from inside Hamlib.
int debug_callback(enum rig_debug_level_e level, rig_ptr_t, char const *format, va_list ap)
{
    // The first vsnprintf only measures, and it uses up the argument list it is given, so it works
    // on a copy and ap stays fresh for the real formatting.
    va_list probe;
    va_copy(probe, ap);
    auto const size = std::vsnprintf(nullptr, 0, format, probe);
    va_end(probe);
    // A negative size is a formatting error; the message is dropped.
    if (size < 0)
        return 0;
    // One byte more than the measured length, for the terminating zero: a 20 character message
    // needs 21 bytes.
    std::vector<char> buffer(static_cast<std::size_t>(size) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, ap);
    auto const message = QByteArray{buffer.data()}.trimmed();
    switch (level) {
    case RIG_DEBUG_BUG:
    case RIG_DEBUG_ERR:
        qCCritical(hamlibtransceiver_zel, "Hamlib: %s", message.constData());
        break;
    default:
        qCDebug(hamlibtransceiver_zel, "Hamlib: %s", message.constData());
        break;
    }
    return 0;
}

// Called by Hamlib once per known model; data is the registry map passed to
// rig_list_foreach_model. Returning 1 continues the walk, while 0 would end it and lose the
// remaining models.
int register_callback(rig_model_t model, rig_ptr_t data)
{
    if (6 == model)
        return 1; // the dummy without VFOs cannot be opened directly
    auto *rigs = static_cast<QMap<QString, RigParams::Capabilities> *>(data);
    QString name;
    // The dummy is listed under the fixed key "None", not under its maker and model. Other keys
    // are "maker model", and two models with equal text share one entry, in which the later one
    // replaces the earlier.
    if (RIG_MODEL_DUMMY == model) {
        name = "None";
    } else {
        auto const mfg = QString::fromLatin1(rig_get_caps_cptr(model, RIG_CAPS_MFG_NAME_CPTR)).trimmed();
        auto const model_name = QString::fromLatin1(rig_get_caps_cptr(model, RIG_CAPS_MODEL_NAME_CPTR)).trimmed();
        name = mfg + ' ' + model_name;
    }
    auto port_type = RigParams::none;
    // Port types other than these three stay at none, and the constructor refuses such a rig
    // unless it is the dummy.
    switch (rig_get_caps_int(model, RIG_CAPS_PORT_TYPE)) {
    case RIG_PORT_SERIAL:
        port_type = RigParams::serial;
        break;
    case RIG_PORT_NETWORK:
        port_type = RigParams::network;
        break;
    case RIG_PORT_USB:
        port_type = RigParams::usb;
        break;
    default:
        break;
    }
    // CAT PTT is reported for both rig-keyed types, and the flag after it for the MICDATA type
    // alone, which can choose between microphone and data audio when keying. The dummy never
    // reports CAT PTT, whatever its backend says.
    auto const ptt_type = rig_get_caps_int(model, RIG_CAPS_PTT_TYPE);
    (*rigs)[name] = RigParams::Capabilities{static_cast<int>(model),
                                            port_type,
                                            (RIG_PTT_RIG == ptt_type || RIG_PTT_RIG_MICDATA == ptt_type) &&
                                                RIG_MODEL_DUMMY != model,
                                            RIG_PTT_RIG_MICDATA == ptt_type,
                                            false,
                                            false};
    return 1;
}

int unregister_callback(rig_model_t model, rig_ptr_t)
{
    rig_unregister(model);
    return 1;
}

// Text of a settings value for rig_set_conf.
QByteArray config_value_text(QJsonValue const &value)
{
    // JSON has one number type, so numbers are written in the shortest form that reads back the
    // same: 2 gives "2" and 0.5 gives "0.5". Null, arrays and nested objects have no text form
    // here and give an empty value.
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString().toLocal8Bit();
    case QJsonValue::Double:
        return QByteArray::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::Bool:
        return value.toBool() ? "true" : "false";
    default:
        return {};
    }
}

// A copy of a settings document for the log, with the values of password-like keys hidden.
QJsonValue redacted(QJsonValue const &value)
{
    // Walks objects and arrays recursively, so a password is hidden at any depth. The match is on
    // part of the key in any case, for example "Password" or "bypass", and then the whole value is
    // replaced, even if it is an object. The caller's document is unchanged, since Qt's JSON
    // containers copy on write.
    if (value.isObject()) {
        auto object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it.key().contains("pass", Qt::CaseInsensitive))
                *it = QStringLiteral("********");
            else
                *it = redacted(*it);
        }
        return object;
    }
    if (value.isArray()) {
        QJsonArray array;
        for (auto const &element : value.toArray())
            array.append(redacted(element));
        return array;
    }
    return value;
}

// The Windows form of a serial device name; elsewhere the name is used as it is.
QByteArray ptt_path(QString const &port)
{
#ifdef Q_OS_WIN
    // Windows needs this device prefix for port numbers above 9: COM12 becomes \\.\COM12. It works
    // for the low numbers too, so it is added without a test.
    return (R"(\\.\)" + port).toLatin1();
#else
    return port.toLatin1();
#endif
}

// Hamlib switches LC_NUMERIC to "C" around some calls and then restores the previous name
// through a pointer that switch has freed, unless the previous name was "C" already. Numbers in
// this program are formatted through QLocale, so the C library's numeric locale can stay "C".
void use_c_numeric_locale()
{
    // Registration and both constructors call this, so the locale is set whichever of them first
    // reaches Hamlib; call_once makes the repeats harmless, also from several threads.
    static std::once_flag once;
    std::call_once(once, [] { std::setlocale(LC_NUMERIC, "C"); });
}

// Hamlib frequencies are doubles, the program's are whole hertz: 14074000.6 becomes 14074001.
// Zero, negative values and NaN all fail the comparison and give 0, so a negative value never
// reaches the cast.
Radio::Frequency rounded(freq_t f) { return f > 0 ? static_cast<Radio::Frequency>(std::llround(f)) : 0; }
} // namespace

void HamlibTransceiver::register_transceivers(QMap<QString, RigParams::Capabilities> *registry)
{
    // The order matters: the callback and the level are set before the backends load, so that
    // messages from loading already go to the program's log. The models can be listed only after
    // the backends are loaded.
    use_c_numeric_locale();
    rig_set_debug_callback(debug_callback, nullptr);
    rig_set_debug(hamlib_debug_level());
    rig_load_all_backends();
    rig_list_foreach_model(register_callback, registry);
}

void HamlibTransceiver::unregister_transceivers() { rig_list_foreach_model(unregister_callback, nullptr); }

void HamlibTransceiver::RIGDeleter::cleanup(RIG *rig)
{
    // When rig_init fails, the constructor throws while rig_ holds no handle, so null has to be
    // accepted here.
    if (rig) {
        rig_cleanup(rig);
    }
}

// Builds a transceiver without CAT control: Hamlib's dummy model stands in for the rig, and just
// its PTT line is real. The poll interval is 0. Frequency and mode then live in the dummy, where
// do_start and do_stop carry them from one object to the next.
HamlibTransceiver::HamlibTransceiver(RigParams::PTTMethod ptt_type, QString const &ptt_port, QObject *parent)
    : PollingTransceiver{0, parent}, rig_{rig_init(RIG_MODEL_DUMMY)}, rear_data_ptt_{false}, dummy_rig_{true}
{
    use_c_numeric_locale();
    if (!rig_) {
        throw error{tr("Hamlib initialisation error")};
    }
    switch (ptt_type) {
    case RigParams::PTT_method_VOX:
        set_conf("ptt_type", "None");
        break;
    case RigParams::PTT_method_CAT:
        break;
    case RigParams::PTT_method_DTR:
    case RigParams::PTT_method_RTS:
        // Without a port name Hamlib's own PTT path stays in place; the line type is set in either
        // case.
        if (!ptt_port.isEmpty()) {
            set_conf("ptt_pathname", ptt_path(ptt_port).constData());
        }
        set_conf("ptt_type", RigParams::PTT_method_DTR == ptt_type ? "DTR" : "RTS");
        break;
    }
    name_connection();
}

// Configures the handle for the chosen model without opening it. Later settings replace earlier
// ones, so the order here decides which source wins. Each failure throws out of the constructor,
// and the object then does not come into being.
HamlibTransceiver::HamlibTransceiver(int model_number, RigParams::ParameterPack const &params, QObject *parent)
    : PollingTransceiver{params.poll_interval, parent}, rig_{rig_init(model_number)},
      rear_data_ptt_{RigParams::TX_audio_source_rear == params.audio_source}, dummy_rig_{RIG_MODEL_DUMMY ==
                                                                                         model_number}
{
    use_c_numeric_locale();
    if (!rig_) {
        throw error{tr("Hamlib initialisation error")};
    }
    // A null function pointer in the backend's table means that the rig lacks the call. These
    // flags are set again in do_start, because a running connection may clear them.
    can_read_frequency_ = rig_->caps->get_freq;
    can_read_mode_ = rig_->caps->get_mode;
    can_read_split_ = rig_->caps->get_split_vfo;

    if (!dummy_rig_) {
        // Loaded before the operator's parameters, so those win: a "serial_speed" in the file is
        // replaced by params.baud below. An item that is not set below, such as data_bits when
        // params.data_bits is neither seven nor eight, keeps the file's value.
        load_user_settings();

        switch (rig_->caps->port_type) {
        case RIG_PORT_SERIAL:
            // An empty port name leaves the path from the settings file or Hamlib's default in
            // place; the network and USB cases work the same way.
            if (!params.serial_port.isEmpty()) {
                set_conf("rig_pathname", params.serial_port.toLatin1().constData());
            }
            set_conf("serial_speed", QByteArray::number(params.baud).constData());
            if (RigParams::seven_data_bits == params.data_bits)
                set_conf("data_bits", "7");
            else if (RigParams::eight_data_bits == params.data_bits)
                set_conf("data_bits", "8");
            if (RigParams::one_stop_bit == params.stop_bits)
                set_conf("stop_bits", "1");
            else if (RigParams::two_stop_bits == params.stop_bits)
                set_conf("stop_bits", "2");
            switch (params.handshake) {
            case RigParams::handshake_none:
                set_conf("serial_handshake", "None");
                break;
            case RigParams::handshake_XonXoff:
                set_conf("serial_handshake", "XONXOFF");
                break;
            case RigParams::handshake_hardware:
                set_conf("serial_handshake", "Hardware");
                break;
            default:
                break;
            }
            if (params.force_dtr) {
                set_conf("dtr_state", params.dtr_high ? "ON" : "OFF");
            }
            // With hardware handshake the serial driver itself moves RTS for flow control, so a
            // forced level is not applied.
            if (params.force_rts && RigParams::handshake_hardware != params.handshake) {
                set_conf("rts_state", params.rts_high ? "ON" : "OFF");
            }
            break;

        case RIG_PORT_NETWORK:
            if (!params.network_port.isEmpty()) {
                set_conf("rig_pathname", params.network_port.toLatin1().constData());
            }
            break;

        case RIG_PORT_USB:
            if (!params.usb_port.isEmpty()) {
                set_conf("rig_pathname", params.usb_port.toLatin1().constData());
            }
            break;

        default:
            throw error{tr("Unsupported CAT type")};
        }
    }

    // DTR and RTS get their own path just when they are on another port than CAT. With serial_port
    // and ptt_port both COM3 the path is left alone. The dummy opens no CAT port, so there the
    // comparison is skipped and COM3 is set.
    switch (params.ptt_type) {
    case RigParams::PTT_method_DTR:
    case RigParams::PTT_method_RTS:
        // On the CAT port itself Hamlib keys that port's line; no separate path then.
        if (!params.ptt_port.isEmpty() && "None" != params.ptt_port &&
            (dummy_rig_ || params.ptt_port != params.serial_port)) {
            set_conf("ptt_pathname", ptt_path(params.ptt_port).constData());
        }
        set_conf("ptt_type", RigParams::PTT_method_DTR == params.ptt_type ? "DTR" : "RTS");
        break;
    case RigParams::PTT_method_VOX:
        set_conf("ptt_type", "None");
        break;
    case RigParams::PTT_method_CAT:
        break;
    }

    // Comes after the user settings, so it replaces a no_xchg from the file. It stops Hamlib from
    // exchanging the VFOs to reach the other one.
    set_conf("no_xchg", "1");
    name_connection();
}

// Builds the text that says where the rig and the PTT line are looked for. It reads the paths back
// from Hamlib's state, so it must follow all set_conf calls that can change them. A PTT path equal
// to the rig's is not repeated; the dummy's own path is left out because it is no real connection.
void HamlibTransceiver::name_connection()
{
    auto const &state = rig_->state;
    QString const rig = dummy_rig_ ? QString{} : QString::fromLocal8Bit(state.rigport.pathname).trimmed();
    QString const ptt = QString::fromLocal8Bit(state.pttport.pathname).trimmed();
    QStringList parts;
    if (!rig.isEmpty())
        parts << tr("rig at %1").arg(rig);
    if (!ptt.isEmpty() && ptt != rig)
        parts << tr("PTT at %1").arg(ptt);
    set_connection(parts.isEmpty() ? tr("no rig connection") : parts.join(QStringLiteral(", ")));
}

HamlibTransceiver::~HamlibTransceiver() = default;

// Applies the "config" object of the optional settings file. A file that is absent or cannot be
// opened, or that has no "config", changes nothing. Bad JSON, a top level that is no object or a
// "config" that is no object throws and so ends the construction.
void HamlibTransceiver::load_user_settings()
{
    auto const path = QStandardPaths::locate(QStandardPaths::AppConfigLocation, settings_file_name);
    if (path.isEmpty()) {
        return;
    }
    qCDebug(hamlibtransceiver_zel) << "Using Hamlib settings file:" << path;
    QFile file{path};
    if (!file.open(QFile::ReadOnly)) {
        return;
    }
    QJsonParseError status;
    auto const document = QJsonDocument::fromJson(file.readAll(), &status);
    if (QJsonParseError::NoError != status.error) {
        throw error{
            tr("Hamlib settings file error: %1 at character offset %2").arg(status.errorString()).arg(status.offset)};
    }
    // Logged before the check of the top level, so that a document of the wrong shape can still be
    // seen in the log. Building the redacted copy is skipped when nobody would see it.
    if (hamlibtransceiver_zel().isDebugEnabled()) {
        auto const shown = document.isObject() ? QJsonDocument{redacted(document.object()).toObject()}
                                               : QJsonDocument{redacted(document.array()).toArray()};
        qCDebug(hamlibtransceiver_zel).noquote() << "Hamlib settings JSON:" << shown.toJson(QJsonDocument::Indented);
    }
    if (!document.isObject()) {
        throw error{tr("Hamlib settings file error: top level must be a JSON object")};
    }
    auto const object = document.object();
    if (!object.contains("config")) {
        return;
    }
    auto const config = object.value("config");
    if (!config.isObject()) {
        throw error{tr("Hamlib settings file error: config must be a JSON object")};
    }
    auto const items = config.toObject();
    // QJsonObject keeps its keys sorted, so the items are applied in key order and not in the
    // order written in the file.
    for (auto it = items.constBegin(); it != items.constEnd(); ++it) {
        set_conf(it.key().toLocal8Bit().constData(), config_value_text(it.value()).constData());
    }
}

void HamlibTransceiver::set_conf(char const *item, char const *value)
{
    // A name that Hamlib does not know for this rig is skipped without a message, so a misspelt
    // key in the settings file has no effect. A known name with a value that Hamlib refuses
    // throws.
    auto const token = rig_token_lookup(rig_.get(), item);
    if (RIG_CONF_END != token) {
        error_check(rig_set_conf(rig_.get(), token, value), tr("setting a configuration item"));
    }
}

QByteArray HamlibTransceiver::get_conf(char const *item)
{
    auto const token = rig_token_lookup(rig_.get(), item);
    // The result keeps its full 128 bytes, the text followed by zeros, so read it as a C string
    // and not by its size. An unknown item gives zeros alone.
    QByteArray value(128, '\0');
    if (RIG_CONF_END != token) {
        error_check(rig_get_conf2(rig_.get(), token, value.data(), value.size()), tr("getting a configuration item"));
    }
    return value;
}

// The one place where a Hamlib return code becomes an exception. doing is a phrase that completes
// "Hamlib error: ... while ...". Code that wants to tolerate a certain result must look at it
// before calling this.
void HamlibTransceiver::error_check(int ret_code, QString const &doing) const
{
    if (RIG_OK != ret_code) {
        // rigerror () appends Hamlib's recent debug output; the message alone is wanted here
        auto const text = QString::fromLocal8Bit(rigerror2(ret_code)).trimmed();
        CAT_TRACE("error:" << text);
        throw error{tr("Hamlib error: %1 while %2").arg(text).arg(doing)};
    }
}

// Turns the errors of the tuning test in do_start into a code: negative for cutting off, positive
// for rounding, with 1, 2 and 3 for steps of 10, 20 and 100 Hz. The first offset is for a
// frequency ending in 55: reading 40 gives -15 and so -2, reading 00 gives -55 and so -3, and
// reading 100 gives 45 and so 3.
int HamlibTransceiver::resolution_code(qint64 first_offset, qint64 second_offset)
{
    switch (first_offset) {
    case -55:
        return -3;
    case -15:
        return -2;
    case -5:
        return -1;
    case 45:
        return 3;
    case 5:
        // Ending 55 reads as 60 with both 10 and 20 Hz rounding. Ending 51 separates them: a 10 Hz
        // rig gives 50, offset -1, and a 20 Hz rig gives 60, offset 9.
        return 9 == second_offset ? 2 : 1;
    default:
        return 0;
    }
}

// Several Hamlib modes fall together here, so the way back through the other map_mode can give a
// different one: AMS is reported as AM, and AM is sent as plain AM. Unlisted modes become UNK.
auto HamlibTransceiver::map_mode(rmode_t m) const -> MODE
{
    switch (m) {
    case RIG_MODE_AM:
        return AM;
    case RIG_MODE_CW:
        return CW;
    case RIG_MODE_USB:
        return USB;
    case RIG_MODE_LSB:
        return LSB;
    case RIG_MODE_RTTY:
        return FSK;
    case RIG_MODE_FM:
        return FM;
    case RIG_MODE_WFM:
        return FM;
    case RIG_MODE_CWR:
        return CW_R;
    case RIG_MODE_RTTYR:
        return FSK_R;
    case RIG_MODE_AMS:
        return AM;
    case RIG_MODE_PKTLSB:
        return DIG_L;
    case RIG_MODE_PKTUSB:
        return DIG_U;
    case RIG_MODE_PKTFM:
        return DIG_FM;
    case RIG_MODE_ECSSUSB:
        return USB;
    case RIG_MODE_ECSSLSB:
        return LSB;
    case RIG_MODE_FAX:
        return USB;
    case RIG_MODE_SAM:
        return AM;
    case RIG_MODE_SAL:
        return LSB;
    case RIG_MODE_SAH:
        return USB;
    case RIG_MODE_DSB:
        return AM;
    default:
        return UNK;
    }
}

rmode_t HamlibTransceiver::map_mode(MODE mode) const
{
    switch (mode) {
    case CW:
        return RIG_MODE_CW;
    case CW_R:
        return RIG_MODE_CWR;
    case USB:
        return RIG_MODE_USB;
    case LSB:
        return RIG_MODE_LSB;
    case FSK:
        return RIG_MODE_RTTY;
    case FSK_R:
        return RIG_MODE_RTTYR;
    case DIG_U:
        return RIG_MODE_PKTUSB;
    case DIG_L:
        return RIG_MODE_PKTLSB;
    case AM:
        return RIG_MODE_AM;
    case FM:
        return RIG_MODE_FM;
    case DIG_FM:
        return RIG_MODE_PKTFM;
    // UNK also lands here and would switch the rig to USB, which is why the frequency methods test
    // for UNK before they ask for a mapping.
    default:
        return RIG_MODE_USB;
    }
}

// Rigs name their VFOs either A and B or Main and Sub; the list in Hamlib's state tells which. The
// same choice is made for the second VFO below.
vfo_t HamlibTransceiver::first_vfo() const { return (rig_->state.vfo_list & RIG_VFO_A) ? RIG_VFO_A : RIG_VFO_MAIN; }

vfo_t HamlibTransceiver::second_vfo() const { return (rig_->state.vfo_list & RIG_VFO_B) ? RIG_VFO_B : RIG_VFO_SUB; }

auto HamlibTransceiver::read_frequency(vfo_t vfo, QString const &doing) -> Frequency
{
    freq_t f{0};
    error_check(rig_get_freq(rig_.get(), vfo, &f), doing);
    return rounded(f);
}

// The split calls are made with RIG_VFO_CURR, so the transmit VFO is handed over through Hamlib's
// own state for the length of one call. The old value is restored on both ways out. The return
// code is passed back unchecked, so that error_check throws after the restore.
template <typename F>
int HamlibTransceiver::with_tx_vfo(vfo_t tx_vfo, F &&call)
{
    auto const saved = rig_->state.tx_vfo;
    rig_->state.tx_vfo = tx_vfo;
    int rc;
    try {
        rc = call();
    } catch (...) {
        rig_->state.tx_vfo = saved;
        throw;
    }
    rig_->state.tx_vfo = saved;
    return rc;
}

// Returns the receive VFO first and the transmit VFO second. Without split both are the first VFO;
// with split and the rig on B the pair is B, A. Though const, it can change things: it refreshes
// vfos_swapped_ or moves the rig to its first VFO.
std::pair<vfo_t, vfo_t> HamlibTransceiver::get_vfos(bool for_split) const
{
    if (vfo_query_ok_ && rig_->caps->get_vfo) {
        vfo_t v;
        error_check(rig_get_vfo(rig_.get(), &v), tr("getting current VFO"));
        CAT_TRACE("rig_get_vfo VFO = " << rig_strvfo(v));
        vfos_swapped_ = RIG_VFO_B == v;
    } else if (!for_split && vfo_select_ok_ && rig_->caps->set_vfo && rig_->caps->set_split_vfo) {
        // This rig cannot tell its current VFO, so it is put on the first one, and the
        // RIG_VFO_CURR commands that follow then reach the receive VFO.
        CAT_TRACE("rig_set_vfo VFO = A/MAIN");
        error_check(rig_set_vfo(rig_.get(), first_vfo()), tr("setting current VFO"));
    }

    auto rx_vfo = first_vfo();
    // The dummy has no second VFO to transmit on, so both places get the first.
    auto tx_vfo = for_split && !dummy_rig_ ? second_vfo() : first_vfo();
    if (vfos_swapped_) {
        CAT_TRACE("reversing VFOs");
        std::swap(rx_vfo, tx_vfo);
    }
    CAT_TRACE("RX VFO = " << rig_strvfo(rx_vfo) << " TX VFO = " << rig_strvfo(tx_vfo));
    return {rx_vfo, tx_vfo};
}

int HamlibTransceiver::do_start()
{
    CAT_TRACE(QString::fromLatin1(rig_->caps->mfg_name).trimmed()
              << QString::fromLatin1(rig_->caps->model_name).trimmed());

    // The failure names where the rig was looked for, as every failure does (name_connection ()).
    error_check(rig_open(rig_.get()), tr("opening connection to rig"));

    // The object can be started again after a stop, and an earlier run may have cleared some of
    // these flags, so they all go back to their starting values.
    ab_vfo_only_ = false;
    vfos_swapped_ = false;
    can_read_frequency_ = rig_->caps->get_freq;
    can_read_mode_ = rig_->caps->get_mode;
    can_read_split_ = rig_->caps->get_split_vfo;
    force_split_on_ = false;
    vfo_query_ok_ = true;
    vfo_select_ok_ = true;

    {
        vfo_t v;
        auto const rc = rig_get_vfo(rig_.get(), &v);
        // Not being able to name the current VFO is no failure. It turns off later queries, and a
        // rig that has a VFO B is then treated as one that works on A or B alone. Other errors end
        // the start.
        if (-RIG_ENIMPL == rc || -RIG_ENAVAIL == rc) {
            vfo_query_ok_ = false;
            ab_vfo_only_ = rig_->state.vfo_list & RIG_VFO_B;
        } else {
            error_check(rc, "testing getting current VFO");
        }
    }

    bool probe_modes{true};
    if (dummy_rig_) {
        force_split_on_ = true;
        probe_modes = false;
        // Return codes are not checked here: the dummy only gets back what do_stop remembered.
        if (dummy_frequency_) {
            rig_set_freq(rig_.get(), RIG_VFO_CURR, dummy_frequency_);
            update_rx_frequency(rounded(dummy_frequency_));
        }
        if (RIG_MODE_NONE != dummy_mode_) {
            rig_set_mode(rig_.get(), RIG_VFO_CURR, dummy_mode_, RIG_PASSBAND_NOCHANGE);
            update_mode(map_mode(dummy_mode_));
        }
    } else if (!rig_->caps->set_split_vfo) {
        force_split_on_ = true;
        probe_modes = false;
    }

    if (probe_modes) {
        rmode_t mode{RIG_MODE_USB};
        pbwidth_t width{RIG_PASSBAND_NORMAL};
        if (can_read_frequency_ && (!vfo_query_ok_ || !rig_->caps->get_vfo)) {
            // The current VFO cannot be read: exchange the VFOs to see whether the rig has two.
            auto const f1 = read_frequency(RIG_VFO_CURR, tr("getting current frequency"));
            CAT_TRACE("current frequency =" << f1);
            error_check(rig_get_mode(rig_.get(), RIG_VFO_CURR, &mode, &width), tr("getting current mode"));
            CAT_TRACE("current mode =" << rig_strrmode(mode) << "bw =" << width);

            int rc;
            // Selecting the other VFO directly is preferred; the toggle is used when the rig lacks
            // the call or refuses it as unsupported.
            if (rig_->caps->set_vfo) {
                CAT_TRACE("rig_set_vfo to other VFO");
                rc = rig_set_vfo(rig_.get(), second_vfo());
                if (-RIG_ENAVAIL == rc || -RIG_ENIMPL == rc) {
                    CAT_TRACE("rig_vfo_op TOGGLE");
                    rc = rig_vfo_op(rig_.get(), RIG_VFO_CURR, RIG_OP_TOGGLE);
                }
            } else {
                CAT_TRACE("rig_vfo_op TOGGLE");
                rc = rig_vfo_op(rig_.get(), RIG_VFO_CURR, RIG_OP_TOGGLE);
            }

            // A rig without a second VFO may also answer "invalid VFO": it cannot exchange either.
            if (-RIG_ENIMPL == rc || -RIG_ENAVAIL == rc || -RIG_EVFO == rc) {
                // There is just one VFO to work with: get_vfos must no longer try to select one,
                // and the special handling of A/B rigs does not apply.
                vfo_select_ok_ = false;
                ab_vfo_only_ = false;
            } else {
                error_check(rc, tr("exchanging VFOs"));
                auto const f2 = read_frequency(RIG_VFO_CURR, tr("getting other VFO frequency"));
                CAT_TRACE("rig_get_freq other frequency =" << f2);
                rmode_t mode2;
                pbwidth_t width2;
                error_check(rig_get_mode(rig_.get(), RIG_VFO_CURR, &mode2, &width2), tr("getting other VFO mode"));
                CAT_TRACE("rig_get_mode other mode =" << rig_strrmode(mode2) << "bw =" << width2);
                update_other_frequency(f2);

                // Goes back the way it came, so that the rig is again on the VFO it should receive
                // on before anything else is read or set.
                if (rig_->caps->set_vfo) {
                    CAT_TRACE("rig_set_vfo A/MAIN");
                    error_check(rig_set_vfo(rig_.get(), first_vfo()), tr("setting current VFO"));
                } else {
                    CAT_TRACE("rig_vfo_op TOGGLE");
                    error_check(rig_vfo_op(rig_.get(), RIG_VFO_CURR, RIG_OP_TOGGLE), tr("exchanging VFOs"));
                }

                // If frequency, mode or width differ, the two reads came from two VFOs and the
                // first is the receive frequency. If all are equal they prove nothing, so the
                // current VFO is read again after the return.
                if (f1 != f2 || mode != mode2 || width != width2) {
                    update_rx_frequency(f1);
                } else {
                    auto const f = read_frequency(RIG_VFO_CURR, tr("getting frequency"));
                    CAT_TRACE("rig_get_freq frequency =" << f);
                    error_check(rig_get_mode(rig_.get(), RIG_VFO_CURR, &mode, &width), tr("getting mode"));
                    CAT_TRACE("rig_get_mode mode =" << rig_strrmode(mode) << "bw =" << width);
                    update_rx_frequency(f);
                }
            }
        } else {
            vfo_t v{RIG_VFO_A};
            if (vfo_query_ok_ && rig_->caps->get_vfo) {
                error_check(rig_get_vfo(rig_.get(), &v), tr("getting current VFO"));
                CAT_TRACE("rig_get_vfo current VFO = " << rig_strvfo(v));
            }
            vfos_swapped_ = RIG_VFO_B == v;
            // Mode can be read here just for the current VFO, so one trial read decides. A failure
            // turns mode reading off and leaves USB as the assumed mode instead of ending the
            // start.
            if (can_read_mode_ && !(rig_->caps->targetable_vfo & (RIG_TARGETABLE_MODE | RIG_TARGETABLE_PURE))) {
                if (RIG_OK != rig_get_mode(rig_.get(), RIG_VFO_CURR, &mode, &width)) {
                    can_read_mode_ = false;
                    mode = RIG_MODE_USB;
                    CAT_TRACE("rig_get_mode can't do on this rig");
                } else {
                    CAT_TRACE("rig_get_mode current mode =" << rig_strrmode(mode) << "bw =" << width);
                }
            }
        }
        // Still USB if no branch above has read a mode; where modes can be read, the poll at the
        // end of the start corrects it.
        update_mode(map_mode(mode));
        // Makes the next do_tx_frequency with a frequency switch split on before it tunes the
        // transmit VFO.
        force_split_on_ = true;
    }

    // Resolution: how the rig treats a frequency off its tuning step.
    int resolution{0};
    // Without a way to read the frequency back nothing can be measured, and -1, cutting to 10 Hz,
    // is assumed.
    if (!can_read_frequency_) {
        resolution = -1;
    } else {
        auto const f = read_frequency(RIG_VFO_CURR, tr("getting current VFO frequency"));
        // A reading such as 14074123 already shows steps finer than 10 Hz, so the resolution stays
        // 0 without a test; so does a reading of 0. Otherwise, with 14074080, the base is 14074000
        // and the rig is set to 14074055. If it answers 14074060 the offset is 5 and a second test
        // follows.
        if (f && !(f % 10)) {
            auto const base = f / 100 * 100;
            error_check(rig_set_freq(rig_.get(), RIG_VFO_CURR, base + 55), tr("setting frequency"));
            auto const read = read_frequency(RIG_VFO_CURR, tr("getting current VFO frequency"));
            auto const d = static_cast<qint64>(read) - static_cast<qint64>(base + 55);
            qint64 second{0};
            if (5 == d) {
                // rounded to the nearest step: 10 or 20 Hz?
                error_check(rig_set_freq(rig_.get(), RIG_VFO_CURR, base + 51), tr("setting frequency"));
                freq_t raw{0};
                error_check(rig_get_freq(rig_.get(), RIG_VFO_CURR, &raw), tr("getting current VFO frequency"));
                second = static_cast<qint64>(raw - static_cast<double>(base + 51));
            }
            resolution = resolution_code(d, second);
            // Puts the rig back on the frequency it had before the test.
            error_check(rig_set_freq(rig_.get(), RIG_VFO_CURR, f), tr("setting frequency"));
        }
    }

    // Reads the whole state once, after the test has been undone, so that the trial frequencies do
    // not appear in it.
    poll();

    CAT_TRACE("exit" << state() << "reversed =" << vfos_swapped_ << "resolution = " << resolution);
    return resolution;
}

void HamlibTransceiver::do_stop()
{
    // The dummy must be read before rig_close below.
    if (dummy_rig_ && rig_) {
        // keep only what was actually read: every start closes first, also a rig never opened
        freq_t f{0};
        if (RIG_OK == rig_get_freq(rig_.get(), RIG_VFO_CURR, &f)) {
            dummy_frequency_ = std::round(f);
        }
        if (can_read_mode_) {
            rmode_t m{RIG_MODE_NONE};
            pbwidth_t width;
            if (RIG_OK == rig_get_mode(rig_.get(), RIG_VFO_CURR, &m, &width)) {
                dummy_mode_ = m;
            }
        }
    }
    if (rig_) {
        // The result is ignored, so stopping does not throw because a rig fails to close.
        rig_close(rig_.get());
    }
    CAT_TRACE("state:" << state() << "reversed =" << vfos_swapped_);
}

// Reads the rig back into the recorded state. VFO, frequency and PTT errors throw. A failed split
// read turns split reading off until the next do_start, and a failed mode read is just skipped
// until the next round.
void HamlibTransceiver::poll()
{
    // Keeps Hamlib's chatter down while polling, since this runs again and again; the normal level
    // returns at the end.
    rig_set_debug(hamlibtransceiver_zel().isDebugEnabled() ? RIG_DEBUG_WARN : RIG_DEBUG_ERR);

    if (vfo_query_ok_ && rig_->caps->get_vfo) {
        vfo_t v;
        error_check(rig_get_vfo(rig_.get(), &v), tr("getting current VFO"));
        CAT_TRACE("VFO =" << rig_strvfo(v));
        vfos_swapped_ = RIG_VFO_B == v;
    }

    if (!dummy_rig_ && rig_->caps->get_split_vfo && can_read_split_) {
        split_t split{RIG_SPLIT_OFF};
        vfo_t tx_vfo{0};
        if (RIG_OK == rig_get_split_vfo(rig_.get(), RIG_VFO_CURR, &split, &tx_vfo)) {
            CAT_TRACE("rig_get_split_vfo split = " << split << " VFO = " << rig_strvfo(tx_vfo));
            update_split(RIG_SPLIT_ON == split);
        } else {
            CAT_TRACE("rig_get_split_vfo can't do on this rig");
            can_read_split_ = false;
        }
    }

    // While transmitting split, the current VFO may be the transmit one, and reading it would
    // store the transmit frequency or mode as the receive one. The split state used here is the
    // one just updated above.
    bool const transmitting_split = state().ptt && TransceiverState::on == state().split;
    if (can_read_frequency_) {
        if (!transmitting_split) {
            auto const f = read_frequency(RIG_VFO_CURR, tr("getting current VFO frequency"));
            CAT_TRACE("rig_get_freq frequency =" << f);
            update_rx_frequency(f);
        }
        // The other VFO can be read directly only on a rig that can address a VFO for frequency;
        // A/B rigs are left out. If the rig is on B, the other VFO is the first one.
        if (!dummy_rig_ && TransceiverState::on == state().split &&
            (rig_->caps->targetable_vfo & (RIG_TARGETABLE_FREQ | RIG_TARGETABLE_PURE)) && !ab_vfo_only_) {
            auto const f =
                read_frequency(vfos_swapped_ ? first_vfo() : second_vfo(), tr("getting other VFO frequency"));
            CAT_TRACE("rig_get_freq other VFO =" << f);
            update_other_frequency(f);
        }
    }

    if (!transmitting_split && can_read_mode_) {
        rmode_t mode;
        pbwidth_t width;
        auto const rc = rig_get_mode(rig_.get(), RIG_VFO_CURR, &mode, &width);
        if (RIG_OK == rc) {
            CAT_TRACE("rig_get_mode mode =" << rig_strrmode(mode) << "bw =" << width);
            update_mode(map_mode(mode));
        } else {
            CAT_TRACE("rig_get_mode mode failed with rc:" << rc << "ignoring");
        }
    }

    // With VOX there is no line to ask about, and the state set by do_ptt stands. A rig that does
    // not support the query is also left alone, while other errors throw.
    if (RIG_PTT_NONE != rig_->state.pttport.type.ptt && rig_->caps->get_ptt) {
        ptt_t p;
        auto const rc = rig_get_ptt(rig_.get(), RIG_VFO_CURR, &p);
        if (-RIG_ENAVAIL != rc && -RIG_ENIMPL != rc) {
            error_check(rc, tr("getting PTT state"));
            CAT_TRACE("rig_get_ptt PTT =" << p);
            update_PTT(RIG_PTT_OFF != p);
        }
    }

    rig_set_debug(hamlib_debug_level());
}

void HamlibTransceiver::do_frequency(Frequency f, MODE m, bool no_ignore)
{
    CAT_TRACE(f << "mode:" << enum_to_qstring(m) << "reversed:" << vfos_swapped_);
    // Returning here also leaves the recorded receive frequency as it was; no_ignore forces the
    // change through.
    if (state().ptt && TransceiverState::on == state().split && ab_vfo_only_ && !no_ignore) {
        return; // an A/B-only rig is on the transmit VFO now
    }
    error_check(rig_set_freq(rig_.get(), RIG_VFO_CURR, f), tr("setting frequency"));
    update_rx_frequency(f);

    // set_current_mode has to read the mode first, so a rig that cannot report it gets the
    // frequency alone.
    if (UNK != m && can_read_mode_) {
        auto const wanted = map_mode(m);
        // Frequency and mode can disturb each other on the rig, so after a real mode change both
        // are sent once more. If the mode was right already, neither is repeated.
        if (set_current_mode(wanted)) {
            // some rigs move the frequency when the mode changes
            error_check(rig_set_freq(rig_.get(), RIG_VFO_CURR, f), tr("setting frequency"));
            CAT_TRACE("rig_set_mode mode = " << rig_strrmode(wanted));
            error_check(rig_set_mode(rig_.get(), RIG_VFO_CURR, wanted, RIG_PASSBAND_NOCHANGE),
                        tr("setting current VFO mode"));
        }
        update_mode(m);
    }
}

// Switches the current VFO's mode only if it differs, and returns whether it did. Hamlib's own
// modes are compared, so a rig in AMS is switched when AM is wanted, although map_mode reports
// both as AM.
bool HamlibTransceiver::set_current_mode(rmode_t wanted)
{
    rmode_t current;
    pbwidth_t width;
    error_check(rig_get_mode(rig_.get(), RIG_VFO_CURR, &current, &width), tr("getting current VFO mode"));
    CAT_TRACE("rig_get_mode mode = " << rig_strrmode(current) << "bw =" << width);
    if (wanted == current) {
        return false;
    }
    CAT_TRACE("rig_set_mode mode = " << rig_strrmode(wanted));
    error_check(rig_set_mode(rig_.get(), RIG_VFO_CURR, wanted, RIG_PASSBAND_NOCHANGE), tr("setting current VFO mode"));
    return true;
}

void HamlibTransceiver::hamlib_bug_bandaid(TransceiverState const &s)
{
    // Acts just while transmitting in split with equal frequencies, for example 14074000 for both,
    // and then sets 14074001. The recorded receive frequency is not changed here.
    if (s.rx_frequency == s.tx_frequency && TransceiverState::on == s.split && s.ptt) {
        CAT_TRACE("Fiddling with rx frequency to work around a hamlib bug.");
        error_check(rig_set_freq(rig_.get(), RIG_VFO_CURR, s.rx_frequency + 1),
                    tr("fiddling frequency as a hamlib bug workaround."));
    }
}

// Sets the transmit frequency and turns split on; tx 0 turns split off. The recorded state changes
// after the commands of each step have succeeded, so a failed command throws before its result is
// recorded.
void HamlibTransceiver::do_tx_frequency(Frequency tx, MODE m, bool no_ignore)
{
    CAT_TRACE(tx << "reversed:" << vfos_swapped_);
    if (dummy_rig_) {
        return;
    }
    // The frequency serves as the split flag: a value other than 0 asks for the pair with a
    // separate transmit VFO.
    auto const vfos = get_vfos(tx);
    auto const tx_vfo = vfos.second;

    if (!tx) {
        CAT_TRACE("rig_set_split_vfo split =" << RIG_SPLIT_OFF);
        auto const rc = rig_set_split_vfo(rig_.get(), RIG_VFO_CURR, RIG_SPLIT_OFF, tx_vfo);
        // A rig without a split command has no split to turn off, so that answer is accepted here;
        // when turning split on it is an error.
        if (-RIG_ENAVAIL != rc && -RIG_ENIMPL != rc) {
            error_check(rc, tr("setting/unsetting split mode"));
        }
        update_other_frequency(0);
        update_split(false);
        return;
    }

    // Runs once after a start that asked for it, whatever the recorded split state says, since the
    // rig's real state may be unknown then.
    if (force_split_on_) {
        CAT_TRACE("rig_set_split_vfo split =" << RIG_SPLIT_ON);
        error_check(rig_set_split_vfo(rig_.get(), RIG_VFO_CURR, RIG_SPLIT_ON, tx_vfo),
                    tr("setting/unsetting split mode"));
        force_split_on_ = false;
        update_split(true);
    }

    if (state().ptt && ab_vfo_only_) {
        // an A/B-only rig transmitting on the other VFO: tune it directly
        CAT_TRACE("rig_set_split_vfo split =" << RIG_SPLIT_ON);
        error_check(rig_set_split_vfo(rig_.get(), RIG_VFO_CURR, RIG_SPLIT_ON, tx_vfo), tr("setting split mode"));
        error_check(rig_set_freq(rig_.get(), RIG_VFO_CURR, tx), tr("setting frequency"));
        if (UNK != m && can_read_mode_) {
            set_current_mode(map_mode(m));
        }
        update_other_frequency(tx);
        return;
    }

    // Not transmitting, so the A/B rig is on its receive VFO and tuning the other one is put off.
    // Nothing is recorded either, unless no_ignore asks for the change now.
    if (ab_vfo_only_ && !no_ignore) {
        return;
    }

    // Without a known mode the frequency goes out alone, which leaves the transmit VFO's mode as
    // it is.
    if (UNK == m) {
        CAT_TRACE("rig_set_split_freq freq = " << tx);
        error_check(with_tx_vfo(tx_vfo, [&] { return rig_set_split_freq(rig_.get(), RIG_VFO_CURR, tx); }),
                    tr("setting split TX frequency"));
    } else {
        auto const wanted = map_mode(m);
        CAT_TRACE("rig_set_split_freq_mode freq = " << tx << " mode = " << rig_strrmode(wanted));
        error_check(with_tx_vfo(tx_vfo,
                                [&] {
                                    return rig_set_split_freq_mode(rig_.get(), RIG_VFO_CURR, tx, wanted,
                                                                   RIG_PASSBAND_NOCHANGE);
                                }),
                    tr("setting split TX frequency and mode"));
    }
    CAT_TRACE("rig_set_split_vfo split =" << RIG_SPLIT_ON);
    // Sent on each full pass, because force_split_on_ is cleared by the first one and split may
    // have been turned off since.
    error_check(rig_set_split_vfo(rig_.get(), RIG_VFO_CURR, RIG_SPLIT_ON, tx_vfo), tr("setting split mode"));
    update_other_frequency(tx);
    update_split(true);
}

void HamlibTransceiver::do_mode(MODE m)
{
    CAT_TRACE(enum_to_qstring(m));
    bool const split_on = TransceiverState::on == state().split;
    // Asked for before the mode is set: without split it may move a rig that cannot report its VFO
    // to the first one, where the mode belongs.
    auto const vfos = get_vfos(split_on);
    auto const tx_vfo = vfos.second;

    auto const wanted = map_mode(m);
    set_current_mode(wanted);

    // In split both VFOs should have the same mode, so the transmit VFO is compared and changed as
    // well. An A/B rig gets the mode on its current VFO alone.
    if (split_on && !ab_vfo_only_) {
        rmode_t current;
        pbwidth_t width;
        error_check(rig_get_split_mode(rig_.get(), RIG_VFO_CURR, &current, &width), tr("getting split TX VFO mode"));
        CAT_TRACE("rig_get_split_mode mode = " << rig_strrmode(current) << "bw =" << width);
        if (wanted != current) {
            CAT_TRACE("rig_set_split_mode mode = " << rig_strrmode(wanted));
            error_check(with_tx_vfo(tx_vfo,
                                    [&] {
                                        return rig_set_split_mode(rig_.get(), RIG_VFO_CURR, wanted,
                                                                  RIG_PASSBAND_NOCHANGE);
                                    }),
                        tr("setting split TX VFO mode"));
        }
    }
    update_mode(m);
}

void HamlibTransceiver::do_ptt(bool on)
{
    CAT_TRACE(on << state() << "reversed =" << vfos_swapped_);
    if (RIG_PTT_NONE == rig_->state.pttport.type.ptt) {
        update_PTT(on); // VOX: nothing to key
        return;
    }
    if (on) {
        CAT_TRACE("rig_set_ptt PTT = true");
        // Data keying needs both a rig that offers it and rear audio chosen in the parameters;
        // otherwise plain PTT is sent, for which the rig picks its usual audio input.
        error_check(
            rig_set_ptt(rig_.get(), RIG_VFO_CURR,
                        RIG_PTT_RIG_MICDATA == rig_->caps->ptt_type && rear_data_ptt_ ? RIG_PTT_ON_DATA : RIG_PTT_ON),
            tr("setting PTT on"));
    } else {
        CAT_TRACE("rig_set_ptt PTT = false");
        error_check(rig_set_ptt(rig_.get(), RIG_VFO_CURR, RIG_PTT_OFF), tr("setting PTT off"));
    }
    // Reached only when the rig has accepted the command, so a failed switch leaves the recorded
    // PTT state as it was.
    update_PTT(on);
}
