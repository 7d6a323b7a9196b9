#pragma once
// Waterfall palettes: a short list of colours read from ".pal" files and stretched to the 256
// colours the plotter uses, with a dialog to edit them.
#include "WFTypes.h"

#include <QColor>
#include <QList>
#include <QString>

namespace WF {

class Palette
{
public:
    // An ordered list of colours, weakest signal first; stored like a list of QColor.
    class Colours : public QList<QColor>
    {
    public:
        using QList<QColor>::QList;
        Colours() = default;
        Colours(QList<QColor> const &other) : QList<QColor>(other) {}
        Colours(QList<QColor> &&other) : QList<QColor>(std::move(other)) {}
    };

    Palette() = default;
    // Reads a ".pal" file (a resource path or an ordinary one); throws std::runtime_error.
    explicit Palette(QString const &file_path);
    // Takes the colours unchanged.
    explicit Palette(QList<QColor> const &colours);

    Colours const &colours() const { return colours_; }

    // Exactly 256 colours; throws std::runtime_error for a palette of more than 256 colours.
    Colours interpolate() const;

    // Edits a copy of the colours in the palette designer; on OK the palette takes them and the
    // call returns true, on Cancel nothing changes.
    bool design();

private:
    Colours colours_;
};

QDataStream &operator<<(QDataStream &, Palette::Colours const &);
QDataStream &operator>>(QDataStream &, Palette::Colours &);

// Reads a ".pal" file; throws std::runtime_error with a translated text.
Palette::Colours load_palette(QString const &file_path);

// Folder of the built-in palettes (":/Palettes"); makes sure the resources are loaded.
QString builtInPaletteFolder();

} // namespace WF

Q_DECLARE_METATYPE(WF::Palette::Colours)
