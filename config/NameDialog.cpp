/*
 * Builds two Ok/Cancel dialogs, one for typing a configuration name and one for picking from a
 * list. The first rechecks its text at every change to decide whether Ok is enabled, so new_name()
 * holds a checked name only once the dialog was accepted. Neither touches the settings: names come
 * in through the constructors, and the caller acts on the result.
 */
#include "NameDialog.h"

#include "qt_helpers.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

NameDialog::NameDialog(QString const &current_name, QStringList const &names_in_use, QWidget *parent)
    : QDialog{parent}, names_in_use_{names_in_use}, name_line_edit_{new QLineEdit{this}},
      button_box_{new QDialogButtonBox{QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this}}
{
    setWindowTitle(tr("New Configuration Name"));
    keepTitleWhole(this);
    name_line_edit_->setObjectName(QStringLiteral("name_line_edit"));
    // The pattern must match the whole text, so pasting "a/b" is refused too.
    name_line_edit_->setValidator(
        new QRegularExpressionValidator{QRegularExpression{QStringLiteral("[^/\\\\]+")}, name_line_edit_});

    // Has no parent until addLayout() below hands it to the dialog's layout.
    auto *form = new QFormLayout;
    form->addRow(tr("Old name:"), new QLabel{current_name, this});
    form->addRow(tr("&New name:"), name_line_edit_);

    auto *layout = new QVBoxLayout{this};
    layout->addLayout(form);
    layout->addWidget(button_box_);

    // The field starts empty and textChanged comes only with a change, so Ok must be disabled here
    // first.
    button_box_->button(QDialogButtonBox::Ok)->setEnabled(false);
    connect(name_line_edit_, &QLineEdit::textChanged, this, [this](QString const &text) {
        auto const name = text.trimmed();
        // Case counts: with "Home" in use, " Home " is refused once trimmed, while "home" passes.
        button_box_->button(QDialogButtonBox::Ok)->setEnabled(!name.isEmpty() && !names_in_use_.contains(name));
    });
    connect(button_box_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(button_box_, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString NameDialog::new_name() const { return name_line_edit_->text().trimmed(); }

ExistingNameDialog::ExistingNameDialog(QStringList const &names, QWidget *parent)
    : QDialog{parent}, name_combo_box_{new QComboBox{this}}
{
    setWindowTitle(tr("Configuration to Clone From"));
    keepTitleWhole(this);
    name_combo_box_->setObjectName(QStringLiteral("name_combo_box"));
    name_combo_box_->addItems(names);
    // With no names nothing is selected, and name() returns an empty string.
    name_combo_box_->setCurrentIndex(names.isEmpty() ? -1 : 0);

    auto *form = new QFormLayout;
    form->addRow(tr("&Source Configuration Name:"), name_combo_box_);

    auto *buttons = new QDialogButtonBox{QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this};
    auto *layout = new QVBoxLayout{this};
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString ExistingNameDialog::name() const { return name_combo_box_->currentText(); }
