#pragma once
// The word checker of the compose editor: marks the words that LEXPAK cannot send as whole
// dictionary words and proposes dictionary words close to a marked word. GUI thread only.
#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <QStringList>

class QTextEdit;

// The checker's logging category "lexpak_checker.zel" (warnings on by default).
Q_DECLARE_LOGGING_CATEGORY(lexpak_checker_zel)

class LEXPAKChecker : public QObject
{
    Q_OBJECT
public:
    explicit LEXPAKChecker(QObject *parent = nullptr);

    // Examines the words from start to end (-1: the end of the document), underlining with a
    // red wave those that are misspelled and clearing the underline of the others. The
    // document's signals are blocked meanwhile and all changes form one undo step; the editor's
    // own cursor and selection do not move.
    static void checkRange(QTextEdit *edit, int start, int end);

    // Dictionary words close to word (upper-cased and trimmed by the caller), at most n of them,
    // lowest dictionary index first. found tells whether a dictionary word begins word.
    static QStringList suggestions(QString word, int n, bool *found);
};
