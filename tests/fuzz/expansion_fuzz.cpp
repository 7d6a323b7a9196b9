// Expansion of the compressed texts of received data frames: LEXPAK word codes and Huffman
// codes, in both codec twins. Input: the bit string, eight bits a byte, the first bit first.
#include "LEXPAK.h"
#include "Varicode.h"
#include "fuzz_support.h"
#include "zelcore/protocol/lexpak.hpp"
#include "zelcore/protocol/varicode.hpp"

namespace {
QMap<QString, QString> const &qtHuff()
{
    // Built on the first call and kept, so the many inputs of a run, and the seed writer, share
    // one table.
    static auto const table = Varicode::defaultHuffTable();
    return table;
}
zelcore::protocol::varicode::HuffTable const &coreHuff()
{
    static auto const table = zelcore::protocol::varicode::default_huff_table();
    return table;
}

// Inverse of the bit loop in the fuzz target: bit 10 goes to byte 1 under mask 0x20, and is read
// back from there.
QByteArray pack(QList<bool> const &bits)
{
    // Rounds up, so 9 bits take 2 bytes; the unused low bits stay zero and reach the decoders as
    // up to seven extra zero bits.
    QByteArray out((bits.size() + 7) / 8, '\0');
    for (qsizetype i = 0; i < bits.size(); ++i)
        if (bits[i])
            out[i / 8] = char(out[i / 8] | (0x80 >> (i % 8)));
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const *data, std::size_t size)
{
    if (size > 512)
        return 0;
    QList<bool> bits;
    std::vector<bool> coreBits;
    for (std::size_t i = 0; i < 8 * size; ++i) {
        bool const b = data[i / 8] & (0x80 >> (i % 8));
        // The twins take different containers, so both are filled with the same bits in the same
        // order.
        bits << b;
        coreBits.push_back(b);
    }
    LEXPAK::decompress(bits);
    zelcore::protocol::lexpak::decompress(coreBits);
    Varicode::huffDecode(qtHuff(), bits);
    zelcore::protocol::varicode::huff_decode(coreHuff(), coreBits);
    return 0;
}

extern "C" void qv_fuzz_write_seeds(char const *folder)
{
    int n = 0;
    for (QString const text : {"HELLO WORLD THIS IS A TEST OF THE SYSTEM", "THE QUICK BROWN FOX", "QSL TNX 73 GL"}) {
        QList<bool> lexpak;
        for (auto const &[code, chars] : LEXPAK::compress(text))
            lexpak += code;
        qvfuzz::writeSeed(folder, QString("lexpak%1").arg(++n), pack(lexpak));
        QList<bool> huff;
        // The pair order is the reverse of LEXPAK::compress: here the code comes second.
        for (auto const &[chars, code] : Varicode::huffEncode(qtHuff(), text))
            huff += code;
        // Reuses the number already advanced for the lexpak seed, so both seeds of a text share
        // it.
        qvfuzz::writeSeed(folder, QString("huff%1").arg(n), pack(huff));
    }
}
