/*
 * Pins the varicode packing functions to exact strings and numbers, because both ends of a
 * transmission must agree on every bit. The tests climb from the 72-bit and base-41 primitives,
 * checksums and Huffman bits, through the command and callsign tables, to the callsign, grid,
 * number and command fields built on them. Fixed values catch a change made alike to packing and
 * unpacking, which the round trips would miss. Much of the rest covers bad input, where some
 * functions return zero or empty text, some clear a flag and others throw. The tests share no
 * variables and can run in any order.
 */
#include "zelcore/protocol/crc.hpp"
#include "zelcore/protocol/varicode.hpp"

#include <gtest/gtest.h>
#include <random>

namespace v = zelcore::protocol::varicode;
namespace d = zelcore::protocol::varicode::detail;

TEST(CoreVaricodePrimitives, Pack72AndStrictUnpack)
{
    EXPECT_EQ(v::pack72bits(0, 0), "000000000000");
    EXPECT_EQ(v::pack72bits(~0ull, 255), "++++++++++++");
    // Twelve characters of 6 bits hold the 64-bit value first and then the 8-bit remainder. The
    // eleventh character has the value's low 4 bits above the remainder's top 2, so value 1 gives
    // binary 000100, the character 4. A remainder of 1 falls in the last character.
    EXPECT_EQ(v::pack72bits(1, 0), "000000000040");
    EXPECT_EQ(v::pack72bits(0, 1), "000000000001");

    std::mt19937_64 rng(1);
    for (int i = 0; i < 5000; ++i) {
        const std::uint64_t value = rng();
        const auto rem = static_cast<std::uint8_t>(rng());
        std::uint8_t back = 0;
        ASSERT_EQ(v::unpack72bits(v::pack72bits(value, rem), &back), value);
        ASSERT_EQ(back, rem);
    }

    for (const char *bad :
         {"00000000004", "0000000000/0", "00000?000000", ".00000000000", "000000 00000", "#00000000000", ""}) {
        // Starting from 7 shows that a failed unpack clears its outputs instead of leaving them
        // alone.
        std::uint8_t rem = 7;
        std::uint64_t value = 7;
        EXPECT_EQ(v::unpack72bits(bad, &rem), 0u) << bad;
        EXPECT_EQ(rem, 0) << bad;
        rem = 7;
        EXPECT_FALSE(d::try_unpack72bits(bad, &value, &rem)) << bad;
        EXPECT_EQ(value, 0u);
        EXPECT_EQ(rem, 0);
    }
    std::uint64_t value = 0;
    // Only the first twelve characters count, and a null remainder pointer is accepted.
    EXPECT_TRUE(d::try_unpack72bits("000000000040 and more", &value, nullptr));
    EXPECT_EQ(value, 1u);
}

TEST(CoreVaricodePrimitives, Checksums)
{
    EXPECT_EQ(zelcore::protocol::crc::kermit16("123456789", 9), 0x2189);
    EXPECT_EQ(zelcore::protocol::crc::bzip2_32("123456789", 9), 0xFC891918u);
    EXPECT_EQ(v::checksum16("abc"), "DM6");
    EXPECT_EQ(v::checksum32("abc"), "FCXSMH");
    EXPECT_EQ(v::checksum16(""), "000");
    EXPECT_EQ(v::checksum32(""), "000000");
    EXPECT_TRUE(v::checksum16_valid("DM6", "abc"));
    // Validation compares exactly: lower case fails, and so does a trailing blank.
    EXPECT_FALSE(v::checksum16_valid("dm6", "abc"));
    EXPECT_FALSE(v::checksum32_valid("FCXSMH ", "abc"));
}

TEST(CoreVaricodePrimitives, Base41Packings)
{
    // Each 16-bit word takes three base-41 digits: D, M, 6 are 13, 22 and 6, and 13 * 1681 + 22 *
    // 41 + 6 = 22761 = 0x58E9. A 32-bit value is two such groups, high word first, so FCX gives
    // 0x648C and SMH gives 0xBB73. Input that is too short yields 0.
    EXPECT_EQ(v::unpack16bits("DM6"), 0x58E9);
    EXPECT_EQ(v::unpack16bits("DM"), 0);
    EXPECT_EQ(v::unpack32bits("FCXSMH"), 0x648CBB73u);
    EXPECT_EQ(v::unpack32bits("FCXSM"), 0u);
    EXPECT_EQ(v::unpack64bits(v::pack64bits(0x0123456789ABCDEFull)), 0x0123456789ABCDEFull);
    EXPECT_EQ(v::unpack64bits("00000000000"), 0u);
    // The result is the character's place in the alphabet and isn't limited to 5 bits; a character
    // outside the alphabet gives 0xFF.
    EXPECT_EQ(v::unpack5bits("Z"), 35);
    EXPECT_EQ(v::unpack6bits("a"), 0xFF);
    EXPECT_THROW(v::unpack5bits(""), std::out_of_range);
    EXPECT_THROW(v::unpack6bits(""), std::out_of_range);
    // The two wrap differently: 33 mod 32 is 1, and 42 mod 41 is 1.
    EXPECT_EQ(v::pack5bits(33), "1");
    EXPECT_EQ(v::pack6bits(42), "1");
}

TEST(CoreVaricodePrimitives, HuffmanAndBits)
{
    const auto huff = v::default_huff_table();
    EXPECT_EQ(huff.size(), 44u);
    const auto enc = v::huff_encode(huff, "E e");
    // Only E and the blank are encoded; the lower-case letter has no code and is dropped without
    // an error.
    ASSERT_EQ(enc.size(), 2u);
    EXPECT_EQ(enc[0].second, v::str_to_bits("100"));
    // The leftover 1 is not a complete code and is ignored.
    EXPECT_EQ(v::huff_decode(huff, v::str_to_bits("1001")), "E");
    EXPECT_EQ(v::huff_decode(huff, {}), "");
    std::vector<bool> all;
    const std::string text = "CQ CQ DE Q1ABC/P 73!?";
    for (const auto &p : v::huff_encode(huff, text))
        all.insert(all.end(), p.second.begin(), p.second.end());
    EXPECT_EQ(v::huff_decode(huff, all), text);
    EXPECT_EQ(v::huff_valid_chars(huff).size(), 44u);

    EXPECT_EQ(v::int_to_bits(5, 8), v::str_to_bits("00000101"));
    EXPECT_TRUE(v::int_to_bits(0, 0).empty());
    // The width is a minimum: 300 needs nine bits and gets them all, not the low four.
    EXPECT_EQ(v::int_to_bits(300, 4), v::str_to_bits("100101100"));
    // With 65 bits the first is shifted out, leaving the last 64.
    EXPECT_EQ(v::bits_to_int(std::vector<bool>(65, true)), ~0ull);
    const auto b = v::str_to_bits("0110101");
    EXPECT_EQ(v::bits_to_int(b.begin() + 1, 3), 6u);
    EXPECT_EQ(v::bits_to_int(b.begin(), -1), 0u);
    EXPECT_EQ(v::bits_to_str(b), "0110101");
    const char raw[] = {1, 0, 2, 1};
    // The byte 2 gives false, so being nonzero is not enough.
    EXPECT_EQ(v::bytes_to_bits(raw, 4), (std::vector<bool>{true, false, false, true}));
    EXPECT_EQ(v::bits_list_to_bits({{true}, {}, {false, true}}), (std::vector<bool>{true, false, true}));
}

TEST(CoreVaricodePrimitives, TextHelpers)
{
    for (int snr : {5, 0, -5, -9, -60, 60, -12, 30})
        EXPECT_FALSE(d::format_snr(snr).empty()) << snr;
    EXPECT_EQ(d::format_snr(5), "+05");
    EXPECT_EQ(d::format_snr(0), "+00");
    EXPECT_EQ(d::format_snr(-9), "-09");
    EXPECT_EQ(d::format_snr(-60), "-60");
    EXPECT_EQ(d::format_snr(61), "");
    EXPECT_EQ(d::format_snr(-61), "");

    EXPECT_EQ(d::trim_right("AB \t\r\n\v\f"), "AB");
    // Only ASCII blanks are trimmed and only ASCII letters raised; bytes above 0x7F pass through
    // unchanged.
    EXPECT_EQ(d::trim_right("AB\xA0"), "AB\xA0");
    EXPECT_EQ(d::trim_left("  \tAB "), "AB ");
    EXPECT_EQ(v::rstrip("   "), "");
    EXPECT_EQ(d::upper("q1abc/p \xE9"), "Q1ABC/P \xE9");

    EXPECT_EQ(v::escape("caf\xE9"), "caf\\U00e9");
    EXPECT_EQ(v::unescape("A\\u0042C\\U00e9D\\uZZZZ"), "ABCD\\uZZZZ");

    bool ok = false;
    // The number is stored with 31 added: -12 becomes 19 and 12 becomes 43. Failure returns 0, so
    // `ok` is what tells the cases apart.
    EXPECT_EQ(d::pack_num_qtstyle(" -12", &ok), 19);
    EXPECT_TRUE(ok);
    EXPECT_EQ(d::pack_num_qtstyle("12x", &ok), 43); // trailing characters are ignored
    EXPECT_TRUE(ok);
    EXPECT_EQ(d::pack_num_qtstyle("abc", &ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(d::pack_num_qtstyle("99999999999", &ok), 0);
    EXPECT_FALSE(ok);

    // Values between steps go up to the next one: 11 dBm is about 12.6 mW but yields 20, and 3 mW
    // yields 7 dBm, about 5 mW. Both directions stop at 60 dBm, or 1000000 mW.
    EXPECT_EQ(d::dbm_to_mwatts(11), 20);
    EXPECT_EQ(d::dbm_to_mwatts(61), 1000000);
    EXPECT_EQ(d::mwatts_to_dbm(3), 7);
    EXPECT_EQ(d::mwatts_to_dbm(2000000), 60);
}

TEST(CoreVaricodeTables, ListOrderAndBaseCalls)
{
    namespace t = zelcore::protocol::varicode::tables;
    ASSERT_EQ(t::kDirectedCommands.size(), 38u);
    EXPECT_EQ(t::kDirectedCommands.front().text, " HEARTBEAT");
    EXPECT_EQ(t::kDirectedCommands[36].text, "  ");
    // Number-to-text in list order: 31 reads two blanks.
    auto firstName = [&](int n) {
        for (const auto &c : t::kDirectedCommands)
            if (c.number == n)
                return c.text;
        return std::string();
    };
    EXPECT_EQ(firstName(31), "  ");
    EXPECT_EQ(firstName(12), " QUERY MSGS");
    EXPECT_EQ(firstName(0), " SNR?");
    EXPECT_EQ(t::base_calls().size(), 54u);
    EXPECT_EQ(t::base_calls().at("<....>"), 262177561);
    EXPECT_EQ(t::base_calls().at("@ALLCALL"), 262177562);
    EXPECT_EQ(t::base_calls().at("@QRO"), 262177614);
    EXPECT_EQ(t::kCqTypes.size(), 8u);
    EXPECT_EQ(t::kHeartbeatTypes[3].text, "HB");
    EXPECT_EQ(t::kSnrCommands.size(), 2u);
}

TEST(CoreVaricodeFields, Callsigns)
{
    struct Case
    {
        const char *text;
        std::uint32_t number;
        bool portable;
    };
    // Q1ABC is padded in front so that its digit comes third: 36 * 7085880 for the blank, 26 *
    // 196830 for Q, 1 * 19683 for the digit and 29 for ABC make 260228972. The portable suffix
    // leaves the number alone and shows only in the flag. 0 stands for a callsign that can't be
    // packed.
    const Case cases[] = {
        {"Q1ABC", 260228972, false},
        {" Q1ABC", 260228972, false},
        {"Q1ABC ", 0, false},
        {"q1abc", 0, false},
        {"/P", 0, false},
        {"Q1ABC/P", 260228972, true},
        {"0A9XYZ", 2162887, false},
        {"Q9XY", 260403848, false},
        {"0Q1ZZ", 5156189, false},
        {"@ALLCALL", 262177562, false},
        {"3DA0XYZ", 0, false},
        {"VE3/0A9XYZ", 0, false},
    };
    for (const Case &c : cases) {
        bool portable = false;
        const auto n = v::pack_callsign(c.text, &portable);
        // This prefix is rewritten before packing, so it is checked by a round trip and its
        // `number` in the table isn't compared.
        if (std::string(c.text) == "3DA0XYZ") {
            EXPECT_NE(n, 0u);
            EXPECT_EQ(v::unpack_callsign(n, false), "3DA0XYZ");
            continue;
        }
        EXPECT_EQ(n, c.number) << c.text;
        EXPECT_EQ(portable, c.portable) << c.text;
    }
    // A lower-case letter after "3X" also selects the rewrite (the result is then meaningless).
    EXPECT_NE(v::pack_callsign("3Xy1AB", nullptr), 0u);
    EXPECT_EQ(v::unpack_callsign(v::pack_callsign("3XY1AB", nullptr), false), "3XY1AB");
    EXPECT_EQ(v::unpack_callsign(262177562, false), "@ALLCALL");
    EXPECT_EQ(v::unpack_callsign(262177560, false), "/00AAA");
    EXPECT_EQ(v::unpack_callsign(260228972, true), "Q1ABC/P");
    EXPECT_EQ(v::unpack_callsign(0, false), "000AAA");
    // One step of the first character is 36 * 10 * 27 * 27 * 27 = 7085880. There are 39 steps, so
    // 276349319 is the last number that unpacks. Group names sit above 37 steps, 262177560, and
    // are looked up by number first.
    EXPECT_NO_THROW(v::unpack_callsign(276349319, false));
    EXPECT_THROW(v::unpack_callsign(276349320, false), std::out_of_range);

    EXPECT_FALSE(v::is_compound_callsign("@ALLCALL"));
    EXPECT_FALSE(v::is_compound_callsign("<....>"));
    EXPECT_TRUE(v::is_compound_callsign("@GROUPX"));
    EXPECT_TRUE(v::is_compound_callsign("VE3/0A9XYZ"));
    EXPECT_TRUE(v::is_compound_callsign("Q1ABC/M"));
    EXPECT_FALSE(v::is_compound_callsign("Q1ABC"));

    EXPECT_TRUE(v::is_group_allowed("@APRSIS"));
    EXPECT_FALSE(v::is_group_allowed("@MYGROUP"));
}

TEST(CoreVaricodeFields, GridsNumbersCommands)
{
    // 22990 is 127 * 180 + 130, where 130 is latitude 40 plus 90. The 180 * 180 squares use 0 to
    // 32399, which the loop below covers completely.
    EXPECT_EQ(v::unpack_grid(22990), "FN20");
    EXPECT_EQ(v::unpack_grid(32401), "");
    EXPECT_EQ(v::unpack_grid(32400), "RA90");
    EXPECT_EQ(v::pack_grid(" FN20\t"), 22990);
    EXPECT_EQ(v::pack_grid("fn20"), 22990);
    EXPECT_EQ(v::pack_grid("FN2"), 32767);
    EXPECT_EQ(v::deg2grid(76.f, 40.f), "FN20aa");
    for (int n = 0; n < 32400; ++n) {
        const std::string sq = v::unpack_grid(static_cast<std::uint16_t>(n));
        ASSERT_EQ(v::pack_grid(sq), n) << sq;
    }

    bool ok = false;
    // Here 64 is added, so valid results run from 33 to 95 and never collide with the 0 returned
    // on failure.
    EXPECT_EQ(v::pack_num("31", &ok), 95);
    EXPECT_TRUE(ok);
    EXPECT_EQ(v::pack_num("-31", &ok), 33);
    EXPECT_TRUE(ok);
    EXPECT_EQ(v::pack_num("32", &ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(v::pack_num("abc", &ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(v::pack_pwr("37", &ok), 5000);
    EXPECT_TRUE(ok);
    EXPECT_EQ(v::pack_pwr("x", &ok), 0);
    EXPECT_FALSE(ok);

    bool r = false;
    // The top bit marks a command that carries a number, 0x40 separates 29 from 25, and the low
    // six bits hold the number: 0x80 + 0x40 + 19 = 0xD3. Other commands are stored as they are,
    // and unpacking them sets the number to 0.
    EXPECT_EQ(v::pack_cmd(25, 19, &r), 0x93);
    EXPECT_TRUE(r);
    EXPECT_EQ(v::pack_cmd(29, 19, &r), 0xD3);
    EXPECT_EQ(v::pack_cmd(9, 0, &r), 9);
    EXPECT_FALSE(r);
    std::uint8_t n = 0;
    EXPECT_EQ(v::unpack_cmd(0xD3, &n), 29);
    EXPECT_EQ(n, 19);
    EXPECT_EQ(v::unpack_cmd(0x93, &n), 25);
    EXPECT_EQ(v::unpack_cmd(9, &n), 9);
    EXPECT_EQ(n, 0);

    EXPECT_TRUE(v::is_command_buffered(" MSG"));
    EXPECT_TRUE(v::is_command_buffered(">"));
    EXPECT_FALSE(v::is_command_buffered(" SNR?"));
    EXPECT_FALSE(v::is_command_buffered(" HEARING"));
    EXPECT_EQ(v::is_command_checksummed(" MSG"), 16);
    EXPECT_EQ(v::is_command_checksummed(" GRID"), 0);
    EXPECT_TRUE(v::is_command_autoreply(" SNR?"));
    EXPECT_TRUE(v::is_command_allowed(" "));
    EXPECT_TRUE(v::is_snr_command(" HEARTBEAT SNR"));
    EXPECT_FALSE(v::is_snr_command("SNR"));
}

TEST(CoreVaricodeFields, MatchCommand)
{
    struct Case
    {
        const char *text;
        std::size_t pos;
        bool match;
        const char *command;
        std::size_t end;
    };
    // Matching ignores case but returns the text as written, with `end` just past it. The longest
    // command wins, so " HEARTBEAT SNR" ends at 5 + 14 = 19.
    const Case cases[] = {
        {" snr? -12", 0, true, " snr?", 5},
        {"Q1ABC SNR -12", 5, true, " SNR", 9},
        {"Q1ABC SNRX", 5, true, " ", 6}, // the word needs an end or a blank after it
        {"Q1ABC HEARTBEAT SNR", 5, true, " HEARTBEAT SNR", 19},
        {"Q1ABC>HELLO", 5, true, ">", 6},
        {"Q1ABC QUERY MSGS?", 5, true, " QUERY MSGS?", 17},
        {"Q1ABC msg to:X", 5, true, " msg to:", 13},
        {"Q1ABCX", 5, false, "", 0},
        {"Q1ABC", 5, false, "", 0},
    };
    for (const Case &c : cases) {
        std::string command = "unchanged";
        std::size_t end = 99;
        EXPECT_EQ(d::match_command(c.text, c.pos, command, end), c.match) << c.text;
        // Without a match the outputs aren't checked, so the last two table columns mean nothing
        // there.
        if (c.match) {
            EXPECT_EQ(command, c.command) << c.text;
            EXPECT_EQ(end, c.end) << c.text;
        }
    }
}

TEST(CoreVaricodeFields, AlphaNumericFields)
{
    for (const char *text : {"VE3/0A9XYZ", "0A9XYZ/QRP", "0A9XYZ/P", "@ALLCALL", "ABC"})
        EXPECT_EQ(v::unpack_alphanumeric50(v::pack_alphanumeric50(text)), text);
    // A slash after three or six characters survives in addition to nine others, as in VE3/0A9XYZ.
    // Here it comes after four and takes up one of the nine places, so the end is cut off.
    EXPECT_EQ(v::unpack_alphanumeric50(v::pack_alphanumeric50("Q9XY/0A9XYZ")), "Q9XY/0A9X");
    EXPECT_EQ(v::unpack_alphanumeric50(v::pack_alphanumeric50("A@B")), "B0B");
    EXPECT_EQ(v::unpack_alphanumeric50(v::pack_alphanumeric50("qa9xyz/p")), "9/");

    bool flag = false;
    const auto packed = v::pack_alphanumeric22("Q1AB", true);
    // The flag is the top bit of the 22, above the packed characters.
    EXPECT_EQ(packed & 0x200000u, 0x200000u);
    EXPECT_EQ(v::unpack_alphanumeric22(packed, &flag), "Q1AB");
    EXPECT_TRUE(flag);
    EXPECT_THROW(v::unpack_alphanumeric22(1051947, &flag), std::out_of_range);
}
