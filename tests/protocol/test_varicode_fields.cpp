/*
 * Pins the number fields that frames are built from: callsigns, alphanumeric groups, grid squares,
 * signed numbers and command bytes. Most tests walk a table of texts with their expected packed
 * values, then unpack values to show what survives the trip. The numbers are what goes on the air,
 * so a changed expectation here means that stations no longer read each other. Output arguments
 * are often preset to the opposite of the expected result, which proves that the function writes
 * them. The tests share no state and can run in any order.
 */
#include "Varicode.h"

#include <gtest/gtest.h>

TEST(VaricodeFields, PackCallsign)
{
    // A result of 0 means that the text could not be packed. The portable flag stands apart from
    // the number: "Q1ABC/P" has the number of "Q1ABC", and "@ALLCALL/P" sets the flag although it
    // packs to 0.
    struct Case
    {
        const char *text;
        quint32 number;
        bool portable;
    };
    // Ordinary callsigns stay below 37*36*10*27*27*27 = 262177560, and special names such as
    // "<....>" and "@ALLCALL" follow from there. " Q1ABC" is worked out place by place: 36*36 + 26
    // = 1322, *10 + 1 = 13221, *27 + 0 = 356967, *27 + 1 = 9638110, *27 + 2 = 260228972. The digit
    // must land in the third place, hence the blank in front.
    const Case cases[] = {
        {"q1abc", 260228972, false},
        {" Q1ABC ", 260228972, false},
        {"Q1ABC", 260228972, false},
        {"0A9XYZ", 2162887, false},
        {"Q9XY", 260403848, false},
        {"0Q1ZZ", 5156189, false},
        {"Q1ABC/P", 260228972, true},
        {"@ALLCALL", 262177562, false},
        {"@ALLCALL/P", 0, true},
        {"VE3/0A9XYZ", 0, false},
        {"0A9XYZW", 0, false},
        {"Q", 0, false},
        {"<....>", 262177561, false},
        {"@QRO", 262177614, false},
        {"ABCDEF", 0, false},
        {"", 0, false},
        {"/P", 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // The flag has to start as false for each row, because packCallsign() leaves it alone when
        // there is no "/P".
        bool portable = false;
        EXPECT_EQ(Varicode::packCallsign(QString::fromLatin1(c.text), &portable), c.number);
        EXPECT_EQ(portable, c.portable);
    }
    bool portable = false;
    EXPECT_NE(Varicode::packCallsign("A1", &portable), 0u); // packs though too short to be valid
    EXPECT_FALSE(Varicode::isValidCallsign("A1", nullptr));
    // The flag is only ever set, never cleared.
    portable = true;
    EXPECT_EQ(Varicode::packCallsign("@ALLCALL", &portable), 262177562u);
    EXPECT_TRUE(portable);
    EXPECT_EQ(Varicode::packCallsign("Q1ABC", nullptr), 260228972u);
}

TEST(VaricodeFields, UnpackCallsign)
{
    // The suffix is not part of the number and comes back through the flag. The placeholder below
    // ignores the flag.
    EXPECT_EQ(Varicode::unpackCallsign(260228972, true), "Q1ABC/P");
    EXPECT_EQ(Varicode::unpackCallsign(260228972, false), "Q1ABC");
    EXPECT_EQ(Varicode::unpackCallsign(262177561, true), "<....>");
    EXPECT_EQ(Varicode::unpackCallsign(0, false), "000AAA");
    // This is the highest ordinary number, 262177559, whose unused places are blanks that get
    // trimmed. One more runs the first place over to "/".
    EXPECT_EQ(Varicode::unpackCallsign(262177559, false), "Z9");
    EXPECT_EQ(Varicode::unpackCallsign(262177560, false), "/00AAA");
    EXPECT_EQ(Varicode::unpackCallsign((1u << 28) - 1, false).left(1), "/");
    // Outside the 28-bit field nothing is read past the alphabet.
    EXPECT_EQ(Varicode::unpackCallsign(276349320u, false), "");
    // 276349320 is 39 * 36*10*27*27*27, the first value whose leading place would be 39. Such
    // input has to give an empty text, with or without the portable flag.
    EXPECT_EQ(Varicode::unpackCallsign(0xFFFFFFFFu, true), "");

    // "3DA0XYZ" and "3XY1AB" do not fit the six places as they stand, so packing swaps their
    // prefix and unpacking has to restore it. The short calls check that the padding blanks are
    // trimmed at both ends.
    for (const char *call : {"3DA0XYZ", "3XY1AB", "Q1ABC", "0A9XYZ", "Q9XY", "0Q1ZZ", "A1", "Z9", "Q1ABC/P"}) {
        bool portable = false;
        const quint32 n = Varicode::packCallsign(QString::fromLatin1(call), &portable);
        ASSERT_NE(n, 0u) << call;
        EXPECT_EQ(Varicode::unpackCallsign(n, portable), QString::fromLatin1(call));
    }
    // A real callsign of "Q" and a letter comes back with "3X" in front.
    EXPECT_EQ(Varicode::unpackCallsign(Varicode::packCallsign("QA1B", nullptr), false), "3XA1B");
}

TEST(VaricodeFields, ValidAndCompoundCallsigns)
{
    // Valid and compound are separate answers. "Q1ABC/P" is valid but not compound because "/P"
    // travels as a flag, whereas "Q1ABC/M" needs the compound form. "FN20" also passes as a
    // callsign, so callers that may meet a grid must sort it out themselves.
    struct Case
    {
        const char *text;
        bool valid;
        bool compound;
    };
    const Case cases[] = {
        {"Q1ABC", true, false},    {"Q1ABC/P", true, false},
        {"Q1ABC/M", true, true},   {"VE3/0A9XYZ", true, true},
        {"DX/0A9XYZ", true, true}, {"/Q1ABC", true, true},
        {"@GROUPX", true, true},   {"FN20", true, true},
        {"@ALLCALL", true, false}, {"<....>", true, false},
        {"ABC", false, false},     {"Q1", false, false},
        {"q1abc", false, false},   {"VE3/0A9XYZ/QRP", false, false},
        {"@ZEL/X", false, false},  {"@", false, false},
        {"", false, false},        {"0A9XYZ", true, false},
        {"3DA0XYZ", true, true},   {"Q1ABC ", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Starting from the opposite value shows that the flag is written for rejected texts too.
        bool compound = !c.compound;
        EXPECT_EQ(Varicode::isValidCallsign(QString::fromLatin1(c.text), &compound), c.valid);
        EXPECT_EQ(compound, c.compound);
    }
    // isCompoundCallsign() answers true for "@ALLCALL", where the compound flag of
    // isValidCallsign() above is false, so the two cannot be swapped for each other.
    EXPECT_TRUE(Varicode::isCompoundCallsign("@ALLCALL"));
    EXPECT_TRUE(Varicode::isCompoundCallsign("@GROUPX"));
    EXPECT_FALSE(Varicode::isCompoundCallsign("<....>"));
    EXPECT_FALSE(Varicode::isCompoundCallsign("Q1ABC"));
    EXPECT_TRUE(Varicode::isCompoundCallsign("VE3/0A9XYZ"));

    // The comparison is exact and in upper case, so "@aprsis" is not matched against the refused
    // names.
    EXPECT_FALSE(Varicode::isGroupAllowed("@APRSIS"));
    EXPECT_FALSE(Varicode::isGroupAllowed("@ZELNET"));
    EXPECT_TRUE(Varicode::isGroupAllowed("@aprsis"));
    EXPECT_TRUE(Varicode::isGroupAllowed("@ALLCALL"));
}

TEST(VaricodeFields, ParseCallsignsAndGrids)
{
    // The grid "FN20" is left out even though isValidCallsign() accepts it. Order and duplicates
    // are kept, and a colon after a callsign is dropped.
    EXPECT_EQ(Varicode::parseCallsigns("Q1ABC DE VE3/0A9XYZ FN20"), QStringList({"Q1ABC", "VE3/0A9XYZ"}));
    EXPECT_EQ(Varicode::parseCallsigns("@ALLCALL Q1ABC: SNR? -12"), QStringList({"@ALLCALL", "Q1ABC"}));
    EXPECT_EQ(Varicode::parseCallsigns("Q1ABC Q1ABC"), QStringList({"Q1ABC", "Q1ABC"}));
    EXPECT_TRUE(Varicode::parseCallsigns("").isEmpty());

    // "RR73" has the shape of a grid square but is a sign-off in common use, so it is not
    // reported.
    EXPECT_EQ(Varicode::parseGrids("RR73 FN20 DE Q1ABC"), QStringList({"FN20"}));
    EXPECT_EQ(Varicode::parseGrids("AT FN20AB"), QStringList({"FN20AB"}));
    EXPECT_TRUE(Varicode::parseGrids("fn20").isEmpty());
    EXPECT_EQ(Varicode::parseGrids("JO65 JO65"), QStringList({"JO65", "JO65"}));
}

TEST(VaricodeFields, AlphaNumeric50)
{
    struct Case
    {
        const char *in;
        const char *out;
    };
    // The layout is three characters, an optional slash, three characters, an optional slash and
    // three characters. A slash elsewhere uses up a character place, so "Q9XY/0A9XYZ" loses its
    // last two letters. An "@" past the first place carries into its neighbour, which turns "A@B"
    // into "B0B". Lower-case letters are dropped.
    for (const Case &c :
         {Case{"VE3/0A9XYZ", "VE3/0A9XYZ"}, Case{"0A9XYZ/QRP", "0A9XYZ/QRP"}, Case{"0A9XYZ/P", "0A9XYZ/P"},
          Case{"@ALLCALL", "@ALLCALL"}, Case{"ABC", "ABC"}, Case{"Q9XY/0A9XYZ", "Q9XY/0A9X"}, Case{"A@B", "B0B"},
          Case{"qa9xyz/p", "9/"}, Case{"", ""}, Case{"@GROUPX", "@GROUPX"}}) {
        const quint64 v = Varicode::packAlphaNumeric50(QString::fromLatin1(c.in));
        EXPECT_LT(v, 1ull << 50) << c.in;
        EXPECT_EQ(Varicode::unpackAlphaNumeric50(v), QString::fromLatin1(c.out)) << c.in;
    }
    // Nine characters and two slashes make at most 11, even for a value with all 50 bits set.
    EXPECT_EQ(Varicode::unpackAlphaNumeric50((1ull << 50) - 1).size() <= 11, true);

    bool flag = false;
    const quint32 v22 = Varicode::packAlphaNumeric22("AB1", true);
    // Four places of 38 values and one flag give 38*38*38*38*2 = 4170272 values, so the highest is
    // 4170271, which fits in 22 bits.
    EXPECT_LE(v22, 4170271u);
    // The unused fourth place comes back as a blank here, unlike in the 50-bit form, where blanks
    // are removed.
    EXPECT_EQ(Varicode::unpackAlphaNumeric22(v22, &flag), "AB1 ");
    EXPECT_TRUE(flag);
}

TEST(VaricodeFields, GridExamples)
{
    struct Case
    {
        const char *text;
        quint16 number;
    };
    // Only the first four characters count, so "FN20AB" packs like "FN20". 32767, all 15 bits set,
    // stands for no grid.
    for (const Case &c :
         {Case{"FN20", 22990}, Case{"fn20", 22990}, Case{" FN20 ", 22990}, Case{"FN20AB", 22990}, Case{"FN2", 32767},
          Case{"", 32767}, Case{"AA00", 32220}, Case{"RR99", 179}, Case{"JO65", 15085}})
        EXPECT_EQ(Varicode::packGrid(QString::fromLatin1(c.text)), c.number) << c.text;
    EXPECT_EQ(Varicode::unpackGrid(32767), "");
    EXPECT_EQ(Varicode::unpackGrid(32401), "");
    EXPECT_EQ(Varicode::unpackGrid(0), "RA90");
    // The last square has number 32399. One more wraps round to the text of number 0, and 32401
    // gives no grid.
    EXPECT_EQ(Varicode::unpackGrid(32400), "RA90");
    EXPECT_EQ(Varicode::unpackGrid(22990), "FN20");
    // Longitude counts positive to the west, so 76 is 76 degrees west. The next line gives the
    // same place a full turn away and must match.
    EXPECT_EQ(Varicode::deg2grid(76.f, 40.f), "FN20aa");
    EXPECT_EQ(Varicode::deg2grid(76.f - 360.f, 40.f), "FN20aa");
}

TEST(VaricodeFields, AllGridSquaresRoundTrip)
{
    int count = 0;
    for (char l1 = 'A'; l1 <= 'R'; ++l1)
        for (char l2 = 'A'; l2 <= 'R'; ++l2)
            for (char d1 = '0'; d1 <= '9'; ++d1)
                for (char d2 = '0'; d2 <= '9'; ++d2) {
                    const char sq[5] = {l1, l2, d1, d2, 0};
                    const QString square = QString::fromLatin1(sq);
                    const quint16 n = Varicode::packGrid(square);
                    // The closed form counts two-degree columns down from 179 and one-degree rows
                    // up from 0. For "FN20" the column is 10*5 + 2 = 52, so (179 - 52) * 180 =
                    // 22860, plus row 130 gives 22990.
                    const int closed = (179 - (10 * (l1 - 'A') + (d1 - '0'))) * 180 + (10 * (l2 - 'A') + (d2 - '0'));
                    ASSERT_EQ(n, closed) << sq;
                    ASSERT_EQ(Varicode::unpackGrid(n), square) << sq;
                    ++count;
                }
    // 18 * 18 * 10 * 10 squares, which proves that no loop was cut short.
    EXPECT_EQ(count, 32400);
}

TEST(VaricodeFields, Numbers)
{
    struct Case
    {
        const char *text;
        quint8 value;
        bool ok;
    };
    // The value is limited to -30 to 31 and then raised by 31: -12 gives 19, 99 gives 62 and -40
    // gives 1. Unreadable or overflowing text gives 31, the same as a real 0, so only the ok flag
    // tells them apart. Empty text gives 0.
    for (const Case &c : {Case{"-12", 19, true}, Case{"+5", 36, true}, Case{"99", 62, true}, Case{"-40", 1, true},
                          Case{"", 0, false}, Case{"abc", 31, false}, Case{"12x", 31, false},
                          Case{"99999999999", 31, false}, Case{"31", 62, true}, Case{"-30", 1, true}}) {
        bool ok = !c.ok;
        EXPECT_EQ(Varicode::packNum(QString::fromLatin1(c.text), &ok), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
}

TEST(VaricodeFields, CommandBytes)
{
    bool r = false;
    // Bit 7 marks a command with a number, bit 6 tells command 29 from 25, and the low six bits
    // hold the number: 128 + 19 = 0x93, and 64 more gives 0xD3.
    EXPECT_EQ(Varicode::packCmd(25, 19, &r), 0x93);
    EXPECT_TRUE(r);
    EXPECT_EQ(Varicode::packCmd(29, 19, &r), 0xD3);
    EXPECT_TRUE(r);
    EXPECT_EQ(Varicode::packCmd(9, 0, &r), 9);
    EXPECT_FALSE(r);
    EXPECT_EQ(Varicode::packCmd(200, 0, &r), 200 & 0x7F); // no name: a plain command
    EXPECT_FALSE(r);
    // The number is cut to six bits, so 0xFF becomes 0x3F and cannot spill into bits 6 and 7.
    EXPECT_EQ(Varicode::packCmd(25, 0xFF, nullptr), 0xBF);

    // The odd starting value shows that a plain command sets the number to 0 and does not leave it
    // untouched.
    quint8 n = 77;
    EXPECT_EQ(Varicode::unpackCmd(0xD3, &n), 29);
    EXPECT_EQ(n, 19);
    EXPECT_EQ(Varicode::unpackCmd(0x93, &n), 25);
    EXPECT_EQ(n, 19);
    EXPECT_EQ(Varicode::unpackCmd(9, &n), 9);
    EXPECT_EQ(n, 0);
}

TEST(VaricodeFields, CommandPredicates)
{
    // A command's leading blank is part of its name, so " SNR?" is known and "SNR?" is not. "?"
    // and ">" have no blank because they may follow the callsign directly.
    EXPECT_TRUE(Varicode::isCommandBuffered(" SNR?"));
    EXPECT_TRUE(Varicode::isCommandBuffered(" HEARING"));
    EXPECT_FALSE(Varicode::isCommandBuffered("?"));
    EXPECT_TRUE(Varicode::isCommandBuffered(">"));
    EXPECT_FALSE(Varicode::isCommandBuffered("SNR?"));
    // The result is the checksum width in bits, with 0 for a command sent without one.
    EXPECT_EQ(Varicode::isCommandChecksumed(" MSG"), 16);
    EXPECT_EQ(Varicode::isCommandChecksumed(">"), 16);
    EXPECT_EQ(Varicode::isCommandChecksumed(" GRID"), 0);
    EXPECT_EQ(Varicode::isCommandChecksumed(" SNR?"), 0);
    EXPECT_EQ(Varicode::isCommandChecksumed("MSG"), 0);
    EXPECT_TRUE(Varicode::isCommandAutoreply(" SNR?"));
    EXPECT_TRUE(Varicode::isCommandAutoreply("?"));
    EXPECT_TRUE(Varicode::isCommandAutoreply(" AGN?"));
    EXPECT_FALSE(Varicode::isCommandAutoreply(" HEARING"));
    EXPECT_TRUE(Varicode::isCommandAllowed(" HB"));
    EXPECT_TRUE(Varicode::isCommandAllowed(" "));
    EXPECT_FALSE(Varicode::isCommandAllowed(" snr?"));
    EXPECT_TRUE(Varicode::isSNRCommand(" HEARTBEAT SNR"));
    EXPECT_FALSE(Varicode::isSNRCommand(" SNR?"));
}
