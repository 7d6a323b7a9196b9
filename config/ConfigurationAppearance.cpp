// The appearance editors of the settings dialog: colour and font buttons with their previews,
// the pill colours and the application style sheet. The pickers write only the pending copies;
// accepting the dialog commits them, cancelling starts them again from the values in force.
#include "ConfigurationImpl.h"
#include "ui_Configuration.h"

#include <QApplication>
#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QTextStream>

#include <array>
#include <initializer_list>

namespace {
using Impl = Configuration::impl;
using Ui = Ui_configuration_dialog;
using Label = QLabel *Ui::*;
using Colour = QColor Impl::*;

// Each colour preview and the pending colours it shows.
struct Preview
{
    // These are member pointers, not objects: each row is resolved later against the live form and
    // dialog, so the table can be a constant built before either exists.
    Label label;
    Colour background;
    Colour text;
};
// clang-format off
Preview const previews[] = {
    {&Ui::tableForegroundLabel, &Impl::next_color_table_background, &Impl::next_color_table_foreground},
    {&Ui::tableBackgroundLabel, &Impl::next_color_table_background, &Impl::next_color_table_foreground},
    {&Ui::tableSelectionBackgroundLabel, &Impl::next_color_table_highlight, &Impl::next_color_table_foreground},
    {&Ui::cqMessagesLabel, &Impl::next_color_CQ, &Impl::next_color_table_foreground},
    {&Ui::labMyCall, &Impl::next_color_MyCall, &Impl::next_color_table_foreground},
    {&Ui::primaryHighlightLabel, &Impl::next_color_primary_highlight, &Impl::next_color_table_foreground},
    {&Ui::secondaryHighlightLabel, &Impl::next_color_secondary_highlight, &Impl::next_color_table_foreground},
    {&Ui::rxLabel, &Impl::next_color_rx_background, &Impl::next_color_rx_foreground},
    {&Ui::rxForegroundLabel, &Impl::next_color_rx_background, &Impl::next_color_rx_foreground},
    {&Ui::txForegroundLabel, &Impl::next_color_rx_background, &Impl::next_color_tx_foreground},
    {&Ui::composeLabel, &Impl::next_color_compose_background, &Impl::next_color_compose_foreground},
};

// Each colour button: its dialog's title (not translated), the pending colour it writes and the
// previews showing that colour.
struct ColourEditor
{
    char const *title;
    Colour pending;
    // The list does not own its elements. Their array lives as long as the table only because the
    // rows are built in place by aggregate initialization; a constructor taking the list would
    // leave this member dangling.
    std::initializer_list<Label> previews;
};
// Indexed by the value of ColourButton in pick_colour, so the rows must stay in the order of its
// enumerators; a row inserted here without its enumerator makes the later buttons edit the wrong
// colour.
ColourEditor const colour_editors[] = {
    {"Table Foreground Color", &Impl::next_color_table_foreground,
     {&Ui::tableForegroundLabel, &Ui::tableBackgroundLabel, &Ui::tableSelectionBackgroundLabel,
      &Ui::primaryHighlightLabel, &Ui::secondaryHighlightLabel, &Ui::cqMessagesLabel, &Ui::labMyCall}},
    {"Table Background Color", &Impl::next_color_table_background, {&Ui::tableForegroundLabel, &Ui::tableBackgroundLabel}},
    {"Table Selected Row Background Color", &Impl::next_color_table_highlight, {&Ui::tableSelectionBackgroundLabel}},
    {"CQ Messages Color", &Impl::next_color_CQ, {&Ui::cqMessagesLabel}},
    {"Directed Messages Color", &Impl::next_color_MyCall, {&Ui::labMyCall}},
    {"Primary Highlight Color", &Impl::next_color_primary_highlight, {&Ui::primaryHighlightLabel}},
    {"Secondary Highlight Color", &Impl::next_color_secondary_highlight, {&Ui::secondaryHighlightLabel}},
    {"Received Messages Background Color", &Impl::next_color_rx_background,
     {&Ui::rxLabel, &Ui::rxForegroundLabel, &Ui::txForegroundLabel}},
    {"Received Messages Foreground Color", &Impl::next_color_rx_foreground,
     {&Ui::rxLabel, &Ui::rxForegroundLabel, &Ui::txForegroundLabel}},
    {"Transmitted Messages Foreground Color", &Impl::next_color_tx_foreground,
     {&Ui::rxForegroundLabel, &Ui::txForegroundLabel}},
    {"Compose Messages Background Color", &Impl::next_color_compose_background, {&Ui::composeLabel}},
    {"Compose Messages Foreground Color", &Impl::next_color_compose_foreground, {&Ui::composeLabel}},
};

// Each pill colour button: title, the pending colour it writes, its pill's preview and pair.
struct PillEditor
{
    char const *title;
    // This is the same member as either background or text of the row, depending on whether the
    // button edits the pill's fill or its font.
    Colour target;
    Label label;
    Colour background;
    Colour text;
};
// Rows follow the order of the PillButton enumerators, since pick_pill_colour uses the enumerator
// as the index. They come in pairs per pill, background first, and both rows of a pair name the
// same label and the same two colours.
PillEditor const pill_editors[] = {
    {"Recipient Pill Background", &Impl::next_color_pill_recipient_bg, &Ui::pillRecipientLabel, &Impl::next_color_pill_recipient_bg, &Impl::next_color_pill_recipient_fg},
    {"Recipient Pill Font", &Impl::next_color_pill_recipient_fg, &Ui::pillRecipientLabel, &Impl::next_color_pill_recipient_bg, &Impl::next_color_pill_recipient_fg},
    {"Command Pill Background", &Impl::next_color_pill_command_bg, &Ui::pillCommandLabel, &Impl::next_color_pill_command_bg, &Impl::next_color_pill_command_fg},
    {"Command Pill Font", &Impl::next_color_pill_command_fg, &Ui::pillCommandLabel, &Impl::next_color_pill_command_bg, &Impl::next_color_pill_command_fg},
    {"Group Pill Background", &Impl::next_color_pill_group_bg, &Ui::pillGroupLabel, &Impl::next_color_pill_group_bg, &Impl::next_color_pill_group_fg},
    {"Group Pill Font", &Impl::next_color_pill_group_fg, &Ui::pillGroupLabel, &Impl::next_color_pill_group_bg, &Impl::next_color_pill_group_fg},
    {"Sender Pill Background", &Impl::next_color_pill_sender_bg, &Ui::pillSenderLabel, &Impl::next_color_pill_sender_bg, &Impl::next_color_pill_sender_fg},
    {"Sender Pill Font", &Impl::next_color_pill_sender_fg, &Ui::pillSenderLabel, &Impl::next_color_pill_sender_bg, &Impl::next_color_pill_sender_fg},
};

// Each font button: the pending font it writes, the button and its text.
struct FontEditor
{
    QFont Impl::*pending;
    QPushButton *Ui::*button;
    // %1 takes the family and %2 the point size, so a text without both markers would lose part of
    // the description.
    char const *text;
};
// Rows follow the order of the FontButton enumerators, which pick_font uses as the index.
FontEditor const font_editors[] = {
    {&Impl::next_text_font, &Ui::font_push_button, "Application Font (%1 %2)"},
    {&Impl::next_table_font, &Ui::tableFontButton, "Font (%1 %2)"},
    {&Impl::next_rx_text_font, &Ui::rxFontButton, "Font (%1 %2)"},
    {&Impl::next_tx_text_font, &Ui::txFontButton, "Font (%1 %2)"},
    {&Impl::next_compose_text_font, &Ui::composeFontButton, "Font (%1 %2)"},
};
// clang-format on

// The custom colours every colour dialog offers first.
std::array<char const *, 4> const custom_colours{"#66FF66", "#FF6666", "#FFEAA7", "#3498DB"};

// Replaces the label's whole style sheet, so both colours are passed even when one of them
// changed. name() yields the #rrggbb form, which carries no alpha: pure red as background gives
// "background: #ff0000".
void paint(QLabel *label, QColor const &background, QColor const &text)
{
    label->setStyleSheet(QStringLiteral("background: %1; color: %2").arg(background.name(), text.name()));
}
} // namespace

// Returns the chosen colour, or initial when the dialog is cancelled. A caller therefore cannot
// tell a cancel from choosing the same colour again, and sees an invalid result only if initial
// was invalid itself.
QColor Configuration::impl::getColor(QColor const &initial, QWidget *parent, QString const &title)
{
    // The custom colours belong to the application, not to one dialog, so they are set before the
    // dialog is built; whatever the user had put in slots 0 to 3 is overwritten at each call.
    for (int slot = 0; slot < int(custom_colours.size()); ++slot)
        QColorDialog::setCustomColor(slot, QColor::fromString(QLatin1String(custom_colours[std::size_t(slot)])));
    QColorDialog dialog{initial, parent};
    dialog.setWindowTitle(title);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedColor() : initial;
}

// Repaints each label in the table from the pending colours, for use when many of them may have
// changed at once; pick_colour repaints just the labels listed for its button.
void Configuration::impl::paint_previews()
{
    for (auto const &preview : previews)
        paint(ui_.get()->*preview.label, this->*preview.background, this->*preview.text);
}

void Configuration::impl::pick_colour(ColourButton which)
{
    auto const &editor = colour_editors[int(which)];
    auto const colour = getColor(this->*editor.pending, this, QLatin1String(editor.title));
    // A cancelled dialog normally passes this test too, because it hands back the old colour; the
    // lines below then write and paint the same values again.
    if (!colour.isValid())
        return;
    // Must come before the repaint, which reads the pending members and not the local colour.
    this->*editor.pending = colour;
    // The editor names only the labels; the pair to paint comes from the previews table. Changing
    // the received background, for example, repaints txForegroundLabel with that background and
    // the transmitted foreground. A label missing from previews is skipped silently.
    for (auto const label : editor.previews)
        for (auto const &preview : previews)
            if (preview.label == label)
                paint(ui_.get()->*label, this->*preview.background, this->*preview.text);
}

// background and text have to be references: one of them is the same member as target, so the
// assignment to target also changes what they show. Passed as copies, the preview would be painted
// with the old colour.
void Configuration::impl::choosePillPreviewColor(QColor &target, QLabel *label, QColor const &background,
                                                 QColor const &text, QString const &title)
{
    auto const colour = getColor(target, this, title);
    if (!colour.isValid())
        return;
    target = colour;
    updatePillPreview(label, background, text);
}

void Configuration::impl::pick_pill_colour(PillButton which)
{
    auto const &editor = pill_editors[int(which)];
    // For "Command Pill Font" target and text are both next_color_pill_command_fg, while
    // background is only read to complete the preview.
    choosePillPreviewColor(this->*editor.target, ui_.get()->*editor.label, this->*editor.background, this->*editor.text,
                           QLatin1String(editor.title));
}

void Configuration::impl::pick_font(FontButton which)
{
    auto const &editor = font_editors[int(which)];
    // A reference to the pending member, so the assignment below stores the choice for the dialog
    // to commit.
    auto &font = this->*editor.pending;
    // The null first argument drops the accepted flag: on cancel getFont returns the font it was
    // given, so the member keeps its value and the button gets the same text again.
    font = QFontDialog::getFont(nullptr, font, this, tr("Font Chooser"), QFontDialog::DontUseNativeDialog);
    (ui_.get()->*editor.button)->setText(QLatin1String(editor.text).arg(font.family()).arg(font.pointSize()));
}

// Unlike the colour and font pickers this keeps no pending copy: the sheet takes effect on the
// running application as soon as a file is read, without waiting for the dialog to be accepted.
void Configuration::impl::on_style_push_button_clicked()
{
    auto const file_name = QFileDialog::getOpenFileName(nullptr, tr("Open Stylesheet"), QString{},
                                                        tr("Style Sheets (*.qss);;All Files (*)"));
    // An empty name means the file dialog was cancelled; the current style sheet and the button
    // text stay as they are.
    if (file_name.isEmpty())
        return;
    QFile file{file_name};
    // setStyleSheet replaces the application's sheet as a whole and does not add to it.
    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        qApp->setStyleSheet(QTextStream{&file}.readAll());
    ui_->style_push_button->setText(tr("Application Stylesheet (%1)").arg(QFileInfo{file_name}.fileName()));
}
