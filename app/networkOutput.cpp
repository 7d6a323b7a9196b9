// The local API and spotting objects of the window, their threads and wiring, and the one road
// of every outgoing local API message.
#include "APRSISClient.h"
#include "ApiValues.h"
#include "Bands.h"
#include "KIVORMessageMapper.h"
#include "MessageClient.h"
#include "MessageServer.h"
#include "PSKReporter.h"
#include "SpotClient.h"
#include "TCPClient.h"
#include "UI_Constructor.h"
#include "networkRequests.h"

namespace {
// "host:port" from the environment (tests aim the program's own endpoints at loopback).
bool endpointFromEnvironment(char const *name, QString &host, quint16 &port)
{
    // An unset variable reads as an empty text, which has no colon, so the function returns false
    // and the caller's defaults stand.
    auto const value = qEnvironmentVariable(name);
    // The last colon separates the port, so a host may contain colons itself: "::1:4739" gives
    // host "::1" and port 4739.
    auto const colon = value.lastIndexOf(QLatin1Char(':'));
    // This refuses a text without a colon (-1) and one with no host before it (0), such as
    // ":4739".
    if (colon <= 0)
        return false;
    bool ok = false;
    // The conversion fails for an empty, non-numeric or too large port: "localhost:70000" is
    // refused because 70000 exceeds 65535.
    auto const p = value.mid(colon + 1).toUShort(&ok);
    if (!ok)
        return false;
    // Both results are written only after every check has passed, so a refused value never leaves
    // a new host beside an old port.
    host = value.left(colon);
    port = p;
    return true;
}
} // namespace

namespace qv::api {

// Worked out from the settings on each call, so a changed server or port counts from the next
// message on. The names are compared as text: two spellings of one host count as different.
bool kivorShadowsUdpApi(Configuration const &config)
{
    return config.kivor_protocol_enabled() && config.kivor_server_port() == config.udp_server_port() &&
           config.kivor_server_name() == config.udp_server_name();
}

void send(UI_Constructor &w, QString const &type, QString const &value, QVariantMap const &params, bool udp, Sent sent)
{
    auto const &config = *w.m_config;
    if (!config.udpEnabled() && !config.tcpEnabled())
        return; // nothing built, no identifier drawn
    // One Message serves both transports, so the UDP and TCP copies have the same content.
    Message const message{type, value, params};
    // The udp flag holds back this copy alone; the TCP part below goes ahead regardless.
    if (udp && config.udpEnabled() && w.m_messageClient) {
        if (sent.reply)
            w.m_messageClient->reply(message);
        else
            w.m_messageClient->send(message);
    }
    if (!config.tcpEnabled())
        return;
    // The server lives in the network thread, so it is reached by signal and not by a direct call.
    // Both signals are connected as queued: the message is copied and this function returns before
    // the server handles it.
    if (sent.reply)
        emit w.apiSendReply(message, sent.asker);
    else
        emit w.apiSendMessage(message);
}

void sendKivorStatus(UI_Constructor &w)
{
    auto const &config = *w.m_config;
    // The mapper is made only if the protocol was on at start, and the protocol can be off in the
    // settings while the mapper exists, so both are tested.
    if (!w.m_kivorMapper || !config.kivor_protocol_enabled())
        return;
    QString const dxCall = w.callsignSelected(false);
    QString dxGrid;
    if (!dxCall.isEmpty()) {
        // constFind adds no entry for an unknown station. A selected callsign without recorded
        // activity is still reported, with an empty grid.
        auto const it = w.m_callActivity.constFind(dxCall);
        if (it != w.m_callActivity.constEnd())
            dxGrid = it->grid;
    }
    w.m_kivorMapper->sendStatusUpdate(w.dialFrequency(), quint64(qint64(w.m_freq)), QStringLiteral("ZEL"), dxCall,
                                      config.my_callsign(), config.my_grid(), dxGrid, true, w.m_transmitting,
                                      w.m_decoderBusy, w.m_transmitting ? w.m_txMessageText : QString{});
}

// A shorter text comes back whole; of 1500 characters the first 476 are dropped.
QString tail1024(QString const &text) { return text.right(1024); }

} // namespace qv::api

// Has to run before the other network methods that connect, move or delete these objects.
void UI_Constructor::createNetworkObjects()
{
    // This client and the TCP client have the window as parent: they stay in its thread and are
    // deleted with it.
    m_messageClient = new MessageClient(m_config->udpEnabled() ? m_config->udp_server_name() : QString{},
                                        m_config->udp_server_port(), this);
    // Made without a parent, like the reporter, spot and APRS objects below, because Qt does not
    // move an object that has a parent to another thread.
    m_messageServer = new MessageServer;
    m_tcpClient = new TCPClient(this);

    QString pskHost = QStringLiteral(QV_PSKREPORTER_DEFAULT_HOST);
    quint16 pskPort = QV_PSKREPORTER_DEFAULT_PORT;
    // The result can be ignored: on false, host and port still hold the defaults set just above.
    endpointFromEnvironment("QUORVEX_PSKREPORTER_SERVER", pskHost, pskPort);
    Bands const *bands = m_config->bands();
    // The lambda keeps the bare pointer, so the band table must outlive the reporter.
    m_pskReporter = new PSKReporter([bands](quint64 frequency) { return bands->find(frequency); }, m_programVersion,
                                    pskHost, pskPort);

    QString spotHost = QStringLiteral(QV_SPOT_DEFAULT_HOST);
    quint16 spotPort = QV_SPOT_DEFAULT_PORT;
    endpointFromEnvironment("QUORVEX_SPOT_SERVER", spotHost, spotPort);
    m_spotClient = new SpotClient(spotHost, spotPort, m_programVersion);
    m_aprsClient = new APRSISClient(QStringLiteral(QV_APRSIS_DEFAULT_HOST), QV_APRSIS_DEFAULT_PORT);
}

// Qt lets an object be pushed only from the thread it lives in, so this is called from the thread
// that created the four.
void UI_Constructor::moveNetworkObjectsToThread()
{
    m_aprsClient->moveToThread(&m_networkThread);
    m_messageServer->moveToThread(&m_networkThread);
    m_pskReporter->moveToThread(&m_networkThread);
    m_spotClient->moveToThread(&m_networkThread);
}

// For a network thread that never ran: its finished signal, on which connectNetwork hangs the
// deletion of these four, then never comes. Once the thread has run, that signal deletes them, and
// calling this as well would delete them twice.
void UI_Constructor::deleteUnstartedNetworkObjects()
{
    delete m_aprsClient;
    delete m_messageServer;
    delete m_pskReporter;
    delete m_spotClient;
    // Cleared so that a later null test or a repeated call meets no dangling pointer; deleting
    // null does nothing.
    m_aprsClient = nullptr;
    m_messageServer = nullptr;
    m_pskReporter = nullptr;
    m_spotClient = nullptr;
}

// Needs the objects of createNetworkObjects. Unless a type is given, Qt picks direct or queued
// delivery at each emission by the receiver's thread, so the slots of the moved objects run in the
// network thread when the window emits.
void UI_Constructor::connectNetwork()
{
    auto *config = m_config.get();
    // TCP API server.
    connect(m_messageServer, &MessageServer::message, this, &UI_Constructor::tcpNetworkMessage);
    connect(this, &UI_Constructor::apiSetMaxConnections, m_messageServer, &MessageServer::setMaxConnections);
    connect(this, &UI_Constructor::apiSetServer, m_messageServer, &MessageServer::setServer);
    connect(this, &UI_Constructor::apiStartServer, m_messageServer, &MessageServer::start);
    connect(this, &UI_Constructor::apiStopServer, m_messageServer, &MessageServer::stop);
    // Queued explicitly, here and for replies, so emitting never runs the server's code inside the
    // caller, even if both were in one thread.
    connect(this, &UI_Constructor::apiSendMessage, m_messageServer, &MessageServer::send, Qt::QueuedConnection);
    connect(this, &UI_Constructor::apiSendReply, m_messageServer, &MessageServer::reply, Qt::QueuedConnection);
    // Changes in the settings go straight to the server, without passing through prepareApi.
    connect(config, &Configuration::tcp_server_changed, m_messageServer, &MessageServer::setServerHost);
    connect(config, &Configuration::tcp_server_port_changed, m_messageServer, &MessageServer::setServerPort);
    connect(config, &Configuration::tcp_max_connections_changed, m_messageServer, &MessageServer::setMaxConnections);
    // The server must be destroyed in its own thread. Qt still carries out deferred deletions as
    // that thread ends, so deleteLater works at this late point.
    connect(&m_networkThread, &QThread::finished, m_messageServer, &QObject::deleteLater);

    // APRS-IS client and the relay of its messages onto the air.
    m_aprsInboundRelay = createAprsInboundRelay();
    // The window drives the APRS client through signals only, as a direct call would run the
    // client's code in the window's thread.
    connect(this, &UI_Constructor::aprsClientEnqueueSpot, m_aprsClient, &APRSISClient::enqueueSpot);
    connect(this, &UI_Constructor::aprsClientEnqueueThirdParty, m_aprsClient, &APRSISClient::enqueueThirdParty);
    connect(this, &UI_Constructor::aprsClientEnqueueAck, m_aprsClient, &APRSISClient::enqueueMessageAck);
    connect(this, &UI_Constructor::aprsClientSetLocalStation, m_aprsClient, &APRSISClient::setLocalStation);
    connect(this, &UI_Constructor::aprsClientSetServer, m_aprsClient, &APRSISClient::setServer);
    connect(this, &UI_Constructor::aprsClientSetSkipPercent, m_aprsClient, &APRSISClient::setSkipPercent);
    connect(this, &UI_Constructor::aprsClientSetPaused, m_aprsClient, &APRSISClient::setPaused);
    connect(this, &UI_Constructor::aprsClientSetIncomingRelayEnabled, m_aprsClient,
            &APRSISClient::setIncomingRelayEnabled);
    connect(this, &UI_Constructor::aprsClientSendReports, m_aprsClient, &APRSISClient::sendReports);
    // The same slot also listens to the window's aprsClientSetIncomingRelayEnabled, so the value
    // that arrives last is the one it was given last.
    connect(config, &Configuration::spot_to_aprs_relay_changed, m_aprsClient, &APRSISClient::setIncomingRelayEnabled);
    // The relay must already exist here, which is why it is created at the head of this block.
    connect(m_aprsClient, &APRSISClient::messageReceived, m_aprsInboundRelay, &AprsInboundRelay::onMessageReceived);
    connect(&m_networkThread, &QThread::finished, m_aprsClient, &QObject::deleteLater);

    // Spot reporter and spot client.
    connect(m_pskReporter, &PSKReporter::errorOccurred, this, &UI_Constructor::pskReporterError);
    connect(this, &UI_Constructor::pskReporterSendReport, m_pskReporter, &PSKReporter::sendReport);
    connect(this, &UI_Constructor::pskReporterAddRemoteStation, m_pskReporter, &PSKReporter::addRemoteStation);
    connect(this, &UI_Constructor::pskReporterSetLocalStation, m_pskReporter, &PSKReporter::setLocalStation);
    // Starting on this signal makes start run in the network thread, so timers and sockets it
    // creates belong there. The connection has to be made before the thread starts, or the signal
    // is missed.
    connect(&m_networkThread, &QThread::started, m_pskReporter, &PSKReporter::start);
    connect(&m_networkThread, &QThread::finished, m_pskReporter, &QObject::deleteLater);
    connect(this, &UI_Constructor::spotClientEnqueueCmd, m_spotClient, &SpotClient::enqueueCmd);
    connect(this, &UI_Constructor::spotClientEnqueueSpot, m_spotClient, &SpotClient::enqueueSpot);
    connect(this, &UI_Constructor::spotClientSetLocalStation, m_spotClient, &SpotClient::setLocalStation);
    connect(&m_networkThread, &QThread::started, m_spotClient, &SpotClient::start);
    connect(&m_networkThread, &QThread::finished, m_spotClient, &QObject::deleteLater);

    // UDP API client.
    connect(m_messageClient, &MessageClient::message, this, &UI_Constructor::udpNetworkMessage);
}

void UI_Constructor::connectNetworkSettings()
{
    // A changed port setting is handed on as it is, also after setUdpApiPort has given the client
    // another port, such as the 0 from createKivorObjects.
    connect(m_config.get(), &Configuration::udp_server_name_changed, m_messageClient, &MessageClient::set_server_name);
    connect(m_config.get(), &Configuration::udp_server_port_changed, m_messageClient, &MessageClient::set_server_port);
}

void UI_Constructor::setUdpApiPort(quint16 port)
{
    // The test allows a call while no client exists; the port is then not remembered.
    if (m_messageClient)
        m_messageClient->set_server_port(port);
}

bool UI_Constructor::canSendNetworkMessage() const { return m_config->udpEnabled() || m_config->tcpEnabled(); }

void UI_Constructor::sendNetworkMessage(QString const &type, QString const &value)
{
    sendNetworkMessage(type, value, QVariantMap{});
}

void UI_Constructor::sendNetworkMessage(QString const &type, QString const &value, QVariantMap const &params)
{
    // Marked as unasked, so over TCP the message is for every client and not for one asker.
    qv::api::send(*this, type, value, params, true, qv::api::Sent::unasked());
}

// The settings are read for each message, so turning requests off takes effect at once with the
// connection left in place. A request not accepted is dropped without a reply.
void UI_Constructor::udpNetworkMessage(Message const &message)
{
    if (m_config->udpEnabled() && m_config->accept_udp_requests())
        networkMessage(message);
}

// As for UDP, but the asker goes along, so that the reply finds its way back to the client that
// asked.
void UI_Constructor::tcpNetworkMessage(Message const &message, ApiAsker const &asker)
{
    if (m_config->tcpEnabled() && m_config->accept_tcp_requests())
        networkMessage(message, asker);
}

void UI_Constructor::prepareApi()
{
    if (!m_config->tcpEnabled()) {
        emit apiStopServer();
        return;
    }
    // Limit and address go before the start. Signals from one thread to one receiver arrive in the
    // order they were emitted, so the server knows both when it starts.
    emit apiSetMaxConnections(m_config->tcp_max_connections());
    emit apiSetServer(m_config->tcp_server_name(), m_config->tcp_server_port());
    emit apiStartServer();
}

void UI_Constructor::statusUpdate()
{
    // Sent ahead of the test below because KIVORA does not depend on the JSON API: its status goes
    // out even with UDP and TCP both off.
    qv::api::sendKivorStatus(*this);
    if (!canSendNetworkMessage())
        return;
    // Read once, so that FREQ and DIAL in one status rest on the same dial.
    quint64 const dial = dialFrequency();
    // With KIVORA on the UDP API's server and port only the UDP copy is withheld: TCP clients
    // are not party to that clash.
    qv::api::send(*this, QStringLiteral("STATION.STATUS"), QString{},
                  {{QStringLiteral("_ID"), -1},
                   {QStringLiteral("FREQ"), quint64(api::frequencySum(qint64(dial), m_freq))},
                   {QStringLiteral("DIAL"), dial},
                   {QStringLiteral("OFFSET"), m_freq},
                   {QStringLiteral("SPEED"), m_nSubMode},
                   {QStringLiteral("SELECTED"), callsignSelected(false)}},
                  !qv::api::kivorShadowsUdpApi(*m_config), qv::api::Sent::unasked());
}

void UI_Constructor::statusChanged() { statusUpdate(); }
