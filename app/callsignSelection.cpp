// Table interaction and the selected callsign.
#include "ActivityState.h"
#include "DriftingDateTime.h"
#include "PillRenderer.h"
#include "TransmitTextEdit.h"
#include "UI_Constructor.h"
#include "ZELSubmode.h"
#include "ui_mainwindow.h"

#include <QTableWidget>

#include <limits>

namespace {

// Later times first; an invalid time is earlier than every valid one.
qint64 timeKey(QDateTime const &t) { return t.isValid() ? t.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min(); }

} // namespace

QString UI_Constructor::callsignSelected(bool)
{
    QTableWidget const *calls = ui->tableWidgetCalls;
    if (QModelIndexList const selected = calls->selectionModel()->selectedIndexes(); !selected.isEmpty()) {
        QModelIndex const &first = selected.first();
        QString call = first.data(Qt::UserRole).toString();
        if (call.isEmpty()) {
            if (auto const *item = calls->item(first.row(), 0))
                call = item->data(Qt::UserRole).toString();
        }
        if (!call.isEmpty())
            return call;
    }

    QTableWidget const *band = ui->tableWidgetRXAll;
    QModelIndexList const selected = band->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return {};
    QModelIndex const &first = selected.first();
    int const offset = band->item(first.row(), 0) ? band->item(first.row(), 0)->data(Qt::UserRole).toInt()
                                                  : first.data(Qt::UserRole).toInt();
    int tolerance = 0;
    if (auto const it = m_bandActivity.constFind(offset); it != m_bandActivity.constEnd() && !it->isEmpty()) {
        int const submode = it->last().submode;
        tolerance = activity_state::isKnownSubmode(submode) ? ZEL::Submode::rxThreshold(submode) : 0;
    }
    // The station heard most recently within the tolerance; on equal times the smaller callsign.
    CallDetail const *best = nullptr;
    qint64 bestTime = 0;
    for (auto const &d : std::as_const(m_callActivity)) {
        if (qint64(d.offset) < qint64(offset) - tolerance || qint64(d.offset) > qint64(offset) + tolerance)
            continue;
        qint64 const t = timeKey(d.utcTimestamp);
        if (!best || t > bestTime || (t == bestTime && d.call < best->call)) {
            best = &d;
            bestTime = t;
        }
    }
    return best ? best->call : QString();
}

void UI_Constructor::callsignSelectedChanged(QString, QString selected)
{
    QString placeholder = tr("Type your outgoing messages here.").toUpper();
    if (!selected.isEmpty()) {
        placeholder = tr("Type your outgoing directed message to %1 here.").arg(selected).toUpper();
        if (!m_callsignSelectedTime.contains(selected))
            m_callsignSelectedTime.insert(selected, DriftingDateTime::currentDateTimeUtc());
        if (m_config->heartbeat_qso_pause()) {
            if (ui->hbMacroButton->isChecked()) {
                qCDebug(mainwindow_zel) << "Unchecking hbMacroButton after selection" << selected
                                        << "but planning to resurrect later";
                ui->hbMacroButton->setChecked(false);
                m_hbPausedBySelection = true;
            }
            if (ui->cqMacroButton->isChecked()) {
                qCDebug(mainwindow_zel) << "Unchecking cqMacroButton after selection" << selected;
                ui->cqMacroButton->setChecked(false);
            }
        }
    }
    if (selected.isEmpty() && m_hbPausedBySelection) {
        ui->hbMacroButton->setChecked(true);
        m_hbPausedBySelection = false;
    }
    ui->extFreeTextMsgEdit->setPlaceholderText(placeholder);
    if (auto *pills = ui->extFreeTextMsgEdit->pillRenderer())
        pills->setSelectedCallsign(selected);
    m_selectedCallsign = selected;
    updateButtonDisplay();
    updateTextDisplay();
    statusUpdate();
}

void UI_Constructor::clearCallsignSelected()
{
    m_callsignSelectedTime.remove(m_selectedCallsign);
    ui->tableWidgetCalls->clearSelection();
    ui->tableWidgetRXAll->clearSelection();
}

void UI_Constructor::tableSelectionChanged(QItemSelection const &, QItemSelection const &)
{
    currentTextChanged();
    QString const selected = callsignSelected(false);
    if (selected != m_selectedCallsign)
        callsignSelectedChanged(m_selectedCallsign, selected);
}

void UI_Constructor::on_tableWidgetCalls_cellClicked(int, int)
{
    ui->tableWidgetRXAll->clearSelection();
    displayBandActivity();
}

void UI_Constructor::on_tableWidgetCalls_cellDoubleClicked(int row, int column)
{
    on_tableWidgetCalls_cellClicked(row, column);
    addMessageText(callsignSelected(false), false, false);
}

void UI_Constructor::on_tableWidgetRXAll_cellClicked(int, int)
{
    ui->tableWidgetCalls->clearSelection();
    displayCallActivity();
}

void UI_Constructor::on_tableWidgetRXAll_cellDoubleClicked(int row, int column)
{
    on_tableWidgetRXAll_cellClicked(row, column);

    int offset = 0;
    if (auto const *item = ui->tableWidgetRXAll->item(row, 0)) {
        bool ok = false;
        offset = QString{item->text()}.remove(QStringLiteral(" Hz")).toInt(&ok);
        if (!ok)
            offset = 0;
    }
    if (!isMessageQueuedForTransmit() || m_config->tx_qsy_allowed())
        changeFreq(offset);

    // Replay the offset's frames that have not aged out into the receive text.
    int const aging = m_config->activity_aging();
    QDateTime const now = DriftingDateTime::currentDateTimeUtc();
    QString text;
    QDateTime firstTime;
    bool isLast = false;
    for (ActivityDetail const &d : m_bandActivity.value(offset)) {
        if (aging != 0 && d.utcTimestamp.secsTo(now) / 60 >= aging)
            continue;
        if (!firstTime.isValid())
            firstTime = d.utcTimestamp.isValid() ? d.utcTimestamp : now;
        text += d.text;
        isLast = (d.bits & 2) != 0;
        if (isLast)
            text = QStringLiteral("%1 %2 ").arg(Varicode::rstrip(text), m_config->eot());
    }
    if (!text.isEmpty())
        displayTextForFreq(text, offset, firstTime.isValid() ? firstTime : now, false, true, isLast);
}

void UI_Constructor::on_deselectButton_pressed()
{
    m_callsignSelectedTime.remove(m_selectedCallsign);
    ui->tableWidgetCalls->clearSelection();
    ui->tableWidgetRXAll->clearSelection();
}
