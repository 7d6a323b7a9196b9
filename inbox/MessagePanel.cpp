// The message panel: table, text view, Reply and Delete over the panel's own inbox connection.
#include "MessagePanel.h"

#include "DateItem.h"
#include "EventFilter.h"
#include "Radio.h"
#include "SemiSortableHeader.h"
#include "ZELMessageBox.h"
#include "ui_MessagePanel.h"

#include <QAction>
#include <QDateTime>
#include <QKeyEvent>
#include <QLocale>
#include <QLoggingCategory>
#include <QSignalBlocker>
#include <QTableWidgetItem>

#include <algorithm>
#include <limits>

// Warnings and worse are logged by default; lower levels need a logging rule that turns them on.
Q_LOGGING_CATEGORY(messagepanel_zel, "messagepanel.zel", QtWarningMsg)

namespace {

// The order is relied on: fitColumns walks FlagColumn to ToColumn, and MessageColumn comes last so
// that the stretched last section is the message text.
enum Column { FlagColumn = 0, IdColumn, DateColumn, FrequencyColumn, FromColumn, ToColumn, MessageColumn };

// Types are compared exactly, case included. Any type other than these two shows no flag and is
// never rewritten by markMessageRead.
QString const Unread = QStringLiteral("UNREAD");
QString const Read = QStringLiteral("READ");

// "yyyy-MM-dd HH:mm:ss" as a UTC time; date and time are read apart so that no local clock
// change can touch the value. Invalid when the text does not have that form.
QDateTime readUtc(QString const &text)
{
    // Ten characters of date, one blank and eight of time make 19, so the blank sits at index 10
    // and the time starts at 11.
    if (text.size() != 19 || text.at(10) != QLatin1Char(' '))
        return {};
    QDate const d = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    QTime const t = QTime::fromString(text.mid(11), QStringLiteral("HH:mm:ss"));
    if (!d.isValid() || !t.isValid())
        return {};
    return QDateTime(d, t, Qt::UTC);
}

// Hands back the same item, so a new item can be aligned while it is being created; setItem then
// gives it to the table.
QTableWidgetItem *centred(QTableWidgetItem *item)
{
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

} // namespace

MessagePanel::MessagePanel(QString const &inboxPath, QWidget *parent)
    : QWidget(parent), ui_(new Ui::MessagePanel), inbox_(new Inbox(inboxPath)), call_(QStringLiteral("%"))
{
    // Marking, deleting and deleteMessage open it again before use; a reload does not.
    inbox_->open();
    ui_->setupUi(this);
    QTableWidget *table = ui_->messageTableWidget;
    // This signal carries the newly selected range, which the slot needs to tell a new selection
    // from a mere deselection.
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MessagePanel::messageTableSelectionChanged);

    // Returning true consumes the key, false leaves it to the text box. click() does nothing while
    // the button is disabled, so Enter obeys the same state as the mouse.
    ui_->replytextEdit->installEventFilter(new EventFilter::EnterKeyPress(this, [this](QKeyEvent *event) {
        if (event->modifiers() & Qt::ShiftModifier)
            return false;
        ui_->replyPushButton->click();
        return true;
    }));

    table->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *deleteAction = new QAction(tr("Delete"), table);
    deleteAction->setShortcut(QKeySequence::Delete);
    // Delete fires only while the table or a child of it has the focus; in the reply box the key
    // still edits text.
    deleteAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(deleteAction, &QAction::triggered, this, &MessagePanel::deleteSelectedMessages);
    table->addAction(deleteAction);

    auto *header = new SemiSortableHeader(Qt::Horizontal, table);
    // The form's header settings stay in force on the replacement.
    QHeaderView const *formHeader = table->horizontalHeader();
    // Copied before attachTo, because the table deletes its old header when a new one is set.
    header->setMinimumSectionSize(formHeader->minimumSectionSize());
    header->setDefaultSectionSize(formHeader->defaultSectionSize());
    header->setHighlightSections(formHeader->highlightSections());
    header->setCascadingSectionResizes(formHeader->cascadingSectionResizes());
    // Both sections are marked before attachTo, which picks the first sortable one: with
    // FlagColumn out, that is IdColumn.
    header->setSectionUnsortable(MessageColumn);
    header->setSectionUnsortable(FlagColumn);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    header->attachTo(table);
    {
        // Newest first on screen; the header's own sort section stays where attachTo put it.
        QSignalBlocker const quiet(header);
        // Since the header still counts IdColumn as its sort section, the first click on the date
        // column is a new choice and sorts ascending, oldest first.
        header->setSortIndicator(DateColumn, Qt::DescendingOrder);
    }
    // Comes last because populateMessages reads the sort indicator and sizes the sections of the
    // new header.
    refresh();
}

// Defined here, where ui_MessagePanel.h makes Ui::MessagePanel complete; unique_ptr cannot delete
// the type that the header only declares.
MessagePanel::~MessagePanel() = default;

QString MessagePanel::prepareReplyMessage(QString const &path, QString const &text) const
{
    // Both places are filled in one pass, so a "%2" inside the path stays plain text. Path "A>B"
    // with text "HI" gives "A>B MSG HI".
    return QStringLiteral("%1 MSG %2").arg(path, text);
}

void MessagePanel::setCall(QString const &call)
{
    call_ = call;
    setWindowTitle(tr("Messages: %1").arg(call == QLatin1String("%") ? tr("All") : call));
    refresh();
}

void MessagePanel::refresh() { populateMessages(inbox_->fetchForCall(call_)); }

void MessagePanel::populateMessages(QList<QPair<int, Message>> const &msgs)
{
    QTableWidget *table = ui_->messageTableWidget;
    QHeaderView *header = table->horizontalHeader();
    // A reload keeps the sort that the arrow shows. With no section, or with the flag column, it
    // falls back to the date.
    int section = header->sortIndicatorSection();
    if (section < 0 || section == FlagColumn)
        section = DateColumn;
    Qt::SortOrder const order = header->sortIndicatorOrder();

    table->setUpdatesEnabled(false);
    bool const sorting = table->isSortingEnabled();
    // With sorting on, setItem could move the row being filled, and the next setItem for the same
    // number would land in another message's row.
    table->setSortingEnabled(false);
    // Going through zero rows deletes the old items and their selection, so no cell of the
    // previous list survives.
    table->setRowCount(0);
    table->setRowCount(int(msgs.size()));

    // The C locale gives English day and month names whatever the system language is.
    QLocale const english = QLocale::c();
    QString const dateFormat = QStringLiteral("ddd MMM d HH:mm:ss yyyy");
    int row = 0;
    for (auto const &[id, message] : msgs) {
        QVariantMap const params = message.params();
        QString const type = message.type();

        auto *flag = centred(new QTableWidgetItem(type == Unread ? QStringLiteral("\u2691") : QString()));
        // The type is kept behind the symbol so that markMessageRead can still tell an unread row
        // when the store does not open.
        flag->setData(Qt::UserRole, type);
        table->setItem(row, FlagColumn, flag);

        // This text is the row's only link to the store: rowOfId, the selection slot and the
        // Delete action parse it back with toInt, so it must stay a bare number.
        table->setItem(row, IdColumn, centred(new QTableWidgetItem(QString::number(id))));

        // A missing or unreadable time sorts as the oldest, with an empty cell.
        QDateTime const utc = readUtc(params.value(QStringLiteral("UTC")).toString());
        auto *date = centred(new DateItem(utc.isValid() ? english.toString(utc, dateFormat) : QString()));
        // The cell's text begins with the weekday, so its text order is not time order; the
        // seconds carry the time. The minimum lies below every readable time.
        date->setData(Qt::UserRole, utc.isValid() ? utc.toSecsSinceEpoch() : std::numeric_limits<qint64>::min());
        table->setItem(row, DateColumn, date);

        // A message stored here (never heard on the air) carries a dial frequency of 0: none.
        QString frequency;
        // An absent, non-numeric, zero or negative value leaves the cell empty.
        if (params.contains(QStringLiteral("DIAL"))) {
            bool ok = false;
            qint64 const dial = params.value(QStringLiteral("DIAL")).toLongLong(&ok);
            if (ok && dial > 0)
                frequency = tr("%1 MHz").arg(Radio::pretty_frequency_MHz_string(Radio::FrequencyDelta(dial)));
        }
        table->setItem(row, FrequencyColumn, centred(new QTableWidgetItem(frequency)));

        QString const path = params.value(QStringLiteral("PATH")).toString();
        QStringList hops = path.isEmpty() ? QStringList() : path.split(QLatin1Char('>'));
        // The stored path is shown back to front: "A>B>C" becomes "C via B via A".
        std::reverse(hops.begin(), hops.end());
        auto *from = centred(new QTableWidgetItem(hops.join(QStringLiteral(" via "))));
        // Reply needs the path in its stored order, which the reversed cell text no longer has.
        from->setData(Qt::UserRole, path);
        table->setItem(row, FromColumn, from);

        QString const to = params.value(QStringLiteral("TO")).toString();
        auto *toItem = centred(new QTableWidgetItem(to));
        toItem->setData(Qt::UserRole, to);
        table->setItem(row, ToColumn, toItem);

        QString const text = params.value(QStringLiteral("TEXT")).toString();
        auto *textItem = new QTableWidgetItem(text);
        // The text view is filled from this copy, not from the cell's display text.
        textItem->setData(Qt::UserRole, text);
        textItem->setTextAlignment(Qt::AlignVCenter | Qt::AlignLeft);
        table->setItem(row, MessageColumn, textItem);
        ++row;
    }
    fitColumns();

    table->setUpdatesEnabled(true);
    {
        QSignalBlocker const quiet(header);
        // Writing the section back also moves the arrow when the fallback to the date was taken.
        header->setSortIndicator(section, order);
    }
    // Switching sorting back on sorts once, by the indicator just set.
    table->setSortingEnabled(sorting);
    table->viewport()->update();
    emit countsUpdated();
}

void MessagePanel::fitColumns()
{
    // The table's own sizing counts a header not shown yet as nothing: the titles count here too.
    QTableWidget *table = ui_->messageTableWidget;
    QHeaderView *header = table->horizontalHeader();
    // The message column is left out because it stretches over the remaining width.
    for (int c = FlagColumn; c <= ToColumn; ++c) {
        table->resizeColumnToContents(c);
        // The wider of cells and title wins: cells needing 40 pixels under a title needing 65 give
        // 65.
        header->resizeSection(c, std::max(header->sectionSize(c), header->sectionSizeHint(c)));
    }
}

void MessagePanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Widths are fixed pixel sizes measured with the old font and the old style's margins, so
    // either change makes them stale.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitColumns();
}

// Sorting moves rows, so a row number is no lasting identity and the table is searched by id.
// Returns -1 when no row has it.
int MessagePanel::rowOfId(int id) const
{
    QTableWidget const *table = ui_->messageTableWidget;
    for (int r = 0; r < table->rowCount(); ++r) {
        QTableWidgetItem const *cell = table->item(r, IdColumn);
        bool ok = false;
        // Text that is no number parses as 0; the check of ok, made after the parse has set it,
        // keeps such a cell from matching id 0.
        if (cell && cell->text().toInt(&ok) == id && ok)
            return r;
    }
    return -1;
}

// Empties the stored type along with the symbol, so a later failure to open the store raises no
// warning for this row. A row without a flag item is ignored.
void MessagePanel::clearReadFlag(int row)
{
    if (QTableWidgetItem *flag = ui_->messageTableWidget->item(row, FlagColumn)) {
        flag->setText(QString());
        flag->setData(Qt::UserRole, QString());
    }
}

void MessagePanel::warnStoreFailure(QString const &what)
{
    // The store's own text goes to the log as it is, even when empty; only the dialog gets the
    // fallback sentence.
    QString const error = inbox_->error();
    qCWarning(messagepanel_zel) << what << error;
    ZELMessageBox::warning_message(this, what, error.isEmpty() ? tr("The inbox could not be opened.") : error);
}

void MessagePanel::messageTableSelectionChanged(QItemSelection const &selected, QItemSelection const &)
{
    QTableWidget *table = ui_->messageTableWidget;
    QList<QTableWidgetItem *> const cells = table->selectedItems();
    // More cells than columns means more than one row: with 7 columns, two full rows give 14
    // cells. The text view is then cleared and nothing is marked read.
    if (cells.isEmpty() || cells.size() > table->columnCount()) {
        ui_->messageTextEdit->clear();
        return;
    }
    QTableWidgetItem const *textCell = table->item(cells.first()->row(), MessageColumn);
    if (!textCell)
        return;
    ui_->messageTextEdit->setPlainText(textCell->data(Qt::UserRole).toString());

    // A change that only deselects, such as going from two rows to one, shows the remaining text
    // but marks nothing.
    if (selected.isEmpty() || selected.indexes().isEmpty())
        return;
    QTableWidgetItem const *idCell = table->item(selected.indexes().first().row(), IdColumn);
    bool ok = false;
    int const id = idCell ? idCell->text().toInt(&ok) : 0;
    if (ok)
        markMessageRead(id);
}

void MessagePanel::markMessageRead(int id)
{
    // May be -1 for a message that is not in the table; the store is updated all the same and only
    // the flag step is skipped.
    int const row = rowOfId(id);
    if (!inbox_->open()) {
        // Nothing could be read; only a row that shows unread needed the store.
        QTableWidgetItem const *flag = row >= 0 ? ui_->messageTableWidget->item(row, FlagColumn) : nullptr;
        if (flag && flag->data(Qt::UserRole).toString() == Unread)
            warnStoreFailure(tr("The message could not be marked read."));
        return;
    }
    // The decision rests on the stored message, not on the row, which may date from an earlier
    // load.
    Message message = inbox_->value(id);
    if (message.type() != Unread) {
        // Held, read or delivered: the row's flag follows the store, nothing is written.
        if (!message.type().isEmpty() && row >= 0)
            clearReadFlag(row);
        return;
    }
    message.setType(Read);
    if (!inbox_->set(id, message)) {
        warnStoreFailure(tr("The message could not be marked read."));
        return;
    }
    if (row >= 0)
        clearReadFlag(row);
    // Emitted only after a real change from unread to read, not when the message already had
    // another type.
    emit countsUpdated();
}

// When the connection does not open, del is not tried and the result is false.
bool MessagePanel::deleteMessage(int id) { return inbox_->open() && inbox_->del(id); }

void MessagePanel::deleteSelectedMessages()
{
    QTableWidget *table = ui_->messageTableWidget;
    QList<QTableWidgetItem *> const cells = table->selectedItems();
    if (cells.isEmpty())
        return;
    // A selected row yields one cell per column; keyed by row, its message is deleted once. All
    // ids are gathered before the first removal, since removing rows changes the selection.
    QMap<int, int> idOfRow; // ordered by row
    for (QTableWidgetItem const *cell : cells) {
        int const r = cell->row();
        if (idOfRow.contains(r))
            continue;
        QTableWidgetItem const *idCell = table->item(r, IdColumn);
        bool ok = false;
        int const id = idCell ? idCell->text().toInt(&ok) : 0;
        if (ok)
            idOfRow.insert(r, id);
    }
    bool anyDeleted = false;
    bool anyFailed = false;
    // Runs from the highest row down so that the remaining keys stay valid: with rows 2 and 5,
    // removing 2 first would turn 5 into 4.
    for (auto it = idOfRow.constEnd(); it != idOfRow.constBegin();) {
        --it;
        if (deleteMessage(it.value())) {
            table->removeRow(it.key());
            anyDeleted = true;
        } else {
            // A failure does not stop the loop; the other messages are still tried, and one
            // warning follows at the end.
            anyFailed = true;
        }
    }
    if (anyFailed)
        warnStoreFailure(tr("Some messages could not be deleted."));
    if (anyDeleted)
        emit countsUpdated();
}

// setupUi connects this slot by its name, so renaming it or the button breaks the link silently.
// It answers the current row, which need not be the selected one; without a current row nothing is
// emitted.
void MessagePanel::on_replyPushButton_clicked()
{
    QTableWidget const *table = ui_->messageTableWidget;
    int const row = table->currentRow();
    QTableWidgetItem const *from = row >= 0 ? table->item(row, FromColumn) : nullptr;
    if (!from)
        return;
    emit replyMessage(prepareReplyMessage(from->data(Qt::UserRole).toString(), QStringLiteral("[MESSAGE]")));
}
