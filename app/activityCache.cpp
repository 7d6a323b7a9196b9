// Activity belongs to a band: the per-band caches of call and band activity, receive text and
// hearing graphs, their restore, and the four clears of the views.
#include "TransmitTextEdit.h"
#include "UI_Constructor.h"
#include "qt_helpers.h"
#include "ui_mainwindow.h"

#include <QTableWidget>

// Stores copies of the live activity under the band, replacing any earlier entry for it. The live
// members and views stay as they are, so this has to run before a clear; afterwards it would store
// the emptied state.
void UI_Constructor::cacheActivity(QString band)
{
    m_callActivityByBand.insert(band, m_callActivity);
    m_bandActivityByBand.insert(band, m_bandActivity);
    m_rxTextByBand.insert(band, ui->textEditRX->toHtml());
    m_hearingGraphByBand.insert(band, m_hearingGraph);
    m_heardByGraphByBand.insert(band, m_heardByGraph);
}

// Each cache is looked up separately, and a band with no entry leaves the live data as it is.
// Without a clear beforehand, a band never cached would go on showing the previous band's
// activity.
void UI_Constructor::restoreActivity(QString band)
{
    if (auto it = m_callActivityByBand.constFind(band); it != m_callActivityByBand.cend())
        m_callActivity = *it;
    if (auto it = m_bandActivityByBand.constFind(band); it != m_bandActivityByBand.cend())
        m_bandActivity = *it;
    if (auto it = m_rxTextByBand.constFind(band); it != m_rxTextByBand.cend()) {
        ui->textEditRX->setHtml(*it);
        // The bindings name blocks of the text just replaced.
        m_rxFrameBlocks.clear();
        m_rxFrameBlockTimes.clear();
    }
    if (auto it = m_hearingGraphByBand.constFind(band); it != m_hearingGraphByBand.cend())
        m_hearingGraph = *it;
    if (auto it = m_heardByGraphByBand.constFind(band); it != m_heardByGraphByBand.cend())
        m_heardByGraph = *it;
    // Redrawn only after the members above have been replaced.
    displayBandActivity();
    displayCallActivity();
}

// Empties the live state but not the per-band caches, so restoreActivity can still bring a band
// back. keepCompose matters only to clearRXActivity.
void UI_Constructor::clearActivity(bool keepCompose)
{
    qCDebug(mainwindow_zel) << "clear activity";
    m_compoundCallCache.clear();
    m_recentOffsetCache.clear();
    m_directedOffsetCache.clear();
    m_spotQueue.clear();
    m_rxCommandQueue.clear();
    m_previousMessage.clear();
    refreshInboxCounts();
    resetTimeDeltaAverage();
    clearBandActivity();
    clearRXActivity(keepCompose);
    clearCallActivity();
    displayBandActivity();
    displayCallActivity();
}

void UI_Constructor::clearBandActivity()
{
    qCDebug(mainwindow_zel) << "clear band activity";
    m_bandActivity.clear();
    ui->tableWidgetRXAll->setRowCount(0);
    resetTimeDeltaAverage();
    displayBandActivity();
    requestScreenStateSave();
}

void UI_Constructor::clearRXActivity(bool keepCompose)
{
    qCDebug(mainwindow_zel) << "clear rx activity";
    m_rxFrameBlocks.clear();
    m_rxActivityQueue.clear();
    ui->textEditRX->clear();
    // A band change clears the views by itself: what the operator typed or is sending stays.
    if (!keepCompose) {
        ui->extFreeTextMsgEdit->clear();
        // Unlocked together with the emptying; a box left read-only would take no new typing.
        ui->extFreeTextMsgEdit->setReadOnly(false);
        update_dynamic_property(ui->extFreeTextMsgEdit, "transmitting", false);
    }
    requestScreenStateSave();
}

void UI_Constructor::clearCallActivity()
{
    qCDebug(mainwindow_zel) << "clear call activity";
    m_callActivity.clear();
    // Both graphs go with the calls, just as they are cached and restored beside them.
    m_heardByGraph.clear();
    m_hearingGraph.clear();
    requestScreenStateSave();
    ui->tableWidgetCalls->setRowCount(0);
    // Has to follow setRowCount(0), which would drop any rows added before it.
    createGroupCallsignTableRows(ui->tableWidgetCalls, QString());
    resetTimeDeltaAverage();
    displayCallActivity();
}
