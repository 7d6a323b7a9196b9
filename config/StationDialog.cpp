/*
 * Builds the entry form once in the constructor and turns its fields into a schedule row in
 * station(). The widgets hold the entered values, so station() reads what they show at the moment
 * of the call. Ok and Cancel only end the dialog; neither checks the entries nor adds a row.
 */
#include "StationDialog.h"

#include "Bands.h"
#include "FrequencyLineEdit.h"
#include "qt_helpers.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {
// The same day that StationList gives a time edited in its table, so times from either place
// differ only in their time of day.
QDate const schedule_day{2000, 1, 1};
}

StationDialog::StationDialog(Bands const *bands, QWidget *parent)
    : QDialog{parent}, bands_{bands}, frequency_line_edit_{new FrequencyLineEdit{this}},
      switch_at_time_edit_{new QTimeEdit{this}}, switch_until_time_edit_{new QTimeEdit{this}}, description_line_edit_{
                                                                                                   new QLineEdit{this}}
{
    setWindowTitle(QApplication::applicationName() + QStringLiteral(" - ") + tr("Add Schedule"));
    keepTitleWhole(this);
    frequency_line_edit_->setObjectName(QStringLiteral("frequency_line_edit"));
    switch_at_time_edit_->setObjectName(QStringLiteral("switch_at_time_edit"));
    switch_until_time_edit_->setObjectName(QStringLiteral("switch_until_time_edit"));
    description_line_edit_->setObjectName(QStringLiteral("description_line_edit"));
    for (auto *edit : {switch_at_time_edit_, switch_until_time_edit_}) {
        edit->setTimeSpec(Qt::UTC);
        edit->setDisplayFormat(QStringLiteral("hh:mm"));
    }

    // Created without a parent; addLayout below hands it to the dialog's layout, which then owns
    // it.
    auto *form = new QFormLayout;
    form->addRow(tr("&Frequency (MHz):"), frequency_line_edit_);
    form->addRow(tr("&Switch at (UTC):"), switch_at_time_edit_);
    form->addRow(tr("&Until (UTC):"), switch_until_time_edit_);
    form->addRow(tr("&Description:"), description_line_edit_);

    auto *buttons = new QDialogButtonBox{QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this};
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout{this};
    layout->addLayout(form);
    layout->addWidget(buttons);
}

StationList::Station StationDialog::station() const
{
    // Read once, so that the band and the stored frequency come from the same value. An entry of
    // 14:30 becomes 2000-01-01 14:30 UTC.
    auto const frequency = frequency_line_edit_->frequency();
    return {bands_->find(frequency), frequency, QDateTime{schedule_day, switch_at_time_edit_->time(), Qt::UTC},
            QDateTime{schedule_day, switch_until_time_edit_->time(), Qt::UTC}, description_line_edit_->text()};
}
