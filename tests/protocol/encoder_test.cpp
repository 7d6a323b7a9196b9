// The frame encoder: tables, golden tone vectors, invalid input, and agreement with the decoder
// core's encoder.
#include "ZELEncoder.h"
#include "zelcore/decoder/costas.hpp"
#include "zelcore/decoder/ldpc.hpp"
#include "zelcore/legacy_encode.hpp"

#include <algorithm>
#include <array>
#include <boost/crc.hpp>
#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

// A character's position is its six-bit value: '0' is 0, 'A' is 10, 'a' is 36, '-' is 62 and '+'
// is 63. The tests use it both to draw random frames and to work out the expected tones.
constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-+";

using Tones = std::array<int, 79>;

// set must be 0 or 1. The frame goes out as a bare pointer without a length, so it needs at least
// twelve characters.
Tones encodeFrame(int type, int set, std::string const &frame)
{
    Tones t{};
    ZEL::encode(type, ZEL::Costas::array[set], frame.c_str(), t.data());
    return t;
}

// One digit per tone works because tones run from 0 to 7; the result has the form of the golden
// file's last column.
std::string toneString(Tones const &t)
{
    std::string s;
    for (int v : t)
        s += static_cast<char>('0' + v);
    return s;
}

TEST(FrameEncoder, CostasArraysAreTheAirFormat)
{
    // The values are written out because the other tests compare sync tones with
    // ZEL::Costas::array itself and would follow a wrong table.
    const ZEL::Costas::Set normal{{{4, 2, 5, 6, 1, 3, 0}, {4, 2, 5, 6, 1, 3, 0}, {4, 2, 5, 6, 1, 3, 0}}};
    const ZEL::Costas::Set other{{{0, 6, 2, 3, 5, 4, 1}, {1, 5, 0, 2, 3, 6, 4}, {2, 5, 0, 6, 4, 1, 3}}};
    EXPECT_EQ(ZEL::Costas::array[0], normal);
    EXPECT_EQ(ZEL::Costas::array[1], other);
    EXPECT_EQ(*zelcore::protocol::costas(zelcore::protocol::kCostasNormal), normal);
    EXPECT_EQ(*zelcore::protocol::costas(zelcore::protocol::kCostasOther), other);
}

// Both encoders are held to recorded tones, so an error they share still shows, which a comparison
// between the two would miss.
TEST(FrameEncoder, GoldenToneVectors)
{
    std::ifstream in(QV_ENCODER_GOLDEN);
    ASSERT_TRUE(in) << QV_ENCODER_GOLDEN;
    std::string line;
    int rows = 0;
    bool sets[2] = {false, false};
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        int set = 0, type = 0;
        std::string frame, tones;
        fields >> set >> type >> frame >> tones;
        // A row with a missing field leaves tones empty and stops here, before its set number is
        // used as an index.
        ASSERT_EQ(tones.size(), 79u) << line;
        EXPECT_EQ(toneString(encodeFrame(type, set, frame)), tones) << line;
        Tones core{};
        zelcore::legacy_encode(type, *zelcore::protocol::costas(static_cast<zelcore::protocol::CostasType>(set)),
                               frame.c_str(), core.data());
        EXPECT_EQ(toneString(core), tones) << line;
        sets[set] = true;
        ++rows;
    }
    // Without these two checks a file holding only comments would pass.
    EXPECT_GE(rows, 10);
    EXPECT_TRUE(sets[0] && sets[1]);
}

// Sync groups start at tones 0, 36 and 72; parity fills 7..35 and the message 43..71.
TEST(FrameEncoder, ToneLayout)
{
    // Characters in tones 43..66, frame type in 67, checksum X in 68..71.
    const Tones zeros = encodeFrame(0, 0, "000000000000");
    EXPECT_TRUE(std::all_of(zeros.begin() + 43, zeros.begin() + 67, [](int t) { return t == 0; }));
    EXPECT_EQ(zeros[67], 0);
    // All-zero buffer: the CRC remainder is 0, so X is the key itself.
    const int key = zelcore::decoder::kFrameChecksumKey;
    // Four tones of three bits make the 12-bit checksum, highest bits first, hence the weights
    // 512, 64, 8 and 1.
    EXPECT_EQ(zeros[68] * 512 + zeros[69] * 64 + zeros[70] * 8 + zeros[71], key);

    // '+' is 63 = 7 * 8 + 7, so both of its tones are 7.
    const Tones plus = encodeFrame(5, 1, "+00000000000");
    EXPECT_EQ(plus[43], 7);
    EXPECT_EQ(plus[44], 7);
    EXPECT_EQ(plus[67], 5);

    std::mt19937 rng(7);
    for (int n = 0; n < 50; ++n) {
        std::string frame(12, '0');
        for (char &c : frame)
            c = kAlphabet[rng() % 64];
        const int set = n % 2;
        // n doubles as the frame type and runs past 7, so the type tone is expected to be n & 7.
        const Tones t = encodeFrame(n, set, frame);
        for (int a = 0; a < 3; ++a)
            for (int i = 0; i < 7; ++i)
                EXPECT_EQ(t[36 * a + i], ZEL::Costas::array[set][a][i]);
        for (int i = 0; i < 12; ++i) {
            // Each character takes two tones, high three bits first: 'H' is 17 and gives 2 and 1.
            const int v = static_cast<int>(std::string_view(kAlphabet).find(frame[i]));
            EXPECT_EQ(t[43 + 2 * i], v / 8);
            EXPECT_EQ(t[44 + 2 * i], v % 8);
        }
        EXPECT_EQ(t[67], n & 7);
        EXPECT_TRUE(std::all_of(t.begin(), t.end(), [](int v) { return v >= 0 && v <= 7; }));
    }
}

TEST(FrameEncoder, OnlyLowThreeTypeBitsCount)
{
    // 9 and 1 share the low bits 001. All 79 tones are compared, so the dropped bit must not reach
    // the checksum or parity either.
    EXPECT_EQ(encodeFrame(9, 0, "HELLOworld12"), encodeFrame(1, 0, "HELLOworld12"));
    EXPECT_EQ(encodeFrame(11, 1, "HELLOworld12"), encodeFrame(3, 1, "HELLOworld12"));
}

TEST(FrameEncoder, OneCharacterChangesDataChecksumAndParity)
{
    // 'L' is 21 (tones 2, 5) and 'M' is 22 (tones 2, 6), so among the data tones only number 66
    // differs.
    const Tones a = encodeFrame(3, 0, "ABCDEFGHIJKL");
    const Tones b = encodeFrame(3, 0, "ABCDEFGHIJKM");
    EXPECT_NE(std::vector<int>(a.begin() + 65, a.begin() + 67), std::vector<int>(b.begin() + 65, b.begin() + 67));
    EXPECT_NE(std::vector<int>(a.begin() + 68, a.begin() + 72), std::vector<int>(b.begin() + 68, b.begin() + 72));
    EXPECT_NE(std::vector<int>(a.begin() + 7, a.begin() + 36), std::vector<int>(b.begin() + 7, b.begin() + 36));
    EXPECT_TRUE(std::equal(a.begin() + 43, a.begin() + 65, b.begin() + 43));
}

TEST(FrameEncoder, InvalidCharactersThrowAndLeaveTonesUntouched)
{
    struct Row
    {
        const char *name;
        std::string frame;
    };
    // Each bad character lies within the first twelve. The bytes above 127 are negative where char
    // is signed, which would break a table lookup indexed by plain char.
    const Row rows[] = {
        {"blank", "ABC DEFGHIJK"},
        {"slash", "K1ABC/P00000"},
        {"question", "00000000000?"},
        {"byte above 127", std::string("ABCDE") + static_cast<char>(0xC4) + "FGHIJK"},
        {"byte 255", std::string(1, static_cast<char>(0xFF)) + "00000000000"},
        {"nul", std::string("ABCDE") + '\0' + "FGHIJK"},
    };
    for (auto const &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_GE(row.frame.size(), 12u);
        Tones t;
        // -1 is no tone, so even a single write before the exception would show.
        t.fill(-1);
        try {
            // Called directly because encodeFrame returns its array by value, and an exception
            // would lose the contents to be inspected.
            ZEL::encode(1, ZEL::Costas::array[0], row.frame.data(), t.data());
            ADD_FAILURE() << "no exception";
        } catch (std::runtime_error const &e) {
            EXPECT_STREQ(e.what(), "Invalid character in message");
        }
        EXPECT_TRUE(std::all_of(t.begin(), t.end(), [](int v) { return v == -1; }));

        Tones c;
        c.fill(-1);
        EXPECT_THROW(zelcore::legacy_encode(1, ZEL::Costas::array[1], row.frame.data(), c.data()), std::runtime_error);
        EXPECT_TRUE(std::all_of(c.begin(), c.end(), [](int v) { return v == -1; }));
    }
}

TEST(FrameEncoder, CharactersAfterTheTwelfthAreIgnored)
{
    // The transmit side passes a 28-character buffer padded with blanks.
    std::string padded = "HELLOworld12";
    // A blank within the first twelve characters throws, so equal tones also prove that validation
    // ends at the twelfth.
    padded.resize(28, ' ');
    padded[14] = '?';
    EXPECT_EQ(encodeFrame(2, 0, padded), encodeFrame(2, 0, "HELLOworld12"));
}

TEST(FrameEncoder, BoostAugmentedCrcMatchesTheCoreChecksum)
{
    std::mt19937 rng(11);
    for (int n = 0; n < 2000; ++n) {
        unsigned char buf[11];
        for (auto &b : buf)
            b = static_cast<unsigned char>(rng());
        // Nine bytes hold the 72 character bits and the top three bits of the tenth hold the type.
        // The 13 bits after them must be zero, as an augmented CRC needs at least its own width of
        // trailing zeros.
        buf[9] &= 0xE0;
        buf[10] = 0;
        const unsigned boostRemainder = boost::augmented_crc<12, 0xC06>(buf, sizeof buf);
        // The core's crc12 already includes the key, while Boost returns the bare remainder.
        EXPECT_EQ(boostRemainder ^ zelcore::decoder::kFrameChecksumKey, zelcore::decoder::crc12(buf, sizeof buf));
    }
}

// What the encoder sends, the decoder's checksum accepts and reads back.
TEST(FrameEncoder, MessageTonesPassTheDecoderCheck)
{
    std::mt19937 rng(3);
    for (int n = 0; n < 300; ++n) {
        std::string frame(12, '0');
        for (char &c : frame)
            c = kAlphabet[rng() % 64];
        const Tones t = encodeFrame(n, n % 2, frame);
        zelcore::decoder::MessageBits m{};
        // 29 tones unpack to 87 bits, highest bit first: 72 for characters, 3 for the type (tone
        // 67 becomes bits 72..74) and 12 for the checksum.
        for (int j = 0; j < 29; ++j)
            for (int i = 0; i < 3; ++i)
                m[3 * j + i] = static_cast<std::int8_t>((t[43 + j] >> (2 - i)) & 1);
        ASSERT_TRUE(zelcore::decoder::crc_ok(m)) << frame;
        ASSERT_EQ(zelcore::decoder::decode_message(m), frame);
        EXPECT_EQ(4 * m[72] + 2 * m[73] + m[74], n & 7);
    }
}

// The application's and the core's encoders agree tone for tone.
TEST(FrameEncoder, CoreEncoderMatchesOnRandomFrames)
{
    std::mt19937 rng(20261221);
    for (int n = 0; n < 5000; ++n) {
        std::string frame(12, '0');
        for (char &c : frame)
            c = kAlphabet[rng() % 64];
        // Types up to 15 make sure that both encoders drop the fourth bit alike.
        const int type = static_cast<int>(rng() % 16);
        const int set = static_cast<int>(rng() % 2);
        Tones app{}, core{};
        ZEL::encode(type, ZEL::Costas::array[set], frame.c_str(), app.data());
        zelcore::legacy_encode(type, *zelcore::protocol::costas(static_cast<zelcore::protocol::CostasType>(set)),
                               frame.c_str(), core.data());
        ASSERT_EQ(app, core) << frame << " type " << type << " set " << set;
    }
}

} // namespace
