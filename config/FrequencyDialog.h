#pragma once
// The dialog that adds a working frequency: region, mode, frequency in MHz and a description.
// One instance lives with the settings dialog and is reused, so its fields keep the values of
// the last use.
#include "FrequencyList.h"

#include <QDialog>

class FrequencyLineEdit;
class IARURegions;
class Modes;
class QComboBox;
class QLineEdit;

class FrequencyDialog final : public QDialog
{
    Q_OBJECT

public:
    FrequencyDialog(IARURegions *regions, Modes *modes, QWidget *parent = nullptr);

    // The entered item: the frequency in hertz, mode and region by their names, the description
    // without surrounding white space.
    FrequencyList_v3::Item item() const;

private:
    QComboBox *region_combo_box_;
    QComboBox *mode_combo_box_;
    FrequencyLineEdit *frequency_line_edit_;
    QLineEdit *description_line_edit_;
};
