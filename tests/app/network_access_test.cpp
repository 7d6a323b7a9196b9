// The window's network access manager against a loopback TLS server with a self-signed
// certificate made at run time: the question about new certificate errors, the errors the
// operator accepted being remembered for later requests, and Abort failing the request.
#include "NetworkAccessManager.h"
#include "Version.h"
#include "artifacts.h"
#include "modal_helper.h"
#include "qt_wait.h"

#include <QCryptographicHash>
#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>
#include <memory>
#include <optional>

using namespace qvtest;

namespace {

// An HTTPS server on 127.0.0.1 that answers every request with "hello" and closes the
// connection, so that each request makes a new handshake and meets the certificate again.
class TlsServer
{
public:
    // Empty when the certificate could not be made.
    QString start(QString const &dir)
    {
        if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
            return QStringLiteral("openssl is missing");
        if (!QSslSocket::supportsSsl())
            return QStringLiteral("no TLS backend");
        QString const certPath = dir + QStringLiteral("/cert.pem");
        QString const keyPath = dir + QStringLiteral("/key.pem");
        if (!QFile::exists(certPath)) { // a second server in the same folder shows the same certificate
            QProcess openssl;
            openssl.start(QStringLiteral("openssl"),
                          {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-days", "1",
                           "-keyout", keyPath, "-out", certPath});
            if (!openssl.waitForFinished(120000) || openssl.exitCode() != 0)
                return QStringLiteral("openssl failed: ") + QString::fromLocal8Bit(openssl.readAllStandardError());
        }
        auto const certs = QSslCertificate::fromPath(certPath);
        QFile keyFile{keyPath};
        if (certs.size() != 1 || !keyFile.open(QFile::ReadOnly))
            return QStringLiteral("unreadable certificate or key");
        certificate = certs.first();
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setLocalCertificate(certificate);
        conf.setPrivateKey(QSslKey{&keyFile, QSsl::Rsa});
        server_.setSslConfiguration(conf);
        QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, [this] {
            while (QTcpSocket *socket = server_.nextPendingConnection())
                serve(socket);
        });
        if (!server_.listen(QHostAddress::LocalHost, 0))
            return QStringLiteral("cannot listen");
        return {};
    }

    QUrl url() const { return QUrl{QStringLiteral("https://127.0.0.1:%1/hello").arg(server_.serverPort())}; }

    QSslCertificate certificate;

private:
    void serve(QTcpSocket *socket)
    {
        auto request = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, request] {
            request->append(socket->readAll());
            if (!request->contains("\r\n\r\n"))
                return;
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n"
                          "Connection: close\r\n\r\nhello");
            socket->disconnectFromHost();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    QSslServer server_;
};

struct Result
{
    QNetworkReply::NetworkError error;
    QByteArray body;
    QList<QSslError> reported; // the errors the reply reported, before any were ignored
};

class NetworkAccess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QString const why = server.start(dir.path());
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
    }

    // One GET through the manager, run to its end.
    std::optional<Result> get(NetworkAccessManager &manager) { return get(manager, server.url()); }
    std::optional<Result> get(NetworkAccessManager &manager, QUrl const &url)
    {
        Result result{};
        QNetworkReply *reply = manager.get(QNetworkRequest{url});
        QObject::connect(reply, &QNetworkReply::sslErrors, reply,
                         [&result](QList<QSslError> const &errors) { result.reported = errors; });
        if (!waitFor([reply] { return reply->isFinished(); }, 60000))
            return std::nullopt;
        result.error = reply->error();
        result.body = reply->readAll();
        delete reply;
        return result;
    }

    QTemporaryDir dir;
    TlsServer server;
    ModalGuard guard;
    QWidget window;
};

TEST_F(NetworkAccess, IgnoreCompletesAndIsRemembered)
{
    auto *manager = new NetworkAccessManager{&window};
    QString shot;
    guard.answerWith([&shot](QWidget *box) {
        shot = saveScreenshot(box, QStringLiteral("network_ssl_errors_box"));
        clickButton(box, QStringLiteral("Ignore"));
    });
    auto const first = get(*manager);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->error, QNetworkReply::NoError);
    EXPECT_EQ(first->body, "hello");
    ASSERT_FALSE(first->reported.isEmpty()); // at least: self-signed
    ASSERT_EQ(guard.count(), 1);
    EXPECT_FALSE(shot.isEmpty());

    auto const r = guard.last();
    EXPECT_EQ(r.title, program_title().trimmed()); // a window title loses the blank of an empty version
    EXPECT_EQ(r.text, QStringLiteral("Network SSL Errors"));
    QStringList expected;
    for (QSslError const &e : first->reported)
        expected << server.url().toDisplayString() + QStringLiteral(": ") + e.errorString();
    EXPECT_EQ(r.informativeText, QLatin1Char('\n') + expected.join(QLatin1Char('\n')));
    EXPECT_TRUE(r.detailedText.contains(server.certificate.toText())) << r.detailedText.toStdString();
    EXPECT_TRUE(r.detailedText.contains(
        QStringLiteral("SHA-256: ") +
        QString::fromLatin1(server.certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper())))
        << r.detailedText.toStdString();
    EXPECT_TRUE(r.buttons.contains(QStringLiteral("Abort")) && r.buttons.contains(QStringLiteral("Ignore")))
        << r.buttons.join(QLatin1Char(',')).toStdString(); // and the details button
    EXPECT_EQ(r.defaultButton, QStringLiteral("Abort"));
    EXPECT_EQ(manager->acceptedSslErrors(server.url()), first->reported);

    // A new connection meets the same errors: they are already ignored, nobody is asked.
    auto const repeat = get(*manager);
    ASSERT_TRUE(repeat);
    EXPECT_EQ(repeat->error, QNetworkReply::NoError);
    EXPECT_EQ(repeat->body, "hello");
    EXPECT_EQ(guard.count(), 1);
    EXPECT_EQ(manager->acceptedSslErrors(server.url()).size(), first->reported.size());

    // Another server (another port) showing the very same certificate: what was accepted for
    // the first is not applied to it, so the operator is asked again.
    TlsServer second;
    ASSERT_TRUE(second.start(dir.path()).isEmpty());
    ASSERT_EQ(second.certificate, server.certificate);
    guard.answer(QStringLiteral("Abort"));
    auto const stranger = get(*manager, second.url());
    ASSERT_TRUE(stranger);
    EXPECT_EQ(stranger->error, QNetworkReply::SslHandshakeFailedError);
    EXPECT_EQ(guard.count(), 2);
    EXPECT_TRUE(manager->acceptedSslErrors(second.url()).isEmpty());

    // A new window's manager has accepted nothing.
    NetworkAccessManager other{&window};
    guard.answer(QStringLiteral("Abort"));
    auto const elsewhere = get(other);
    ASSERT_TRUE(elsewhere);
    EXPECT_EQ(elsewhere->error, QNetworkReply::SslHandshakeFailedError);
    EXPECT_EQ(guard.count(), 3);
}

TEST_F(NetworkAccess, AbortFailsAndTheNextRequestAsksAgain)
{
    NetworkAccessManager manager{&window};
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        guard.answer(QStringLiteral("Abort"));
        auto const result = get(manager);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->error, QNetworkReply::SslHandshakeFailedError);
        EXPECT_TRUE(result->body.isEmpty());
        EXPECT_EQ(guard.count(), attempt);
        EXPECT_TRUE(manager.acceptedSslErrors(server.url()).isEmpty());
    }
    // Closing the box is no Ignore either.
    guard.answerWith([](QWidget *box) { static_cast<QDialog *>(box)->reject(); });
    auto const closed = get(manager);
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->error, QNetworkReply::SslHandshakeFailedError);
    EXPECT_EQ(guard.count(), 3);
}

} // namespace
