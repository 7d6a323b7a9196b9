// Working-frequency files (".qrg") a user imports: magic, version, the list of items with their
// frequencies, modes, regions and descriptions. A file that reads is written back and must read
// as the same items. Input: the file's bytes.
#include "FrequencyFile.h"
#include "fuzz_support.h"

#include <QBuffer>
#include <QDataStream>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const *data, std::size_t size)
{
    if (size > 1 << 16)
        return 0;
    auto bytes = qvfuzz::bytes(data, size);
    QBuffer in{&bytes};
    in.open(QIODevice::ReadOnly);
    auto const result = frequency_file::read(in);
    if (result.failure != frequency_file::Failure::none)
        return 0;
    auto again = frequency_file::encode(result.items);
    QBuffer back{&again};
    back.open(QIODevice::ReadOnly);
    auto const reread = frequency_file::read(back);
    if (reread.failure != frequency_file::Failure::none || !(reread.items == result.items))
        std::abort(); // what was read must survive being written back
    return 0;
}

// Files made by the program's own writer, and an older version-102 file without descriptions.
extern "C" void qv_fuzz_write_seeds(char const *folder)
{
    using Item = FrequencyList_v3::Item;
    FrequencyList_v3::FrequencyItems const items{
        Item{14078000, Modes::ZEL, IARURegions::ALL, {}},
        Item{7078000, Modes::ZEL, IARURegions::R1, "evening net"},
        Item{3578000, Modes::ALL, IARURegions::R2, QString::fromUtf8("\xe2\x82\xac and more")},
    };
    qvfuzz::writeSeed(folder, "three.qrg", frequency_file::encode(items));
    qvfuzz::writeSeed(folder, "one.qrg", frequency_file::encode(items.mid(0, 1)));
    qvfuzz::writeSeed(folder, "empty.qrg", frequency_file::encode({}));
    QByteArray v102;
    QDataStream stream{&v102, QIODevice::WriteOnly};
    stream.setVersion(QDataStream::Qt_6_4);
    stream << frequency_file::magic << qint32{102} << quint32(items.size());
    for (auto const &item : items)
        stream << FrequencyList_v2::Item{item.frequency_, item.mode_, item.region_};
    qvfuzz::writeSeed(folder, "v102.qrg", v102);
}
