// The KIVORA protocol client and mapper, made only when the protocol is on at start.
#include "KIVORMessageClient.h"
#include "KIVORMessageMapper.h"
#include "MessageClient.h"
#include "UI_Constructor.h"

#include <QCoreApplication>

void UI_Constructor::createKivorObjects()
{
    if (!m_config->kivor_protocol_enabled())
        return;
    m_kivorClient = new KIVORMessageClient(QCoreApplication::applicationName(), QCoreApplication::applicationVersion(),
                                           QString{}, m_config->kivor_server_name(), m_config->kivor_server_port(),
                                           m_config->kivor_interface_names(), m_config->kivor_TTL(), this);
    m_kivorClient->enable(m_config->kivor_accept_requests());
    m_kivorMapper = new KIVORMessageMapper(m_kivorClient, this, this);
    // No API datagrams while both would go to the same place.
    if (m_config->kivor_server_port() == m_config->udp_server_port() &&
        m_config->kivor_server_name() == m_config->udp_server_name())
        setUdpApiPort(0);
}

void UI_Constructor::kivorContactLogged(QDateTime const &time_off, QString const &call, QString const &grid,
                                        Radio::Frequency dial_freq, QString const &mode, QString const &rpt_sent,
                                        QString const &rpt_received, QString const &my_call, QString const &my_grid,
                                        QByteArray const &ADIF)
{
    if (!m_kivorMapper || !m_config->kivor_protocol_enabled())
        return;
    m_kivorMapper->sendQSOLogged(time_off, call, grid, dial_freq, mode, rpt_sent, rpt_received, my_call, my_grid);
    if (m_kivorClient)
        m_kivorClient->logged_ADIF(ADIF);
}

void UI_Constructor::sendFreeText(QString const &text)
{
    if (text.isEmpty())
        return;
    // As "TX.SEND_MESSAGE" queues, but sent once taken: the logger asked to send it.
    enqueueTxMessage(100, text, -1, nullptr, false, true);
    processTxQueue();
}
