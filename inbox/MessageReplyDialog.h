#pragma once
// A small modal dialog for the text of a message: a prompt, a multi-line box and OK / Cancel.
// Whatever is typed or pasted is reduced at once to upper-case printable ASCII and line breaks;
// Enter accepts the dialog, Shift+Enter starts a new line.
#include <QDialog>

#include <memory>

namespace Ui {
class MessageReplyDialog;
}

class MessageReplyDialog : public QDialog
{
    Q_OBJECT
public:
    explicit MessageReplyDialog(QWidget *parent = nullptr);
    ~MessageReplyDialog() override;

    void setLabel(QString const &text);
    void setTextValue(QString const &text);
    QString textValue() const;

    // Upper-cases each UTF-16 unit (simple mapping) and keeps only line feeds and codes 32 to 126.
    static QString filterText(QString const &text);

private slots:
    void on_textEdit_textChanged();

private:
    std::unique_ptr<Ui::MessageReplyDialog> ui_;
};
