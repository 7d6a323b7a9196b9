#include "LazyFillComboBox.h"

void LazyFillComboBox::showPopup()
{
    Q_EMIT about_to_show_popup();
    QComboBox::showPopup();
}

void LazyFillComboBox::hidePopup()
{
    QComboBox::hidePopup();
    Q_EMIT popup_hidden();
}
