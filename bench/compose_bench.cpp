// Prints the cost of one keystroke in the compose box (edit handling, full reformatting with
// pills and letter spacing, and repainting), for 500 characters in five lines and for 2,000
// characters, and of parsing one 80-character line into directed-message tokens.
#include "DirectedMessageParser.h"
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
    return 0;
}
