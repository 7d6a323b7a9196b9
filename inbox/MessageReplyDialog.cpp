// The message reply dialog and its character filter.
#include "MessageReplyDialog.h"

#include "EventFilter.h"
#include "ui_MessageReplyDialog.h"

#include <QKeyEvent>
#include <QTextCursor>

#include <algorithm>

MessageReplyDialog::MessageReplyDialog(QWidget *parent) : QDialog(parent), ui_(new Ui::MessageReplyDialog)
{
    ui_->setupUi(this);
    // Enter never reaches the text box, so accepting leaves no line break at the end of the text.
    ui_->textEdit->installEventFilter(new EventFilter::EnterKeyPress(this, [this](QKeyEvent *event) {
        if (event->modifiers() & Qt::ShiftModifier)
            return false; // the box inserts a line break
        accept();
        return true;
    }));
}

MessageReplyDialog::~MessageReplyDialog() = default;

void MessageReplyDialog::setLabel(QString const &text) { ui_->label->setText(text); }

void MessageReplyDialog::setTextValue(QString const &text) { ui_->textEdit->setPlainText(text); }

QString MessageReplyDialog::textValue() const { return ui_->textEdit->toPlainText(); }

QString MessageReplyDialog::filterText(QString const &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // The test follows the upper-casing, so a letter counts by its capital. "Hé\tllo" gives
        // "HLLO": the capital of é is 201, above 126, and the tab is 9.
        const QChar u = c.toUpper();
        if (u == QLatin1Char('\n') || (u.unicode() >= 32 && u.unicode() <= 126))
            out.append(u);
    }
    return out;
}

void MessageReplyDialog::on_textEdit_textChanged()
{
    const QString content = ui_->textEdit->toPlainText();
    const QString filtered = filterText(content);
    // Setting the text below raises textChanged again; that second pass finds nothing left to
    // filter and ends here.
    if (filtered == content)
        return;
    const int position = ui_->textEdit->textCursor().position();
    ui_->textEdit->setPlainText(filtered);
    QTextCursor c = ui_->textEdit->textCursor();
    // setPlainText puts the cursor at the start. The old position is limited to the new length: 4
    // in "ab\tc" becomes 3 in "ABC".
    c.setPosition(std::min(position, int(filtered.size())));
    ui_->textEdit->setTextCursor(c);
}
