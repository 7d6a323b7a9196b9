/*
 * Builds a form whose combo boxes show models handed in by the caller, and turns what was entered
 * into a list item on request. The constructor wires everything once; after that the widgets
 * themselves hold the state, and item() reads it afresh at each call. Adding the item to a list is
 * left to the caller.
 */
#include "FrequencyDialog.h"

#include "FrequencyLineEdit.h"
#include "IARURegions.h"
#include "Modes.h"
#include "qt_helpers.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

FrequencyDialog::FrequencyDialog(IARURegions *regions, Modes *modes, QWidget *parent)
    : QDialog{parent}, region_combo_box_{new QComboBox{this}}, mode_combo_box_{new QComboBox{this}},
      frequency_line_edit_{new FrequencyLineEdit{this}}, description_line_edit_{new QLineEdit{this}}
{
    setWindowTitle(QApplication::applicationName() + QStringLiteral(" - ") + tr("Add Frequency"));
    keepTitleWhole(this);
    region_combo_box_->setObjectName(QStringLiteral("region_combo_box"));
    mode_combo_box_->setObjectName(QStringLiteral("mode_combo_box"));
    frequency_line_edit_->setObjectName(QStringLiteral("frequency_line_edit"));
    description_line_edit_->setObjectName(QStringLiteral("description_line_edit"));
    // setModel does not take ownership, so both models stay with the caller.
    region_combo_box_->setModel(regions);
    mode_combo_box_->setModel(modes);

    auto *form = new QFormLayout;
    form->addRow(tr("IARU &Region:"), region_combo_box_);
    form->addRow(tr("&Mode:"), mode_combo_box_);
    form->addRow(tr("&Frequency (MHz):"), frequency_line_edit_);
    form->addRow(tr("&Description:"), description_line_edit_);

    auto *buttons = new QDialogButtonBox{QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this};
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout{this};
    layout->addLayout(form);
    layout->addWidget(buttons);
}

FrequencyList_v3::Item FrequencyDialog::item() const
{
    // Mode and region are looked up from the text shown, not the row number, so row order does not
    // matter, but the text must be a name that value() knows.
    return {frequency_line_edit_->frequency(), Modes::value(mode_combo_box_->currentText()),
            IARURegions::value(region_combo_box_->currentText()), description_line_edit_->text().trimmed()};
}
