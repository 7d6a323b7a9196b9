// Version texts: the built-in version, the development-build rule and the title texts, which
// follow the application's name and version as the main function sets them.
#include "Version.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <gtest/gtest.h>

TEST(Version, BuiltInTextAndDevelopmentRule)
{
    EXPECT_EQ(version(), "1.0.8");
    EXPECT_TRUE(QRegularExpression{"^[0-9a-f]{8}$"}.match(version_detail::source_revision()).hasMatch())
        << version_detail::source_revision().toStdString();

    struct Case
    {
        char const *built_in;
        char const *expected;
    };
    // clang-format off
    Case const cases[] = {
        {"0.0.0",  "Development Build 0badcafe"},
        {"0.0.0 ", "0.0.0 "},
        {"0.0.00", "0.0.00"},
        {"1.0.8",  "1.0.8"},
        {"",       ""},
    };
    // clang-format on
    for (auto const &c : cases)
        EXPECT_EQ(version_detail::version_text(c.built_in, "0badcafe"), QString{c.expected}) << c.built_in;
}

TEST(Version, TitlesFollowTheApplicationNameAndVersion)
{
    auto const name = QCoreApplication::applicationName();
    auto const ver = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(version());
    QCoreApplication::setApplicationName("Quorvex Max");
    EXPECT_EQ(program_title(), "Quorvex Max 1.0.8");
    QCoreApplication::setApplicationName("Quorvex Max - IC7300");
    EXPECT_EQ(program_title(), "Quorvex Max - IC7300 1.0.8");
    EXPECT_EQ(program_version(), program_title());
    // A name holding "%2" is taken as it stands.
    QCoreApplication::setApplicationName("Rig %2");
    EXPECT_EQ(program_title(), "Rig %2 1.0.8");
    QCoreApplication::setApplicationName(name);
    QCoreApplication::setApplicationVersion(ver);
}
