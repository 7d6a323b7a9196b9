// The update check: the version file's text and its comparison, and the real main window's
// start-up and menu checks against a loopback HTTP server.
#include "SelfDestructMessageBox.h"
#include "Version.h"
#include "VersionCheck.h"
#include "free_port.h"
#include "log_capture.h"
#include "support/window_fixture.h"

#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QVersionNumber>

#include <gtest/gtest.h>
#include <random>

using namespace qvtest;
using qv::update::Comparison;

namespace {

TEST(VersionCompare, Table)
{
    struct Case
    {
        char const *local;
        QByteArray body;
        char const *text;
        Comparison expected;
    };
    Case const cases[] = {
        {"1.0.8", "1.0.10", "1.0.10", Comparison::Newer}, // numeric, not text
        {"1.0.8", "1.0", "1.0", Comparison::NotNewer},    // a missing segment is lower
        {"1.0.8", "1.0.8", "1.0.8", Comparison::NotNewer},
        {"1.0.8", "1.0.7", "1.0.7", Comparison::NotNewer},
        {"1.0.8", "2", "2", Comparison::Newer},
        {"1.0.8", "1.0.8.1", "1.0.8.1", Comparison::Newer},
        {"1.0.8", " \t1.0.9 \r\n\n", "1.0.9", Comparison::Newer}, // trimmed at both ends
        {"1.0.8", "1.0.9\n2.0.0\n", "1.0.9", Comparison::Newer},  // the first line only
        {"1.0.8", "\n1.0.9", "", Comparison::Unreadable},
        {"1.0.8", "1.1-rc1", "1.1-rc1", Comparison::Newer}, // parsing stops at the '-'
        {"1.0.8", "garbage", "garbage", Comparison::Unreadable},
        {"1.0.8", "", "", Comparison::Unreadable},
        {"1.0.8", "v1.2", "v1.2", Comparison::Unreadable},
        {"1.0.8", "<html>1.2</html>", "<html>1.2</html>", Comparison::Unreadable},
        {"1.0.8", "99999999999999999999", "99999999999999999999", Comparison::Unreadable}, // no int segment
        {"Development Build abc", "0.1", "0.1", Comparison::Newer}, // an unparsable local version is lowest
    };
    for (auto const &c : cases) {
        QString const text = qv::update::remoteVersionText(c.body);
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.body.constData();
        EXPECT_EQ(qv::update::compareVersions(QString::fromLatin1(c.local), text), c.expected)
            << c.local << " vs " << c.body.constData();
    }
    EXPECT_EQ(qv::update::remoteVersionText("1.0.9 \xc3\xa9\n"), QStringLiteral("1.0.9 \u00e9")); // UTF-8
    // At most 256 bytes are read: a longer line is cut there.
    EXPECT_EQ(qv::update::remoteVersionText(QByteArray(300, '1')), QString(256, QLatin1Char('1')));
}

// Whatever the release site sends: random bytes, digits and dots, line breaks.
TEST(VersionCompare, RandomBodies)
{
    std::mt19937 rng{20261226};
    char const alphabet[] = "0123456789....\n\r \t-v<>&\xc3\xa9\xff";
    for (int i = 0; i < 5000; ++i) {
        QByteArray body(int(rng() % 400), Qt::Uninitialized);
        for (char &c : body)
            c = rng() % 3 == 0 ? char(rng()) : alphabet[rng() % (sizeof alphabet - 1)];
        QString const text = qv::update::remoteVersionText(body);
        EXPECT_LE(text.toUtf8().size(), qv::update::kMaxVersionBytes * 3); // replacement characters
        EXPECT_FALSE(text.contains(QLatin1Char('\n')));
        auto const c = qv::update::compareVersions(QStringLiteral("1.0.8"), text);
        if (c != Comparison::Unreadable) {
            EXPECT_TRUE(text.front() >= QLatin1Char('0') && text.front() <= QLatin1Char('9'))
                << body.toHex().constData();
        }
    }
}

// Answers every connection with one fixed HTTP/1.1 response once the request's head is in.
class VersionServer
{
public:
    explicit VersionServer(QByteArray body) : body_{std::move(body)}
    {
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = server_.nextPendingConnection()) {
                auto request = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
                    request->append(socket->readAll());
                    if (!request->contains("\r\n\r\n"))
                        return;
                    ++requests_;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                                  QByteArray::number(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_);
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        listening_ = server_.listen(QHostAddress::LocalHost, 0);
    }
    bool listening() const { return listening_; }
    QByteArray url() const { return "http://127.0.0.1:" + QByteArray::number(server_.serverPort()) + "/version.txt"; }
    int requests() const { return requests_; }

private:
    QByteArray body_;
    QTcpServer server_;
    bool listening_ = false;
    int requests_ = 0;
};

// The read-only key that points the check at another version file.
QString const kVersionUrlKey = QStringLiteral("Tune/Network/ReleaseVersionUrl");

QList<SelfDestructMessageBox *> boxes(UI_Constructor &w) { return w.findChildren<SelfDestructMessageBox *>(); }

QString const kCategory = QStringLiteral("mainwindow.zel");

class VersionCheckWindow : public ::testing::Test
{
protected:
    VersionCheckWindow()
    {
        // Without sound devices the window reports them at its own time.
        f.guard().passOver([](ModalRecord const &r) { return r.text.startsWith(QStringLiteral("Error in Sound")); });
    }

    LogCapture log{QStringLiteral("mainwindow.zel.debug=true")};
    WindowFixture f;

    // Runs a check and waits until its reply has been handled (the handler logs before it
    // decides on a box, and shows the box before it returns).
    void checkAndWait(UI_Constructor &w, bool manual, QString const &fragment)
    {
        int const before = log.count(fragment, kCategory);
        w.checkVersion(manual);
        ASSERT_TRUE(waitFor([&] { return log.count(fragment, kCategory) > before; })) << log.all().toStdString();
    }
};

TEST_F(VersionCheckWindow, NewerVersionAtStartAndFromTheMenu)
{
    // The remote text is shown as received (trimmed) but cannot inject markup into the box.
    VersionServer server{"  9.0.0 <i>beta</i>\r\n"};
    ASSERT_TRUE(server.listening());
    f.setKey(kVersionUrlKey, QString::fromUtf8(server.url()));
    f.setKey(QStringLiteral("Configuration/CheckForUpdates"), true);
    QString shot;
    f.guard().answerWith([&shot](QWidget *box) {
        shot = saveScreenshot(box, QStringLiteral("version_check_new_box"));
        ModalGuard::reject(box);
    });
    auto &w = f.start();
    auto const managers = [&w] { return w.findChildren<QNetworkAccessManager *>().size(); };
    ASSERT_TRUE(f.guard().waitForCount(1, 30000)) << log.all().toStdString();
    auto const r = f.guard().last();
    EXPECT_EQ(r.className, QStringLiteral("SelfDestructMessageBox"));
    EXPECT_EQ(r.title, QStringLiteral("New Updates Available"));
    EXPECT_TRUE(r.text.startsWith(QStringLiteral(
        "A new version (9.0.0 &lt;i&gt;beta&lt;/i&gt;) of Quorvex Max is now available. Please see the <a href=\"")))
        << r.text.toStdString();
    EXPECT_TRUE(r.text.endsWith(QStringLiteral("</a> for more details."))) << r.text.toStdString();
    ASSERT_EQ(r.buttons.size(), 1);
    EXPECT_TRUE(r.buttons[0].startsWith(QStringLiteral("OK (5"))) << r.buttons[0].toStdString(); // counting down
    EXPECT_EQ(r.defaultButton, r.buttons[0]);
    EXPECT_FALSE(shot.isEmpty());
    EXPECT_EQ(log.count(QStringLiteral("Checking for Updates..."), kCategory), 1);
    EXPECT_EQ(log.count(QStringLiteral("Checking Version %1 with 9.0.0 <i>beta</i>").arg(version()), kCategory), 1)
        << log.all().toStdString();
    // Answered boxes go; so do the check's access manager and reply.
    EXPECT_TRUE(waitFor([&] { return boxes(w).isEmpty(); }));
    auto const idle = managers();

    // The menu action: the same box, shown without waiting and left to count down.
    f.guard().hold(true);
    w.on_actionCheck_for_Updates_triggered();
    ASSERT_TRUE(waitFor([&] { return boxes(w).size() == 1 && boxes(w)[0]->isVisible(); }));
    SelfDestructMessageBox *box = boxes(w)[0];
    EXPECT_TRUE(box->counting());
    EXPECT_EQ(box->windowTitle(), QStringLiteral("New Updates Available"));
    EXPECT_EQ(box->icon(), QMessageBox::Information);
    EXPECT_EQ(server.requests(), 2);
    f.guard().hold(false);
    ASSERT_TRUE(f.guard().waitForCount(2));
    EXPECT_TRUE(waitFor([&] { return boxes(w).isEmpty() && managers() == idle; })); // the check's manager went too
}

TEST_F(VersionCheckWindow, UpToDateIsShownOnlyWhenAsked)
{
    VersionServer server{version().toUtf8() + "\n"};
    ASSERT_TRUE(server.listening());
    f.setKey(kVersionUrlKey, QString::fromUtf8(server.url()));
    f.setKey(QStringLiteral("Configuration/CheckForUpdates"), true);
    auto &w = f.start();
    // The start-up check: compared, nothing shown.
    ASSERT_TRUE(waitFor([&] { return log.count(QStringLiteral("Checking Version"), kCategory) == 1; }))
        << log.all().toStdString();
    EXPECT_TRUE(boxes(w).isEmpty());
    EXPECT_EQ(f.guard().count(), 0);

    QString shot;
    f.guard().answerWith([&shot](QWidget *box) {
        shot = saveScreenshot(box, QStringLiteral("version_check_up_to_date_box"));
        ModalGuard::reject(box);
    });
    w.on_actionCheck_for_Updates_triggered();
    ASSERT_TRUE(f.guard().waitForCount(1, 30000));
    auto const r = f.guard().last();
    EXPECT_EQ(r.title, QStringLiteral("No Updates Available"));
    EXPECT_EQ(r.text, QStringLiteral("Your version (%1) of Quorvex Max is up-to-date.").arg(version()));
    ASSERT_EQ(r.buttons.size(), 1);
    EXPECT_EQ(r.defaultButton, r.buttons[0]);
    EXPECT_FALSE(shot.isEmpty());
}

TEST_F(VersionCheckWindow, FailuresShowNothingEvenWhenAsked)
{
    auto &w = f.start();
    struct Case
    {
        char const *name;
        QByteArray body; // empty: nobody listens
    };
    for (auto const &c : {Case{"closed port", {}}, Case{"error page", "<html><body>Please log in</body></html>"}}) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<VersionServer> server;
        QByteArray address = "http://127.0.0.1:" + QByteArray::number(freeTcpPort()) + "/version.txt";
        if (!c.body.isEmpty()) {
            server = std::make_unique<VersionServer>(c.body);
            ASSERT_TRUE(server->listening());
            address = server->url();
        }
        f.setKey(kVersionUrlKey, QString::fromUtf8(address));
        int const before = log.count(QStringLiteral("Checking for Updates Error:"), kCategory);
        checkAndWait(w, true, QStringLiteral("Checking for Updates Error:"));
        EXPECT_EQ(log.count(QStringLiteral("Checking for Updates Error:"), kCategory), before + 1);
        EXPECT_TRUE(boxes(w).isEmpty());
        EXPECT_EQ(f.guard().count(), 0);
    }
}

} // namespace
