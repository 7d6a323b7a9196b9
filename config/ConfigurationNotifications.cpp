// The notification table of the settings dialog: one row per event with its switch, its sound
// file and buttons to choose, try and clear the file.
#include "ConfigurationImpl.h"
#include "ZELMessageBox.h"
#include "ui_Configuration.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>

namespace {
// Fills a table with one row for each entry of events and finds the sound path the form shows for
// a key. A row keeps its key under Qt::UserRole in column 0 and its path as the text of the label
// in column 2, so edits live in the widgets until something reads them. test_notification_path
// depends on that layout, so a change of columns must be made in both methods.
struct Event
{
    char const *key;
    char const *label;
};
// clang-format off
constexpr Event events[] = {
    {"cq", "CQ Message Received"},
    {"hb", "HB Message Received"},
    {"ack", "ACK Message Received"},
    {"directed", "Directed Message Received"},
    {"inbox", "Inbox Message Received"},
    {"call_new", "New Callsign Heard"},
    {"call_old", "Worked Callsign Heard"},
};
// clang-format on
} // namespace

void Configuration::impl::build_notifications_table()
{
    auto *table = ui_->notifications_table_widget;
    ui_->notifications_check_box->setChecked(notifications_enabled_);
    table->setEnabled(notifications_enabled_);
    // Old rows are removed first, so building the table again does not double them; going from the
    // bottom keeps the remaining row numbers valid.
    for (int row = table->rowCount() - 1; row >= 0; --row)
        table->removeRow(row);

    auto *header = table->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    header->setSectionResizeMode(3, QHeaderView::ResizeToContents);

    int row = 0;
    for (auto const &event : events) {
        auto const key = QString::fromLatin1(event.key);
        auto *item = new QTableWidgetItem{QString::fromLatin1(event.label)};
        item->setData(Qt::UserRole, key);

        QCheckBox *enabled{nullptr};
        auto *enabled_cell = centeredCheckBox(nullptr, &enabled);
        enabled->setObjectName(QStringLiteral("enabledCheckbox"));
        // A key missing from the map leaves its switch off.
        enabled->setChecked(notifications_enabled_map_.value(key, false));
        enabled_cell->setMinimumWidth(100);

        auto *path = new QLabel{notification_paths_.value(key)};
        QSizePolicy path_policy{QSizePolicy::Expanding, QSizePolicy::Preferred};
        path_policy.setHorizontalStretch(1);
        path->setSizePolicy(path_policy);

        auto *buttons = new QWidget;
        buttons->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
        auto *layout = new QHBoxLayout{buttons};
        layout->setSpacing(3);
        layout->setContentsMargins(3, 1, 3, 1);
        // Makes a button, adds it to this row's layout and returns it for connecting. The layout
        // belongs to the buttons widget, which thereby becomes the parent that deletes the button.
        auto button = [layout](char const *text) {
            auto *b = new QPushButton{QString::fromLatin1(text)};
            b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
            layout->addWidget(b);
            return b;
        };
        auto *select = button("Select");
        auto *test = button("Test");
        auto *clear = button("Clear");
        // With path as the context object, the connection ends when a rebuild destroys the label.
        // A cancelled file dialog returns an empty name, and the old path stays.
        connect(select, &QPushButton::pressed, path, [this, path] {
            auto const music = QStandardPaths::standardLocations(QStandardPaths::MusicLocation);
            auto const file = QFileDialog::getOpenFileName(this, QStringLiteral("Audio Notification"),
                                                           music.isEmpty() ? QString{} : music.first(),
                                                           QStringLiteral("Wave Files (*.wav);;All files (*.*)"));
            if (!file.isEmpty())
                path->setText(file);
        });
        connect(test, &QPushButton::pressed, this, [this, key] { Q_EMIT self_->test_notify(key); });
        connect(clear, &QPushButton::pressed, path, [path, enabled] {
            path->clear();
            enabled->setChecked(false);
        });

        // The row must exist before its cells are set. The table then owns the item and the cell
        // widgets and deletes them with the row.
        table->insertRow(row);
        table->setItem(row, 0, item);
        table->setCellWidget(row, 1, enabled_cell);
        table->setCellWidget(row, 2, path);
        table->setCellWidget(row, 3, buttons);
        ++row;
    }
    table->resizeRowsToContents();
    table->resizeColumnsToContents();
}

QString Configuration::impl::test_notification_path(QString const &key) const
{
    // With the main switch off on the form, the result is empty whatever the key; an unknown key
    // also gives an empty path.
    if (!ui_->notifications_check_box->isChecked())
        return {};
    auto const *table = ui_->notifications_table_widget;
    for (int row = 0; row < table->rowCount(); ++row) {
        auto const *item = table->item(row, 0);
        if (item && item->data(Qt::UserRole).toString() == key) {
            auto const *label = qobject_cast<QLabel const *>(table->cellWidget(row, 2));
            return label ? label->text() : QString{};
        }
    }
    return {};
}
