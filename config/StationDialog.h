#pragma once
// The dialog that adds a band-hopping schedule row: frequency in MHz, the UTC times of day to
// switch at and until, and a description. The band follows from the frequency. One instance
// lives with the settings dialog and is reused, so its fields keep the values of the last use.
#include "StationList.h"

#include <QDialog>

class Bands;
class FrequencyLineEdit;
class QLineEdit;
class QTimeEdit;

class StationDialog final : public QDialog
{
    Q_OBJECT

public:
    StationDialog(Bands const *bands, QWidget *parent = nullptr);

    // The entered row: the band of the frequency (empty outside every band), the frequency in
    // hertz, both times on 2000-01-01 UTC and the description as typed.
    StationList::Station station() const;

private:
    Bands const *bands_;
    FrequencyLineEdit *frequency_line_edit_;
    QTimeEdit *switch_at_time_edit_;
    QTimeEdit *switch_until_time_edit_;
    QLineEdit *description_line_edit_;
};
