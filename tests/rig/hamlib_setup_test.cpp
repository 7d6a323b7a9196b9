// Hamlib transceiver set-up: model list, message bridge, configuration tokens, settings file.
#include "HamlibTransceiver.h"
#include "config_home.h"
#include "qt_print.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <cstdio>
#include <gtest/gtest.h>
#include <hamlib/rig.h>
#include <mutex>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
using Params = RigParams::ParameterPack;

struct LoggedMessage
{
    QtMsgType type;
    QString category;
    QString text;
};

// Captures log messages while alive.
class MessageCapture
{
public:
    MessageCapture()
    {
        // The pointer is set before the handler goes in, so the first message already finds its
        // target. One capture at a time: an inner one clears the pointer on its way out, and an
        // outer one would then record nothing more.
        instance = this;
        previous = qInstallMessageHandler(&MessageCapture::handler);
    }
    ~MessageCapture()
    {
        // The former handler is back before the pointer is cleared; in the other order a message
        // logged in between would be dropped.
        qInstallMessageHandler(previous);
        instance = nullptr;
    }

    std::vector<LoggedMessage> messages()
    {
        std::lock_guard<std::mutex> lock{mutex};
        return captured;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock{mutex};
        captured.clear();
    }

private:
    static void handler(QtMsgType type, QMessageLogContext const &context, QString const &text)
    {
        if (instance) {
            std::lock_guard<std::mutex> lock{instance->mutex};
            instance->captured.push_back({type, QString::fromLatin1(context.category), text});
        }
    }

    static inline MessageCapture *instance{nullptr};
    QtMessageHandler previous;
    std::mutex mutex;
    std::vector<LoggedMessage> captured;
};

// The model list, built at the first call and kept for the whole process. Tests that don't look at
// the map still call this, so that registration has run even when one of them is run alone.
QMap<QString, RigParams::Capabilities> const &registry()
{
    static QMap<QString, RigParams::Capabilities> rigs;
    static bool const done = [] {
        HamlibTransceiver::register_transceivers(&rigs);
        return true;
    }();
    Q_UNUSED(done);
    return rigs;
}

// get_conf() returns a fixed-size buffer filled up with zero bytes, 128 of them for an unknown
// item. Building a new array from the C string cuts it at the first zero, so that "19200" compares
// equal.
QByteArray conf(HamlibTransceiver &rig, char const *item) { return QByteArray{rig.get_conf(item).constData()}; }

// What a freshly initialised rig of the model holds for the item (its built-in default).
QByteArray default_conf(int model, char const *item)
{
    // A second, bare Hamlib rig beside the one under test: initialised but not opened, so no
    // device is needed. Taking the expected value from Hamlib keeps the tests independent of the
    // defaults that a Hamlib release happens to have.
    auto *raw = rig_init(model);
    EXPECT_NE(nullptr, raw);
    char value[128]{};
    auto const token = rig_token_lookup(raw, item);
    EXPECT_NE(RIG_CONF_END, token) << item;
    rig_get_conf2(raw, token, value, sizeof value);
    rig_cleanup(raw);
    return QByteArray{value};
}

// A working serial set-up to vary. 19200 differs from the speeds in the settings files below (9600
// and 4800), which shows whose value won. CAT PTT leaves the model's ptt_type alone, whereas a
// default-made Params means VOX and sets it to "None".
Params serial_params()
{
    Params p;
    p.rig_name = "Icom IC-7300";
    p.serial_port = "/dev/ttyUSB7";
    p.baud = 19200;
    p.ptt_type = RigParams::PTT_method_CAT;
    return p;
}

TEST(HamlibSetup, ModelList)
{
    auto const &rigs = registry();
    ASSERT_TRUE(rigs.contains("None"));
    EXPECT_EQ(RIG_MODEL_DUMMY, rigs["None"].model_number);
    EXPECT_FALSE(rigs["None"].has_CAT_PTT);
    ASSERT_TRUE(rigs.contains("Hamlib NET rigctl"));
    EXPECT_EQ(RIG_MODEL_NETRIGCTL, rigs["Hamlib NET rigctl"].model_number);
    EXPECT_EQ(RigParams::network, rigs["Hamlib NET rigctl"].port_type);
    EXPECT_GT(rigs.size(), 100);

    // Shows that the mic data check in the loop met a true case; were no model of that kind
    // listed, comparing false with false would prove nothing.
    bool mic_data_seen{false};
    for (auto it = rigs.begin(); it != rigs.end(); ++it) {
        auto const &caps = it.value();
        EXPECT_NE(RIG_MODEL_DUMMY_NOVFO, static_cast<rig_model_t>(caps.model_number)) << it.key().toStdString();
        EXPECT_EQ(it.key().trimmed(), it.key());
        EXPECT_FALSE(it.key().contains("  ")) << it.key().toStdString();
        EXPECT_FALSE(caps.has_CAT_indirect_serial_PTT || caps.asynchronous);
        // The dummy is offered as "None", without CAT PTT whatever Hamlib's own capabilities say,
        // so it isn't compared with them.
        if (RIG_MODEL_DUMMY == static_cast<rig_model_t>(caps.model_number))
            continue;
        auto const ptt = rig_get_caps_int(caps.model_number, RIG_CAPS_PTT_TYPE);
        // Both of Hamlib's rig-keyed PTT types count as CAT PTT. RIG_PTT_RIG_MICDATA sets both
        // flags, RIG_PTT_RIG the first alone, and a type such as RIG_PTT_NONE neither.
        EXPECT_EQ(RIG_PTT_RIG == ptt || RIG_PTT_RIG_MICDATA == ptt, caps.has_CAT_PTT) << it.key().toStdString();
        EXPECT_EQ(RIG_PTT_RIG_MICDATA == ptt, caps.has_CAT_PTT_mic_data) << it.key().toStdString();
        mic_data_seen = mic_data_seen || caps.has_CAT_PTT_mic_data;
        auto const port = rig_get_caps_int(caps.model_number, RIG_CAPS_PORT_TYPE);
        auto const expected = RIG_PORT_SERIAL == port    ? RigParams::serial
                              : RIG_PORT_NETWORK == port ? RigParams::network
                              : RIG_PORT_USB == port     ? RigParams::usb
                                                         : RigParams::none;
        EXPECT_EQ(expected, caps.port_type) << it.key().toStdString();
    }
    EXPECT_TRUE(mic_data_seen);
}

// What the process writes to its standard error while alive (file descriptor 2 itself, so that
// writes past Qt's message handler are seen too).
class StderrCapture
{
public:
    StderrCapture() : file_{std::tmpfile()}
    {
        // Text still buffered belongs to the real standard error, so it is flushed before
        // descriptor 2 changes its target. saved_ then keeps the old target open for the
        // destructor.
        std::fflush(stderr);
        saved_ = ::dup(2);
        ::dup2(::fileno(file_), 2);
    }
    ~StderrCapture()
    {
        // The flush comes first so that pending text still goes to the temporary file and not to
        // the terminal. Closing that file also deletes it, as std::tmpfile() promises.
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        std::fclose(file_);
    }
    StderrCapture(StderrCapture const &) = delete;
    StderrCapture &operator=(StderrCapture const &) = delete;

    std::string text()
    {
        std::fflush(stderr);
        std::string out;
        // Descriptor 2 and file_ share one file offset after dup2(), so rewinding moves the write
        // position too. Reading on to the end puts it back behind the last byte, and later output
        // is appended rather than written over the start.
        std::rewind(file_);
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0;)
            out.append(buffer, n);
        return out;
    }

private:
    std::FILE *file_;
    int saved_ = -1;
};

// The category's rules as the operator sets them, taken up as the rig list is built; the
// default rules again afterwards.
class OperatorRules
{
public:
    explicit OperatorRules(QString const &rules)
    {
        // The rules go first, then the list is built again, because Hamlib's own threshold is
        // fitted to the category at that moment. Without rebuild() Hamlib would go on dropping its
        // warnings before they reach the log.
        QLoggingCategory::setFilterRules(rules);
        rebuild();
    }
    ~OperatorRules()
    {
        QLoggingCategory::setFilterRules(QString{});
        rebuild();
    }
    OperatorRules(OperatorRules const &) = delete;
    OperatorRules &operator=(OperatorRules const &) = delete;

private:
    static void rebuild()
    {
        // The map is thrown away; registration is run for its effect on the threshold. The shared
        // map of registry() isn't touched.
        QMap<QString, RigParams::Capabilities> rigs;
        HamlibTransceiver::register_transceivers(&rigs);
    }
};

TEST(HamlibSetup, MessageBridge)
{
    registry();
    // default threshold of the category: Hamlib reports its errors only
    EXPECT_TRUE(rig_need_debug(RIG_DEBUG_ERR));
    EXPECT_FALSE(rig_need_debug(RIG_DEBUG_WARN));
    EXPECT_FALSE(rig_need_debug(RIG_DEBUG_VERBOSE));

    {
        MessageCapture capture;
        rig_debug(RIG_DEBUG_WARN, "  %s %d  \n", "rig warns", 7);
        rig_debug(RIG_DEBUG_VERBOSE, "%s\n", "chatter");
        rig_debug(RIG_DEBUG_ERR, "%s\n", "rig error");
        rig_debug(RIG_DEBUG_BUG, "%s\n", "rig bug"); // reported, and the program goes on
        auto const messages = capture.messages();
        ASSERT_EQ(2u, messages.size());
        EXPECT_EQ(QtCriticalMsg, messages[0].type);
        EXPECT_EQ("hamlibtransceiver.zel", messages[0].category);
        EXPECT_EQ("Hamlib: rig error", messages[0].text);
        EXPECT_EQ(QtCriticalMsg, messages[1].type);
        EXPECT_EQ("Hamlib: rig bug", messages[1].text);
    }

    // The operator asks for the category's debug lines: Hamlib's warnings and chatter come as such.
    {
        MessageCapture capture;
        // Made after the capture and so destroyed before it: lines logged while the default rules
        // are put back also end in the capture.
        OperatorRules rules{QStringLiteral("hamlibtransceiver.zel.debug=true")};
        capture.clear(); // the rig list's own lines
        // The blanks and the line end around the text are trimmed before the prefix is added,
        // which leaves "Hamlib: rig warns 7".
        rig_debug(RIG_DEBUG_WARN, "  %s %d  \n", "rig warns", 7);
        rig_debug(RIG_DEBUG_VERBOSE, "%s\n", "chatter");
        rig_debug(RIG_DEBUG_ERR, "%s\n", "rig error");
        auto const messages = capture.messages();
        ASSERT_EQ(3u, messages.size());
        EXPECT_EQ(QtDebugMsg, messages[0].type);
        EXPECT_EQ("hamlibtransceiver.zel", messages[0].category);
        EXPECT_EQ("Hamlib: rig warns 7", messages[0].text);
        EXPECT_EQ(QtDebugMsg, messages[1].type);
        EXPECT_EQ("Hamlib: chatter", messages[1].text);
        EXPECT_EQ(QtCriticalMsg, messages[2].type);
    }
    EXPECT_FALSE(rig_need_debug(RIG_DEBUG_WARN)) << "the default rules again";
}

// Hamlib's retry notices, hundreds an hour with a busy rig, reach the terminal neither through
// the program's log at its default level nor past it; asked for, they reach the category.
TEST(HamlibSetup, OwnMessagesStayOffStandardError)
{
    registry();
    auto const busy = [] {
        for (int i = 0; i < 3; ++i)
            rig_debug(RIG_DEBUG_WARN, "%s: port_read is busy? direct=%d\n", "port_read_generic", 0);
    };
    {
        StderrCapture err; // Qt's own handler, as in the program
        busy();
        // Proof that the capture works: this line must be found, or the missing "port_read" below
        // would be no evidence.
        qWarning("a warning of the program");
        auto const text = err.text();
        EXPECT_NE(std::string::npos, text.find("a warning of the program")) << "the capture sees the log";
        EXPECT_EQ(std::string::npos, text.find("port_read")) << text;
    }
    // Declared first and destroyed last. The message handler swallows what goes through Qt's log,
    // so anything found in err at the end was written straight to descriptor 2.
    StderrCapture err;
    MessageCapture capture;
    OperatorRules rules{QStringLiteral("hamlibtransceiver.zel.debug=true")};
    capture.clear();
    busy();
    auto const messages = capture.messages();
    ASSERT_EQ(3u, messages.size());
    for (auto const &m : messages) {
        EXPECT_EQ(QtDebugMsg, m.type);
        EXPECT_EQ("hamlibtransceiver.zel", m.category);
        EXPECT_EQ("Hamlib: port_read_generic: port_read is busy? direct=0", m.text);
    }
    EXPECT_EQ("", err.text());
}

TEST(HamlibSetup, SerialPortTokens)
{
    registry();
    {
        HamlibTransceiver rig{RIG_MODEL_IC7300, serial_params()};
        EXPECT_EQ("/dev/ttyUSB7", conf(rig, "rig_pathname"));
        EXPECT_EQ("19200", conf(rig, "serial_speed"));
        // defaults leave the model's own settings alone
        for (auto const item :
             {"data_bits", "stop_bits", "serial_handshake", "dtr_state", "rts_state", "ptt_type", "ptt_pathname"})
            EXPECT_EQ(default_conf(RIG_MODEL_IC7300, item), conf(rig, item)) << item;
        EXPECT_EQ("1", conf(rig, "no_xchg"));
    }
    {
        auto p = serial_params();
        p.data_bits = RigParams::seven_data_bits;
        p.stop_bits = RigParams::two_stop_bits;
        p.handshake = RigParams::handshake_XonXoff;
        // The force flag decides whether the line is set at all, the high flag to which state:
        // forced and high gives "ON", forced and not high "OFF".
        p.force_dtr = true;
        p.dtr_high = true;
        p.force_rts = true;
        p.rts_high = false;
        HamlibTransceiver rig{RIG_MODEL_IC7300, p};
        EXPECT_EQ("7", conf(rig, "data_bits"));
        EXPECT_EQ("2", conf(rig, "stop_bits"));
        EXPECT_EQ("XONXOFF", conf(rig, "serial_handshake"));
        EXPECT_EQ("ON", conf(rig, "dtr_state"));
        EXPECT_EQ("OFF", conf(rig, "rts_state"));
    }
    {
        // hardware handshake owns RTS: forcing it sets nothing
        auto p = serial_params();
        p.handshake = RigParams::handshake_hardware;
        p.force_rts = true;
        p.rts_high = true;
        HamlibTransceiver rig{RIG_MODEL_IC7300, p};
        EXPECT_EQ("Hardware", conf(rig, "serial_handshake"));
        EXPECT_EQ(default_conf(RIG_MODEL_IC7300, "rts_state"), conf(rig, "rts_state"));
    }
}

TEST(HamlibSetup, PttTokens)
{
    registry();
    struct Case
    {
        RigParams::PTTMethod method;
        QString ptt_port;
        char const *ptt_type;     // nullptr: the model's own
        char const *ptt_pathname; // nullptr: the model's own
    };
    // A PTT port equal to serial_port, "None" and an empty name all leave ptt_pathname alone;
    // another name is passed on, though just for the DTR and RTS methods. VOX and CAT ignore it.
    Case const cases[]{
        {RigParams::PTT_method_DTR, "/dev/ttyUSB7", "DTR", nullptr}, // the CAT port's own line
        {RigParams::PTT_method_RTS, "/dev/ttyS5", "RTS", "/dev/ttyS5"},
        {RigParams::PTT_method_DTR, "None", "DTR", nullptr},
        {RigParams::PTT_method_DTR, "", "DTR", nullptr},
        {RigParams::PTT_method_VOX, "/dev/ttyS5", "None", nullptr},
        {RigParams::PTT_method_CAT, "/dev/ttyS5", nullptr, nullptr},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(enum_to_qstring(c.method).toStdString() + " " + c.ptt_port.toStdString());
        auto p = serial_params();
        p.ptt_type = c.method;
        p.ptt_port = c.ptt_port;
        HamlibTransceiver rig{RIG_MODEL_IC7300, p};
        EXPECT_EQ(c.ptt_type ? QByteArray{c.ptt_type} : default_conf(RIG_MODEL_IC7300, "ptt_type"),
                  conf(rig, "ptt_type"));
        EXPECT_EQ(c.ptt_pathname ? QByteArray{c.ptt_pathname} : default_conf(RIG_MODEL_IC7300, "ptt_pathname"),
                  conf(rig, "ptt_pathname"));
    }
}

TEST(HamlibSetup, NetworkAndOtherPortTypes)
{
    registry();
    Params p;
    p.network_port = "127.0.0.1:4599";
    {
        HamlibTransceiver rig{RIG_MODEL_NETRIGCTL, p};
        EXPECT_EQ("127.0.0.1:4599", conf(rig, "rig_pathname"));
        EXPECT_EQ("None", conf(rig, "ptt_type")); // VOX
    }
    p.network_port.clear();
    {
        HamlibTransceiver rig{RIG_MODEL_NETRIGCTL, p};
        EXPECT_EQ(default_conf(RIG_MODEL_NETRIGCTL, "rig_pathname"), conf(rig, "rig_pathname"));
    }
    try {
        HamlibTransceiver rig{RIG_MODEL_DUMMY_NOVFO, p};
        ADD_FAILURE() << "a model without a CAT port type was accepted";
    } catch (TransceiverBase::error const &e) {
        EXPECT_STREQ("Unsupported CAT type", e.what());
    }
    try {
        HamlibTransceiver rig{999999, p};
        ADD_FAILURE() << "an unknown model was accepted";
    } catch (TransceiverBase::error const &e) {
        EXPECT_STREQ("Hamlib initialisation error", e.what());
    }
    // unknown items are skipped, known ones failing are errors
    HamlibTransceiver rig{RIG_MODEL_NETRIGCTL, p};
    EXPECT_NO_THROW(rig.set_conf("no_such_item", "1"));
    EXPECT_EQ(QByteArray(128, '\0'), rig.get_conf("no_such_item"));
    EXPECT_THROW(rig.set_conf("ptt_type", "no such PTT type"), TransceiverBase::error);
}

// The two-argument constructor serves PTT alone and works on Hamlib's dummy model, as the
// comparison with the dummy's defaults in the last block shows. The port is passed on for RTS;
// with CAT the PTT items stay as they were.
TEST(HamlibSetup, PttOnlyObjects)
{
    registry();
    {
        HamlibTransceiver rig{RigParams::PTT_method_VOX, "/dev/ttyS3"};
        EXPECT_EQ("None", conf(rig, "ptt_type"));
    }
    {
        HamlibTransceiver rig{RigParams::PTT_method_RTS, "/dev/ttyS3"};
        EXPECT_EQ("RTS", conf(rig, "ptt_type"));
        EXPECT_EQ("/dev/ttyS3", conf(rig, "ptt_pathname"));
    }
    {
        HamlibTransceiver rig{RigParams::PTT_method_CAT, "/dev/ttyS3"};
        EXPECT_EQ(default_conf(RIG_MODEL_DUMMY, "ptt_type"), conf(rig, "ptt_type"));
        EXPECT_EQ(default_conf(RIG_MODEL_DUMMY, "ptt_pathname"), conf(rig, "ptt_pathname"));
    }
}

// The settings file in the test's configuration folder.
class HamlibSettingsFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registry();
        QCoreApplication::setApplicationName("qv-rig-hamlib-test");
        ASSERT_TRUE(config.isValid());
        path = config.appConfig() + "/hamlib_settings.json";
    }

    void TearDown() override { QFile::remove(path); }

    void write(QByteArray const &content)
    {
        // Truncating matters when a test writes several files in turn: a shorter text must not
        // keep the tail of a longer one. The file is closed on return, so the content is written
        // out before the next rig reads it.
        QFile file{path};
        ASSERT_TRUE(file.open(QFile::WriteOnly | QFile::Truncate));
        file.write(content);
    }

    // Builds a rig and turns the outcome into text to compare. The file is read anew at each
    // construction, so tests can write, call and write again. The rig itself is gone when this
    // returns.
    std::string construction_error()
    {
        try {
            HamlibTransceiver rig{RIG_MODEL_IC7300, serial_params()};
        } catch (TransceiverBase::error const &e) {
            return e.what();
        }
        return "no error";
    }

    qvtest::ConfigHome config; // private to this test: other test processes run beside it
    QString path;
};

TEST_F(HamlibSettingsFile, ParametersWinAndUnknownItemsAreSkipped)
{
    // The file's speed of 9600 loses to the 19200 of the parameters. Values may be numbers or
    // strings, and a whole number written as 1500.0 reaches Hamlib as "1500". The key beside
    // "config" does no harm.
    write(R"({"config": {"serial_speed": 9600, "post_write_delay": 12, "write_delay": "3",
                          "no_such_item": true, "timeout": 1500.0}, "other": [1, 2]})");
    HamlibTransceiver rig{RIG_MODEL_IC7300, serial_params()};
    EXPECT_EQ("19200", conf(rig, "serial_speed"));
    EXPECT_EQ("12", conf(rig, "post_write_delay"));
    EXPECT_EQ("3", conf(rig, "write_delay"));
    EXPECT_EQ("1500", conf(rig, "timeout"));
}

TEST_F(HamlibSettingsFile, NotUsedForTheDummyRig)
{
    // The Errors test shows that this same content stops an IC-7300 from being built, so getting
    // through here means that the file wasn't applied.
    write(R"({"config": {"ptt_type": "bogus"}})");
    Params p;
    p.ptt_type = RigParams::PTT_method_CAT;
    EXPECT_NO_THROW((HamlibTransceiver{RIG_MODEL_DUMMY, p}));
}

TEST_F(HamlibSettingsFile, Errors)
{
    write("[1, 2, 3]");
    EXPECT_EQ("Hamlib settings file error: top level must be a JSON object", construction_error());
    write(R"({"config": [1]})");
    EXPECT_EQ("Hamlib settings file error: config must be a JSON object", construction_error());
    write(R"({"config": {"serial_speed": })");
    auto const parse_error = construction_error();
    EXPECT_EQ(0u, parse_error.find("Hamlib settings file error: ")) << parse_error;
    EXPECT_NE(std::string::npos, parse_error.find(" at character offset ")) << parse_error;
    write(R"({"config": {"ptt_type": "bogus"}})");
    EXPECT_EQ(0u, construction_error().find("Hamlib error: ")) << construction_error();
    EXPECT_NE(std::string::npos, construction_error().find("while setting a configuration item"));
    write(R"({"something else": 1})");
    EXPECT_EQ("no error", construction_error());
}

TEST_F(HamlibSettingsFile, DebugDumpHidesPasswords)
{
    write(R"({"config": {"serial_speed": 4800, "password": "s3cret-word", "nested": {"rig_passwd": "hidden2"}}})");
    QLoggingCategory::setFilterRules("hamlibtransceiver.zel.debug=true");
    MessageCapture capture;
    {
        HamlibTransceiver rig{RIG_MODEL_IC7300, serial_params()};
    }
    QLoggingCategory::setFilterRules("hamlibtransceiver.zel.debug=false");
    // Puts Hamlib's threshold back to errors, which other tests count on; changing the rules alone
    // isn't enough for that.
    rig_set_debug(RIG_DEBUG_ERR);
    QString dump;
    bool named_file{false};
    for (auto const &m : capture.messages()) {
        if (m.text.startsWith("Hamlib settings JSON:"))
            dump = m.text;
        if (m.text.startsWith("Using Hamlib settings file:") && m.text.contains("hamlib_settings.json"))
            named_file = true;
        // Checked on each message, not on the dump alone, so a value logged somewhere else would
        // be caught as well. The second password sits in a nested object to show that the search
        // goes deeper than the top level.
        EXPECT_FALSE(m.text.contains("s3cret-word")) << m.text.toStdString();
        EXPECT_FALSE(m.text.contains("hidden2")) << m.text.toStdString();
    }
    EXPECT_TRUE(named_file);
    EXPECT_TRUE(dump.contains("\"password\"")) << dump.toStdString();
    EXPECT_TRUE(dump.contains("4800")) << dump.toStdString();
}

TEST_F(HamlibSettingsFile, DamagedFilesFailCleanly)
{
    // the operator's own file, damaged at random: either it is used or construction fails with
    // a rig error; nothing else happens
    QByteArray const good{R"({"config": {"post_write_delay": 12, "write_delay": "3", "timeout": 1500,)"
                          R"( "retry": 2, "no_such_item": [1, {"a": null}]}, "comment": "rig in the shack"})"};
    // A fixed seed gives the same damage at each run, so a failure can be repeated.
    std::mt19937 rng{1296};
    std::uniform_int_distribution<int> byte{0, 255};
    int used{0}, refused{0};
    for (int i = 0; i < 300; ++i) {
        auto damaged = good;
        // Positions run from 0 to the last byte. A cut there therefore loses at least the closing
        // brace, and a cut at 0 leaves an empty file.
        std::uniform_int_distribution<qsizetype> where{0, damaged.size() - 1};
        switch (i % 3) {
        case 0:
            damaged[where(rng)] = static_cast<char>(byte(rng));
            break;
        case 1:
            damaged.truncate(where(rng));
            break;
        case 2:
            damaged.insert(where(rng), static_cast<char>(byte(rng)));
            break;
        }
        write(damaged);
        try {
            HamlibTransceiver rig{RIG_MODEL_IC7300, serial_params()};
            EXPECT_EQ("19200", conf(rig, "serial_speed"));
            ++used;
        } catch (TransceiverBase::error const &e) {
            EXPECT_EQ(0u, std::string{e.what()}.find("Hamlib ")) << e.what();
            ++refused;
        }
    }
    // Both outcomes have to occur, or the loop would have tested one path alone. A changed letter
    // inside "comment", for instance, leaves a usable file, while one cut short doesn't parse.
    EXPECT_GT(used, 0);
    EXPECT_GT(refused, 0);
}
} // namespace
