/*
 * Builds the about box entirely in its constructor: the text first, then wrapping and a minimum
 * width that suits the screen, and the final size last. adjustSize has to stay at the end, because
 * it measures the text and width set before it.
 */
#include "CAboutDlg.h"

#include "Version.h"
#include "ui_CAboutDlg.h"

#include <QLayout>
#include <QScreen>

#include <algorithm>

#ifndef QV_BUILD_DATE
#define QV_BUILD_DATE "unknown"
#endif
#ifndef QV_PROJECT_URL
#define QV_PROJECT_URL "https://quorvex.invalid/"
#endif

QString CAboutDlg::buildDate() { return QStringLiteral(QV_BUILD_DATE); }

// The title is escaped because the label shows rich text. The single project address fills both
// places marked %3.
CAboutDlg::CAboutDlg(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui_CAboutDlg>())
{
    ui->setupUi(this);
    setWindowTitle(tr("About Quorvex Max"));
    // clang-format off
    ui->labelTxt->setText(tr(
        "<h3>%1</h3>"
        "Built on %2<br/>"
        "Made by the Quorvex Max developers.<br/>"
        "Questions and reports go to the project's issue tracker.<br/>"
        "<h3>Quorvex Max</h3>"
        "<p align='center'>Keyboard-to-keyboard text chat over short-wave radio in the ZEL weak-signal "
        "mode, with its own decoder for the five ZEL speeds: <a href='%3'>project pages</a>.</p>"
        "<h3>Origins</h3>"
        "<p align='center'>The program grew from the work of many radio amateurs on weak-signal "
        "digital modes; their ideas shaped its decoder and its station features.</p>"
        "<h3>Licence and acknowledgements</h3>"
        "<p align='center'>Distributed under the <a href='%3'>licence terms</a> that come with its source code. "
        "It is built on Qt, Hamlib, FFTW, Eigen, Boost and SQLite, each under its own licence.</p>")
        .arg(program_title().toHtmlEscaped(), buildDate(), QStringLiteral(QV_PROJECT_URL)));
    // clang-format on
    // The paragraphs wrap at a width that leaves the box inside its screen (a small screen, or a
    // large scale), and the box takes the height its text then needs.
    ui->labelTxt->setWordWrap(true);
    // The parent's screen is preferred, as the box itself is not shown yet. With side margins of
    // 11, a 1920 wide screen leaves 1858, cut to 520, while a 400 wide one gives 338; 200 is the
    // floor.
    if (QScreen const *s = parent ? parent->screen() : screen()) {
        QMargins const m = layout()->contentsMargins();
        int const room = s->availableGeometry().width() - m.left() - m.right() - 40;
        ui->labelTxt->setMinimumWidth(std::clamp(room, 200, 520));
    }
    adjustSize();
}

// Defined here, where Ui_CAboutDlg is a complete type, which unique_ptr needs to delete it.
CAboutDlg::~CAboutDlg() = default;
