// Prints the cost of one keystroke in the compose box (edit handling, full reformatting with
// pills and letter spacing, and repainting), for 500 characters in five lines and for 2,000
// characters, and of parsing one 80-character line into directed-message tokens; and, for a draft
// of 500, 8,000 and 65,536 characters as the activity state brings it back at start, the cost of
// putting it into the box, of its first layout and paint, of the word check and of a keystroke
// with the word check that follows it.
#include "DirectedMessageParser.h"
#include "LEXPAK_checker.h"
#include "TransmitTextEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTextCursor>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Lines of directed traffic with sender, target and command pills, cut or padded to a width.
QString trafficText(int lines, int width)
{
    const QStringList heads = {"K1ABC: K2XYZ SNR? ", "K2XYZ>K3DEF>W1AW MSG ", "@ALLCALL CQ CQ CQ FN42 ",
                               "W1AW QUERY MSG 42 ", "VE3XYZ: @HB HEARTBEAT FN42 "};
    QStringList out;
    for (int i = 0; i < lines; ++i) {
        QString line = heads[i % heads.size()];
        while (line.size() < width)
            line += QStringLiteral("HELLO THERE AND THANKS FOR THE REPORT ");
        out << line.left(width);
    }
    return out.join(QLatin1Char('\n'));
}

void keystroke(TransmitTextEdit &edit, Qt::Key key, QString const &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&edit, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(&edit, &release);
}

void measureKeystrokes(const char *label, int lines, int width, double targetMs)
{
    TransmitTextEdit edit;
    edit.resize(900, 500);
    edit.setFont(QFont(QStringLiteral("DejaVu Sans"), 11), QColor(Qt::black), QColor(Qt::white));
    edit.show();
    QApplication::processEvents();
    edit.setPlainText(trafficText(lines, width));
    edit.setCharsSent(20);
    // Type in the middle of the third line, so that a pill line is re-parsed each time.
    QTextCursor c = edit.textCursor();
    c.setPosition(std::min<int>(edit.toPlainText().size(), width * 2 + 30));
    edit.setTextCursor(c);
    QApplication::processEvents();

    std::vector<double> ms;
    const int rounds = 200;
    for (int i = 0; i < rounds; ++i) {
        const bool type = i % 2 == 0;
        const auto start = Clock::now();
        if (type)
            keystroke(edit, Qt::Key_X, QStringLiteral("x"));
        else
            keystroke(edit, Qt::Key_Backspace, QString());
        edit.viewport()->repaint();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double v : ms)
        sum += v;
    std::printf("%-44s %5lld chars  mean %6.2f ms  median %6.2f ms  p95 %6.2f ms  max %6.2f ms  (target %.0f ms)\n",
                label, static_cast<long long>(edit.toPlainText().size()), sum / ms.size(), ms[ms.size() / 2],
                ms[ms.size() * 95 / 100], ms.back(), targetMs);
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A draft as typed: words, some not in the dictionary, a callsign and a group, in lines of about
// 70 characters or, with no line breaks, in one paragraph.
QString draftText(qsizetype length, bool lines)
{
    const QString words = QStringLiteral("K2XYZ HELLO THERE QRZOOBLAX AND THANKS FOR THE REPORT @ALLCALL 73 ");
    QString out;
    qsizetype lineStart = 0;
    while (out.size() < length) {
        out += words;
        if (lines && out.size() - lineStart >= 70) {
            out.back() = QLatin1Char('\n');
            lineStart = out.size();
        }
    }
    out.truncate(length);
    return out;
}

// The word check as the main window runs it once the frame preview is built.
void checkWords(TransmitTextEdit &edit) { LEXPAKChecker::checkRange(&edit, 0, composeFormattedEnd(edit.document())); }

// The start with a restored draft, as the main window does it: the text goes into the box, the
// window shows it, and the word check runs once the frame preview is built; then keystrokes,
// each followed by the word check.
void measureDraft(qsizetype length, bool lines)
{
    TransmitTextEdit edit;
    edit.resize(900, 300);
    edit.setFont(QFont(QStringLiteral("DejaVu Sans"), 11), QColor(Qt::black), QColor(Qt::white));
    edit.show();
    QApplication::processEvents();

    const QString text = draftText(length, lines);
    auto start = Clock::now();
    edit.setPlainText(text);
    const double restoreMs = msSince(start);
    start = Clock::now();
    QApplication::processEvents();
    edit.viewport()->repaint();
    const double paintMs = msSince(start);
    start = Clock::now();
    checkWords(edit);
    const double checkMs = msSince(start);

    // Backspace near the start, in the middle and at the end: a draft over the limit takes no new
    // characters.
    std::vector<double> ms;
    const int rounds = length > 10000 ? 9 : 30;
    for (int i = 0; i < rounds; ++i) {
        const int size = int(edit.toPlainText().size());
        QTextCursor c = edit.textCursor();
        c.setPosition(i % 3 == 0 ? std::min(size, 100) : i % 3 == 1 ? size / 2 : size);
        edit.setTextCursor(c);
        start = Clock::now();
        keystroke(edit, Qt::Key_Backspace, QString());
        checkWords(edit);
        edit.viewport()->repaint();
        ms.push_back(msSince(start));
    }
    std::sort(ms.begin(), ms.end());
    std::printf("draft %6lld chars %-13s  into the box %9.1f ms  layout and paint %9.1f ms  word check %9.1f ms  "
                "keystroke median %9.1f ms  max %9.1f ms\n",
                static_cast<long long>(length), lines ? "in lines" : "one paragraph", restoreMs, paintMs, checkMs,
                ms[ms.size() / 2], ms.back());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    measureKeystrokes("keystroke, 5 lines of 100", 5, 100, 5);
    measureKeystrokes("keystroke, 20 lines of 100", 20, 100, 16);

    const QString line =
        QStringLiteral("K1ABC: K2XYZ>K3DEF>W1AW QUERY MSG 42 HELLO THERE AND THANKS FOR THE REPORT 73");
    const QString padded = (line + QStringLiteral(" ABCDEFGHIJKLMNOPQRSTUVWXYZ")).left(80);
    long tokens = 0;
    for (int i = 0; i < 1000; ++i) // warm up, builds the expressions and the sorted table
        tokens += DirectedMessageParser::parseTokensForLine(padded, QStringLiteral("K9ZZZ")).size();
    const int calls = 100000;
    const auto start = Clock::now();
    for (int i = 0; i < calls; ++i)
        tokens += DirectedMessageParser::parseTokensForLine(padded, QStringLiteral("K9ZZZ")).size();
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / calls;
    std::printf("%-44s %5lld chars  %6.2f us/line  (target 20 us; %ld tokens)\n", "parseTokensForLine",
                static_cast<long long>(padded.size()), us, tokens);

    for (const bool lines : {true, false})
        for (const qsizetype length : {qsizetype(500), qsizetype(8000), qsizetype(65536)})
            measureDraft(length, lines);
    return 0;
}
