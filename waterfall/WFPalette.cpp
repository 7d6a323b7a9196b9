/*
 * Reads palette text into colour lists, stretches a list to 256 entries for the plotter and runs
 * the dialog that edits one. load_palette serves both the Palette constructor and the dialog's
 * import, and reports bad input by throwing. Designer keeps its own colour list in step with the
 * table, row for row, and Palette::design takes that list over only when the dialog is accepted.
 */
#include "WFPalette.h"

#include "WFPaletteDesigner.h"
#include "qt_helpers.h"
#include "ui_wf_palette_design_dialog.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextStream>

#include <algorithm>
#include <stdexcept>

// Stays outside namespace WF, because Q_INIT_RESOURCE cannot be used inside a namespace.
static void initPaletteResources() { Q_INIT_RESOURCE(palettes); }

namespace WF {

namespace {
constexpr int kMaxFileColours = 255;
constexpr int kMaxColours = 256;

QString tr(char const *text) { return QCoreApplication::translate("WF::Palette", text); }

// The text is stored in the local 8-bit encoding, which the import handler undoes with
// fromLocal8Bit; the two must match.
[[noreturn]] void fail(QString const &message) { throw std::runtime_error(message.toLocal8Bit().toStdString()); }
} // namespace

QString builtInPaletteFolder()
{
    static bool const loaded = [] {
        initPaletteResources();
        return true;
    }();
    (void)loaded;
    return QStringLiteral(":/Palettes");
}

Palette::Colours load_palette(QString const &file_path)
{
    // A resource path can be opened only after the resources are registered, so this comes first.
    builtInPaletteFolder();
    Palette::Colours colours;
    QFile file{file_path};
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        fail(tr("Error opening waterfall palette file \"%1\": %2.").arg(file_path, file.errorString()));
    QTextStream in{&file};
    int line_number = 0;
    while (!in.atEnd()) {
        QString const line = in.readLine();
        ++line_number;
        // Tested before the line is parsed, so a 256th line is refused whatever it holds, and 256
        // is the line number reported.
        if (colours.size() >= kMaxFileColours)
            fail(tr("Error reading waterfall palette file \"%1:%2\" too many colors.")
                     .arg(file_path)
                     .arg(kMaxFileColours + 1));
        // Empty parts are kept so that "1;;3" still has three fields and fails as an invalid
        // colour, while a blank line has one field and fails as an invalid triplet.
        auto const fields = line.split(QLatin1Char(';'), Qt::KeepEmptyParts);
        if (fields.size() != 3)
            fail(tr("Error reading waterfall palette file \"%1:%2\" invalid triplet.").arg(file_path).arg(line_number));
        int rgb[3];
        for (int i = 0; i < 3; ++i) {
            bool ok = false;
            rgb[i] = fields[i].toInt(&ok, 10);
            if (!ok || rgb[i] < 0 || rgb[i] > 255)
                fail(tr("Error reading waterfall palette file \"%1:%2\" invalid color.")
                         .arg(file_path)
                         .arg(line_number));
        }
        colours.append(QColor{rgb[0], rgb[1], rgb[2]});
    }
    return colours;
}

Palette::Palette(QString const &file_path) : colours_{load_palette(file_path)} {}

Palette::Palette(QList<QColor> const &colours) : colours_{colours} {}

Palette::Colours Palette::interpolate() const
{
    Colours c = colours_;
    // An empty list becomes black to white, and a single colour becomes black to that colour, so
    // at least two points exist below.
    if (c.size() < 2) {
        c.prepend(QColor{Qt::black});
        if (c.size() < 2)
            c.append(QColor{Qt::white});
    }
    if (c.size() > kMaxColours)
        fail(tr("Too many colours in palette."));
    int const n = int(c.size());
    // Three colours give a step of 128: entry 192 has k = 1 and t = 0.5, halfway between the last
    // two. Entry 255 has t = 127/128, so the last colour is approached but not quite reached.
    double const step = 256.0 / (n - 1);
    Colours result;
    result.reserve(256);
    for (int i = 0; i < 256; ++i) {
        int k = int(i / step);
        // Keeps c[k + 1] inside the list.
        k = std::min(k, n - 2);
        double const t = (i - k * step) / step;
        QColor const &a = c[k];
        QColor const &b = c[k + 1];
        result.append(QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                                       float(a.greenF() + (b.greenF() - a.greenF()) * t),
                                       float(a.blueF() + (b.blueF() - a.blueF()) * t), 1.0f));
    }
    return result;
}

bool Palette::design()
{
    Designer dialog{colours_};
    if (dialog.exec() == QDialog::Accepted) {
        colours_ = dialog.colours();
        return true;
    }
    return false;
}

// ---- designer ------------------------------------------------------------------------------

Designer::Designer(Palette::Colours const &colours, QWidget *parent)
    : QDialog{parent}, ui_{new Ui_wf_palette_design_dialog}, colours_{colours}, context_menu_{new QMenu{this}}
{
    // setupUi also connects on_colour_table_widget_itemDoubleClicked by its name, so renaming that
    // slot or the table breaks the link.
    ui_->setupUi(this);
    keepTitleWhole(this);
    auto *import_button = ui_->button_box->addButton(tr("&Import..."), QDialogButtonBox::ActionRole);
    connect(import_button, &QPushButton::clicked, this, &Designer::import_palette);
    auto *export_button = ui_->button_box->addButton(tr("&Export..."), QDialogButtonBox::ActionRole);
    connect(export_button, &QPushButton::clicked, this, &Designer::export_palette);
    connect(ui_->colour_table_widget, &QWidget::customContextMenuRequested, this, &Designer::context_menu);
    fill_table();
}

// Defined here because the unique_ptr needs the complete Ui class to delete it, and the header
// only declares that class.
Designer::~Designer() = default;

void Designer::fill_table()
{
    auto *table = ui_->colour_table_widget;
    // clear drops the items but keeps the row count, which is therefore set separately.
    table->clear();
    table->setRowCount(int(colours_.size()));
    for (int row = 0; row < colours_.size(); ++row)
        insert_item(row);
}

void Designer::insert_item(int row)
{
    auto *item = new QTableWidgetItem{QString{}};
    item->setBackground(QBrush{colours_[row]});
    // Enabled but neither selectable nor editable in place; the cell has no text and its
    // background carries the colour. The table takes ownership of the item.
    item->setFlags(Qt::ItemIsEnabled);
    ui_->colour_table_widget->setItem(row, 0, item);
}

void Designer::on_colour_table_widget_itemDoubleClicked(QTableWidgetItem *item)
{
    if (!item)
        return;
    QColor const colour = QColorDialog::getColor(item->background().color(), this);
    // A cancelled colour dialog returns an invalid colour, and then both the cell and the list
    // stay as they were.
    if (colour.isValid()) {
        item->setBackground(QBrush{colour});
        colours_[item->row()] = colour;
    }
}

void Designer::context_menu(QPoint const &pos)
{
    // The menu is reused, and clearing it deletes the actions of the previous opening along with
    // their connections.
    context_menu_->clear();
    auto *table = ui_->colour_table_widget;
    if (table->itemAt(pos)) {
        auto *del = context_menu_->addAction(tr("&Delete"));
        connect(del, &QAction::triggered, this, &Designer::delete_current_row);
    }
    auto *insert = context_menu_->addAction(tr("&Insert ..."));
    connect(insert, &QAction::triggered, this, [this] {
        // The position is looked up when the action fires, not when the menu is built. With no
        // item there, the new colour goes to the end.
        auto *item = ui_->colour_table_widget->itemAt(context_menu_position_);
        insert_new_item(item ? item->row() : int(colours_.size()), QColor{Qt::black});
    });
    auto *insert_after = context_menu_->addAction(tr("Insert &after ..."));
    connect(insert_after, &QAction::triggered, this, [this] {
        auto *item = ui_->colour_table_widget->itemAt(context_menu_position_);
        insert_new_item(item ? item->row() + 1 : int(colours_.size()), QColor{Qt::white});
    });
    // popup returns at once, so the position must be kept for the insert actions. It is in
    // viewport coordinates, as itemAt expects.
    context_menu_position_ = pos;
    context_menu_->popup(table->viewport()->mapToGlobal(pos));
}

void Designer::delete_current_row()
{
    auto *table = ui_->colour_table_widget;
    int const row = table->currentRow();
    if (row < 0 || row >= colours_.size())
        return;
    // Row and list entry go together, since other methods use the row number as the list index.
    table->removeRow(row);
    colours_.removeAt(row);
}

void Designer::insert_new_item(int row, QColor const &fallback)
{
    // The limit equals the largest list interpolate accepts, and it is checked before the user is
    // asked for a colour.
    if (colours_.size() >= kMaxColours) {
        QMessageBox::warning(this, tr("Palette Full"), tr("A palette cannot exceed %1 colours.").arg(kMaxColours));
        return;
    }
    row = std::clamp(row, 0, int(colours_.size()));
    // The dialog starts from the colour above the new row; the fallback serves only row 0.
    QColor const start = row > 0 ? colours_[row - 1] : fallback;
    QColor const colour = QColorDialog::getColor(start, this);
    if (!colour.isValid())
        return;
    ui_->colour_table_widget->insertRow(row);
    // Must precede insert_item, which reads the colour from the list at this row.
    colours_.insert(row, colour);
    insert_item(row);
}

void Designer::replaceColours(Palette::Colours const &colours)
{
    colours_ = colours;
    fill_table();
}

void Designer::import_palette()
{
    QString const file_name = QFileDialog::getOpenFileName(
        this, tr("Import Palette"), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
        tr("Palettes (*.pal)"));
    if (!file_name.isEmpty())
        import_from(file_name);
}

void Designer::import_from(QString const &file_name)
{
    try {
        // load_palette throws before replaceColours is entered, so a failed import leaves the
        // colours and the table unchanged.
        replaceColours(load_palette(file_name));
    } catch (std::exception const &e) {
        QMessageBox::critical(this, tr("Import Failed"), QString::fromLocal8Bit(e.what()));
    }
}

void Designer::export_palette()
{
    QString const file_name = QFileDialog::getSaveFileName(
        this, tr("Export Palette"), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
        tr("Palettes (*.pal)"));
    if (!file_name.isEmpty())
        export_to(file_name);
}

QString Designer::exportFileName(QString const &chosen)
{
    // "mine" becomes "mine.pal", while "mine.txt" or the name of an existing file is kept as
    // chosen.
    if (!QFile::exists(chosen) && !chosen.contains(QLatin1Char('.')))
        return chosen + QStringLiteral(".pal");
    return chosen;
}

QString Designer::writePaletteFile(QString const &file_name, Palette::Colours const &colours)
{
    QByteArray text;
    {
        // The inner scope ends the stream's life, which flushes its buffer into text before the
        // file is written.
        QTextStream out{&text};
        for (auto const &colour : colours)
            out << colour.red() << ';' << colour.green() << ';' << colour.blue() << '\n';
    }
    // written whole or not at all: a failed export keeps the file that was there
    if (QString error; !writeFileWhole(file_name, text, &error))
        return tr("Error writing waterfall palette file \"%1\": %2.").arg(file_name, error);
    return {};
}

void Designer::export_to(QString const &chosen)
{
    QString const error = writePaletteFile(exportFileName(chosen), colours_);
    if (!error.isEmpty())
        QMessageBox::critical(this, tr("Export Failed"), error);
}

} // namespace WF
