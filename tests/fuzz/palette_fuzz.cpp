// Waterfall palette files (".pal": one "r;g;b" triplet a line): reading and interpolating.
// Input: the file's bytes.
#include "WFPalette.h"
#include "fuzz_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

namespace {
QString scratchFile()
{
    static QTemporaryDir dir;
    return dir.filePath("input.pal");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const *data, std::size_t size)
{
    if (size > 1 << 14)
        return 0;
    {
        QFile file{scratchFile()};
        if (!file.open(QFile::WriteOnly | QFile::Truncate))
            return 0;
        file.write(reinterpret_cast<char const *>(data), qint64(size));
    }
    try {
        WF::Palette const palette{scratchFile()};
        palette.interpolate();
    } catch (std::exception const &) {
    }
    return 0;
}

// The palettes that come with the program.
extern "C" void qv_fuzz_write_seeds(char const *folder)
{
    for (QString const name : {"Default", "Amber", "Arctic"}) {
        QFile file{WF::builtInPaletteFolder() + '/' + name + ".pal"};
        if (file.open(QFile::ReadOnly))
            qvfuzz::writeSeed(folder, name + ".pal", file.readAll());
    }
}
