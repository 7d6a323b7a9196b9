#pragma once
// The compose box: a QTextEdit whose text is always sendable (upper case, only characters the
// codec carries), whose already transmitted prefix is struck out and protected from editing,
// and whose unsent tail stays editable during transmission. The plain text lives in a hidden
// mirror document that owns undo and redo; the visible document only carries formatting.
#include <QColor>
#include <QFont>
#include <QLoggingCategory>
#include <QTextEdit>

#include <memory>
#include <utility>

Q_DECLARE_LOGGING_CATEGORY(transmittextedit_zel)

class PillRenderer;
class QTextBlock;
class QTextDocument;

class TransmitTextEdit : public QTextEdit
{
    Q_OBJECT
public:
    class source_mirror;

    explicit TransmitTextEdit(QWidget *parent = nullptr);
    ~TransmitTextEdit() override;

    // The mirror text: upper case and normalised.
    QString toPlainText() const;
    // Replaces the whole text; nothing counts as sent afterwards.
    void setPlainText(QString const &text);
    void clear();
    // Replaces everything after the sent prefix, as one undo step.
    void replaceUnsentText(QString const &text, bool keepCursor);
    void replacePlainText(QString const &text, bool keepCursor);

    void setCharsSent(int n);
    int charsSent() const { return charsSent_; }
    QString sentText() const { return sentText_; }
    bool isTextDirty() const { return textDirty_; }
    void setTextDirty(bool dirty) { textDirty_ = dirty; }

    void highlight();
    void setFont(QFont const &font);
    void setFont(QFont const &font, QColor const &textColour, QColor const &background);
    QFont const &composeFont() const { return font_; }

    void undo();
    void redo();

    void setProtected(bool on) { protected_ = on; }
    void beginInternalDocumentMutation();
    void endInternalDocumentMutation();
    bool isInternalDocumentMutationActive() const;

    bool cursorShouldBeProtected(QTextCursor const &cursor) const;
    // (end - selection start, end - selection end), end being the document's end position.
    std::pair<int, int> relativeTextCursorPosition(QTextCursor const &cursor) const;

    void on_selectionChanged();
    void on_textContentsChanged(int position, int charsRemoved, int charsAdded);

    PillRenderer *pillRenderer() const { return pillRenderer_; }

    // Text normalisation applied to everything that enters the editor.
    static QString normalizeText(QString const &text);

    // Whether inserting the text at the cursor (over its selection) keeps the message within the
    // length that can be sent; if not, says why (textRefused). An insertion that does not make the
    // text longer is always admitted.
    bool admitsInsertion(QTextCursor const &at, QString const &inserted);

signals:
    // A key, paste or drop was refused: it would make the message longer than can be sent.
    void textRefused(QString const &reason);

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dropEvent(QDropEvent *e) override;
    void insertFromMimeData(QMimeData const *source) override; // paste and drop
    void inputMethodEvent(QInputMethodEvent *e) override;

private:
    friend class source_mirror;
    void replaceVisiblePlainText(QString const &text, bool keepCursor);
    void highlightBase();
    void highlightCharsSent();
    void finishEdit(QString const &norm, int changedFrom = 0);
    bool dropLandsInSentText(QPointF const &viewportPos) const;
    void paintTooLong(QPaintEvent *e);

    QString lastNormalized_;
    int charsSent_ = 0;
    QString sentText_;
    bool protected_ = false;
    bool textDirty_ = false;
    QFont font_;
    QColor textColour_;
    QColor background_;
    PillRenderer *pillRenderer_ = nullptr;
    bool highlighting_ = false;
    std::unique_ptr<source_mirror> mirror_;
};

// The end of what the compose box formats in its document (font, sent marking, pills): the whole
// text or, of a text longer than can be sent (a draft restored as it was saved), the part that can
// be sent, so that no edit costs more than a message's worth of formatting. What lies past it is
// painted as too long.
int composeFormattedEnd(QTextDocument const *document);

// Functions for the main window's text views.
void setTextEditFont(QTextEdit *edit, QFont font);
void setTextEditStyle(QTextEdit *edit, QColor const &textColour, QColor const &background, QFont const &font);
void highlightBlock(QTextBlock block, QFont const &font, QColor const &textColour, QColor const &background);
