// The character filter of outgoing text, derived from the LEXPAK dictionary.
#include "LEXPAK.h"
#include "Varicode.h"

// The characters that are dictionary words of their own and begin no longer word, in the order
// of LEXPAK's first-character table. The compose editor keeps a character beyond printable ASCII
// only when its upper-case form is in this text.
QString Varicode::extendedChars()
{
    static QString const chars = [] {
        QString s;
        for (LEXPAK::Entry const &e : LEXPAK::prefix)
            if (e.length == 1)
                s.append(QChar(static_cast<unsigned char>(e.text[0])));
        return s;
    }();
    return chars;
}
