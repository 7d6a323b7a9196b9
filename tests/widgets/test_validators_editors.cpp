// Callsign and locator validators (with the cursor they may move) and the frequency line edits,
// also typed into for real.
#include "FrequencyLineEdit.h"
#include "validators.h"

#include <QLineEdit>
#include <QLocale>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// Runs tables of input text and cursor position through the validators and compares the verdict,
// the text and the cursor left behind. The validator tests share one helper that walks such a
// table, and the locator rules are then tried with simulated key presses. The frequency test works
// in both directions: hertz become text in MHz, and text is read back as hertz. A failed
// expectation does not stop a table, so one run reports each wrong row.
struct Case
{
    char const *input;
    int cursor;
    QValidator::State state;
    char const *shown;
    int cursor_after;
};

void check(QValidator const &validator, std::initializer_list<Case> cases, char const *what)
{
    for (auto const &c : cases) {
        // validate() takes text and cursor by reference and may rewrite both, so each row works on
        // its own copies; this is how "k1abc" comes back as "K1ABC".
        QString text = c.input;
        int pos = c.cursor;
        EXPECT_EQ(validator.validate(text, pos), c.state) << what << " " << c.input << " @" << c.cursor;
        EXPECT_EQ(text, QString{c.shown}) << what << " " << c.input;
        EXPECT_EQ(pos, c.cursor_after) << what << " " << c.input;
    }
}

constexpr auto Invalid = QValidator::Invalid;
constexpr auto Intermediate = QValidator::Intermediate;
constexpr auto Acceptable = QValidator::Acceptable;
} // namespace

TEST(Validators, Callsigns)
{
    CallsignValidator compound{nullptr, true};
    check(compound,
          {
              {"k1abc/p", 7, Acceptable, "K1ABC/P", 7},
              {"VE3/K1ABC/P", 3, Acceptable, "VE3/K1ABC/P", 3},
              {"A/B/C/D", 7, Invalid, "A/B/C/D", 7},
              {"", 0, Intermediate, "", 0},
              {"K1-ABC", 3, Invalid, "K1-ABC", 6}, // the cursor moves to the end
              {"k1 abc", 2, Invalid, "K1 ABC", 6},
          },
          "compound");
    CallsignValidator plain{nullptr, false};
    check(plain,
          {
              {"K1ABC/P", 7, Invalid, "K1ABC/P", 7},
              {"k1abc", 5, Acceptable, "K1ABC", 5},
          },
          "plain");
}

TEST(Validators, Locators)
{
    // The template arguments are the least and greatest number of character pairs: "FN" (one pair)
    // is Intermediate, "FN42" (two) passes, twelve characters (six) pass and a thirteenth is
    // Invalid.
    Maidenhead::Validator<2, 6> six;
    check(six,
          {
              {"fn42", 4, Acceptable, "FN42", 4},
              {"FN4", 3, Intermediate, "FN4", 3},
              {"FN", 2, Intermediate, "FN", 2},
              {"", 0, Intermediate, "", 0},
              {"FN42AB12CD34", 12, Acceptable, "FN42AB12CD34", 12},
              {"FN42AB12CD345", 13, Invalid, "FN42AB12CD345", 13},
              {"FS42", 2, Invalid, "FS42", 2},      // cursor after the S
              {"FS42", 1, Intermediate, "FS42", 1}, // cursor before the S
              {"FN42AX", 6, Acceptable, "FN42AX", 6},
              {"FN4A", 4, Invalid, "FN4A", 4},
          },
          "six pairs");
    Maidenhead::Validator<2, 3> three;
    // The verdict depends on the cursor: "FN42AY" is Invalid with the cursor after the Y, but
    // Intermediate with the cursor before it.
    check(three,
          {
              {"FN42AB", 6, Acceptable, "FN42AB", 6},
              {"FN42AB1", 7, Invalid, "FN42AB1", 7},
              {"FN42AY", 6, Invalid, "FN42AY", 6},
              {"FN42AY", 5, Intermediate, "FN42AY", 5},
          },
          "three pairs");

    // On a real line edit: lower case shows upper case, invalid keys are refused.
    QLineEdit grid;
    grid.setValidator(&six);
    // The "s" is refused at the fourth place, so the "2" typed after it lands there and completes
    // "FN42".
    QTest::keyClicks(&grid, "fn4s2");
    EXPECT_EQ(grid.text(), "FN42");
    EXPECT_TRUE(grid.hasAcceptableInput());
    grid.setValidator(nullptr);
}

TEST(FrequencyEditors, MHzTextAndHertz)
{
    // The default locale is process-wide and is set before the edits are built, because the
    // expected texts need a point as decimal separator.
    QLocale::setDefault(QLocale::c());
    FrequencyLineEdit edit;
    edit.frequency(14078000);
    EXPECT_EQ(edit.text(), "14.078000");
    EXPECT_EQ(edit.frequency(), 14078000u);
    edit.setText("14.078");
    EXPECT_EQ(edit.frequency(), 14078000u);
    // setText() does not enforce the validator, so empty and unparsable text can get in; both read
    // as 0.
    edit.setText("");
    EXPECT_EQ(edit.frequency(), 0u);
    edit.setText("garbage");
    EXPECT_EQ(edit.frequency(), 0u);
    EXPECT_EQ(edit.metaObject()->userProperty().name(), QByteArray{"frequency"});
    EXPECT_EQ(edit.property("frequency").toULongLong(), 0u);
    edit.setProperty("frequency", QVariant::fromValue<qulonglong>(7078000));
    EXPECT_EQ(edit.text(), "7.078000");

    FrequencyDeltaLineEdit delta;
    delta.frequency_delta(-1500);
    EXPECT_EQ(delta.text(), "-0.001500");
    EXPECT_EQ(delta.frequency_delta(), -1500);
    EXPECT_EQ(delta.metaObject()->userProperty().name(), QByteArray{"frequency_delta"});

    // Typed for real: the validator refuses a minus, a seventh decimal and letters.
    FrequencyLineEdit typed;
    QTest::keyClicks(&typed, "-7.0740001x");
    EXPECT_EQ(typed.text(), "7.074000");
    EXPECT_EQ(typed.frequency(), 7074000u);
    FrequencyDeltaLineEdit typed_delta;
    QTest::keyClicks(&typed_delta, "-0.0015");
    EXPECT_EQ(typed_delta.frequency_delta(), -1500);

    struct Case
    {
        char const *text;
        QValidator::State state;
    };
    // 1844674407371 lies just above the accepted value before it, yet is Intermediate, so typing
    // it is not blocked.
    Case const cases[] = {
        {"14.078", Acceptable}, {"1844674407370.955", Acceptable}, {"1844674407371", Intermediate},
        {"-1", Invalid},        {"14.0780001", Invalid},           {"", Intermediate},
    };
    for (auto const &c : cases) {
        QString text = c.text;
        int pos = int(text.size());
        EXPECT_EQ(edit.validator()->validate(text, pos), c.state) << c.text;
    }
}
