#pragma once
// The two small dialogs of the configuration menu.

#include <QDialog>
#include <QStringList>

class QComboBox;
class QDialogButtonBox;
class QLineEdit;

// Asks for a new configuration name: Ok is enabled only for a name that, trimmed, is not empty
// and not already in use; "/" and "\" cannot be typed.
class NameDialog final : public QDialog
{
    Q_OBJECT

public:
    NameDialog(QString const &current_name, QStringList const &names_in_use, QWidget *parent = nullptr);

    // The typed name without white space at either end.
    QString new_name() const;

private:
    QStringList names_in_use_;
    QLineEdit *name_line_edit_;
    QDialogButtonBox *button_box_;
};

// Asks which configuration to clone from.
class ExistingNameDialog final : public QDialog
{
    Q_OBJECT

public:
    explicit ExistingNameDialog(QStringList const &names, QWidget *parent = nullptr);

    QString name() const;

private:
    QComboBox *name_combo_box_;
};
