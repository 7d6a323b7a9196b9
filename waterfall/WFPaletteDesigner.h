#pragma once
// The palette designer dialog; used by WF::Palette::design.
#include "WFPalette.h"

#include <QDialog>
#include <QPoint>

#include <memory>

class QMenu;
class QTableWidgetItem;
class Ui_wf_palette_design_dialog;

namespace WF {

class Designer : public QDialog
{
    Q_OBJECT
public:
    explicit Designer(Palette::Colours const &colours, QWidget *parent = nullptr);
    ~Designer() override;

    Palette::Colours const &colours() const { return colours_; }

    // What an export writes to for a chosen name: ".pal" is appended to a new file name whose
    // path holds no dot.
    static QString exportFileName(QString const &chosen);
    // Writes the colours as "r;g;b" lines; returns an empty string or the error text.
    static QString writePaletteFile(QString const &file_name, Palette::Colours const &colours);

    void insert_new_item(int row, QColor const &fallback);
    void delete_current_row();
    void replaceColours(Palette::Colours const &colours);
    void import_from(QString const &file_name);
    void export_to(QString const &chosen);

public slots:
    void import_palette();
    void export_palette();
    void context_menu(QPoint const &pos);
    void on_colour_table_widget_itemDoubleClicked(QTableWidgetItem *item);

private:
    void insert_item(int row);
    void fill_table();

    std::unique_ptr<Ui_wf_palette_design_dialog> ui_;
    Palette::Colours colours_;
    QMenu *context_menu_;
    QPoint context_menu_position_;
};

} // namespace WF
