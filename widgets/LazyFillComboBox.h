#pragma once
// A combo box that tells its owner when its list is about to open and when it has closed, so
// that a slow list (sound devices) is filled only when it is needed.

#include <QComboBox>

class LazyFillComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit LazyFillComboBox(QWidget *parent = nullptr) : QComboBox{parent} {}

    void showPopup() override;
    void hidePopup() override;

    Q_SIGNAL void about_to_show_popup();
    Q_SIGNAL void popup_hidden();
};
