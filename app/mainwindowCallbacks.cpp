// The small handlers the constructor hands out: the inbound APRS relay's four callbacks, the
// settings store's option handlers (KIVORA, fonts, colours, configuration name) and the event
// filters of the dial-frequency label, the callsign label, the mode button, the compose box and the
// receive text.
#include "KIVORMessageClient.h"
#include "TransmitTextEdit.h"
#include "UI_Constructor.h"
#include "ui_mainwindow.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextDocument>

namespace {
// What the relay reads of the settings store, read at each use.
class RelaySettings final : public AprsRelaySettings
{
public:
    // Keeps only the raw pointer, so the Configuration must outlive this object; the getters
    // dereference it without a check.
    explicit RelaySettings(Configuration const *config) : config_{config} {}
    bool spot_to_aprs_relay() const override { return config_->spot_to_aprs_relay(); }
    QSet<QString> spot_blacklist() const override { return config_->spot_blacklist(); }
    int callsign_aging() const override { return config_->callsign_aging(); }

private:
    Configuration const *config_;
};

// Mouse events give positions as QPointF while QMenu::popup takes a QPoint; 10.6 becomes 11 here,
// where a plain cast would cut it to 10.
QPoint rounded(QPointF const &p) { return QPoint{qRound(p.x()), qRound(p.y())}; }
} // namespace

AprsInboundRelay *UI_Constructor::createAprsInboundRelay()
{
    // The window owns the settings object because the relay receives only a raw pointer. It has to
    // exist before the relay is built, and a second call would destroy the one handed out earlier.
    m_aprsRelaySettings = std::make_unique<RelaySettings>(m_config.get());
    return new AprsInboundRelay(
        m_aprsRelaySettings.get(), [this](QString const &callsign) { return aprsCallLookup(callsign); },
        [this](QDateTime const &time, QString const &text) { aprsNotice(time, text); },
        [this](QString const &text) { return aprsTransmit(text); },
        [this](QString const &from, QString const &to, QString const &id) { aprsAck(from, to, id); }, this);
}

AprsInboundRelay::CallActivityInfo UI_Constructor::aprsCallLookup(QString const &callsign) const
{
    // constFind leaves the table untouched, so asking about a callsign that was never heard adds
    // no entry for it.
    auto const it = m_callActivity.constFind(callsign);
    if (it == m_callActivity.constEnd())
        return {};
    return {true, it->utcTimestamp};
}

void UI_Constructor::aprsNotice(QDateTime const &time, QString const &text) { writeNoticeTextToUI(time, text); }

bool UI_Constructor::aprsTransmit(QString const &text) { return enqueueMessage(1000, text, -1, Callback{}); }

void UI_Constructor::aprsAck(QString const &from_call, QString const &to_call, QString const &messageId)
{
    emit aprsClientEnqueueAck(from_call, to_call, messageId);
}

void UI_Constructor::connectKivorHandlers()
{
    auto *config = m_config.get();
    // With config as the context object, the connection ends when config is destroyed, and the
    // lambda runs in config's thread.
    connect(config, &Configuration::kivor_server_changed, config,
            [this](QString const &host) { onKivorServerChanged(host); });
    connect(config, &Configuration::kivor_server_port_changed, config,
            [this](quint16 port) { onKivorServerPortChanged(port); });
    connect(config, &Configuration::kivor_TTL_changed, this, [this](int ttl) { onKivorTTLChanged(ttl); });
    connect(config, &Configuration::kivor_interfaces_changed, config,
            [this](QStringList const &names) { onKivorInterfacesChanged(names); });
}

// Passes the new host to the client, then decides the API port. With both ports at 5000 and the
// same host, the API port is set to 0; with ports 5000 and 5001 it is set to the configured UDP
// port. The signalled host is compared rather than the stored one, so the outcome does not depend
// on when the settings getter starts to return it.
void UI_Constructor::onKivorServerChanged(QString const &host)
{
    if (m_kivorClient)
        m_kivorClient->set_server(host, m_config->kivor_interface_names());
    if (!m_config->kivor_protocol_enabled())
        return;
    if (m_config->kivor_server_port() == m_config->udp_server_port()) {
        if (host == m_config->udp_server_name())
            setUdpApiPort(0); // both would go to the same place
        return;               // equal ports, other host: the API client stays as it is
    }
    setUdpApiPort(m_config->udp_server_port());
}

// Mirrors onKivorServerChanged, with the port taken from the signal and the host from the
// settings. Change the rule for shared ports in both handlers and in onKivorProtocolEnabledChanged
// together.
void UI_Constructor::onKivorServerPortChanged(quint16 port)
{
    if (m_kivorClient)
        m_kivorClient->set_server_port(port);
    if (!m_config->kivor_protocol_enabled())
        return;
    if (port == m_config->udp_server_port()) {
        if (m_config->kivor_server_name() == m_config->udp_server_name())
            setUdpApiPort(0);
        return;
    }
    setUdpApiPort(m_config->udp_server_port());
}

void UI_Constructor::onKivorTTLChanged(int ttl)
{
    if (m_kivorClient)
        m_kivorClient->set_TTL(ttl);
}

void UI_Constructor::onKivorInterfacesChanged(QStringList const &names)
{
    // The interface list can only be passed along with a host, so the host is given again; an
    // empty one while the protocol is off keeps this call from giving the client its server back.
    if (m_kivorClient)
        m_kivorClient->set_server(m_config->kivor_protocol_enabled() ? m_config->kivor_server_name() : QString{},
                                  names);
}

void UI_Constructor::onKivorProtocolEnabledChanged(bool on)
{
    // Switched off, the client has no server (no heartbeats, and a lookup still running for the
    // server set before is dropped when it answers); switched on, it has the one set again.
    if (m_kivorClient)
        m_kivorClient->set_server(on ? m_config->kivor_server_name() : QString{}, m_config->kivor_interface_names());
    // Switching off always returns the API to its configured port, since nothing else can claim it
    // now. Switching on takes the port away only when host and port both match, and otherwise
    // leaves it alone.
    if (!on) {
        setUdpApiPort(m_config->udp_server_port());
        return;
    }
    if (m_config->kivor_server_port() == m_config->udp_server_port() &&
        m_config->kivor_server_name() == m_config->udp_server_name())
        setUdpApiPort(0);
}

void UI_Constructor::onTableFontChanged()
{
    ui->tableWidgetRXAll->setFont(m_config->table_font());
    ui->tableWidgetCalls->setFont(m_config->table_font());
}

void UI_Constructor::onRxTextFontChanged() { setTextEditFont(ui->textEditRX, m_config->rx_text_font()); }

void UI_Constructor::onComposeTextFontChanged()
{
    setTextEditFont(ui->extFreeTextMsgEdit, m_config->compose_text_font());
}

void UI_Constructor::refreshColors()
{
    setTextEditStyle(ui->textEditRX, m_config->color_rx_foreground(), m_config->color_rx_background(),
                     m_config->rx_text_font());
    setTextEditStyle(ui->extFreeTextMsgEdit, m_config->color_compose_foreground(), m_config->color_compose_background(),
                     m_config->compose_text_font());
    ui->extFreeTextMsgEdit->setFont(m_config->compose_text_font(), m_config->color_compose_foreground(),
                                    m_config->color_compose_background());
    applyPillSettings();
    applyTopBarStyle();
    // Runs after the new font and colours have been set on the compose box.
    ui->extFreeTextMsgEdit->highlight();

    auto *document = ui->textEditRX->document();
    // The loop counts laid-out lines, not blocks. A block wrapped over three lines is found three
    // times and simply gets the same format again.
    for (int line = 0; line < document->lineCount(); ++line) {
        QTextBlock const block = document->findBlockByLineNumber(line);
        // The block state tells who wrote the text: 2 is formatted as transmitted, 1 as received,
        // and a block with another state keeps its look. The transparent background lets the
        // widget's own colour show through.
        if (block.userState() == 2)
            highlightBlock(block, m_config->tx_text_font(), m_config->color_tx_foreground(), Qt::transparent);
        else if (block.userState() == 1)
            highlightBlock(block, m_config->rx_text_font(), m_config->color_rx_foreground(), Qt::transparent);
    }
}

void UI_Constructor::onConfigurationNameChanged(QString const &name)
{
    if (name == QLatin1String("Default")) {
        m_configurationLabel.hide();
    } else {
        m_configurationLabel.setText(name);
        m_configurationLabel.show();
    }
}

bool UI_Constructor::onComposeEnterKey(QKeyEvent *event)
{
    if (event->modifiers() & Qt::ShiftModifier || ui->extFreeTextMsgEdit->isReadOnly())
        return false; // Shift+Enter inserts a line break
    // The order matters: blank text stops the chain before either check runs, and the callsign is
    // checked only once transmitting is possible.
    if (!ui->extFreeTextMsgEdit->toPlainText().trimmed().isEmpty() && ensureCanTransmit() && ensureCallsignSet(true))
        toggleTx(true);
    // Enter counts as handled even when nothing was sent, so it does not add a line break to the
    // message.
    return true;
}

bool UI_Constructor::onDialFrequencyPressed(QMouseEvent *event)
{
    auto *menu = new QMenu(ui->currentFreq);
    // popup returns at once, so the menu has to live on the heap past this function. Each press
    // builds a new one, and without this attribute they would pile up under the label until it is
    // destroyed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    buildFrequencyMenu(menu);
    menu->popup(rounded(event->globalPosition()));
    return true;
}

bool UI_Constructor::onCallsignPressed(QMouseEvent *)
{
    openSettings(0);
    return true;
}

bool UI_Constructor::onModeButtonPressed(QMouseEvent *event)
{
    // This menu belongs to the ui and is shown again on each press, so unlike the frequency menu
    // it must not delete itself on close.
    ui->menuModeZEL->popup(rounded(event->globalPosition()));
    return true;
}

bool UI_Constructor::onReceiveTextDoubleClicked(QMouseEvent *)
{
    // Returning false lets the text edit do its own double-click work, such as selecting the word,
    // and the handler runs 150 ms later, after that. With this as context, the call is dropped if
    // the window is gone by then.
    QTimer::singleShot(150, Qt::PreciseTimer, this, [this] { on_textEditRX_mouseDoubleClickEvent(); });
    return false;
}
