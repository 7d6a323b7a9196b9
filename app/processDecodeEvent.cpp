// The decoder's events on the GUI thread.
#include "DecodedText.h"
#include "UI_Constructor.h"

#include <variant>

void UI_Constructor::processDecodeEvent(ZEL::Event::Variant const &event)
{
    if (auto const *decoded = std::get_if<ZEL::Event::Decoded>(&event)) {
        DecodedText const text{*decoded};
        qCDebug(mainwindow_zel).noquote() << "decoded" << text.string();
    } else if (std::holds_alternative<ZEL::Event::DecodeFinished>(event)) {
        decodeDone();
    }
}

void UI_Constructor::postDecode(bool, QString const &) {}
