// The sample activity mode in the real window offscreen: only an instance whose name contains
// "dummy" fills its views with the fixed sample traffic, its inbox file and group; the scripted
// exchange is logged and stored but never answered on the air; an inbox file that does not open
// skips only its own step.
#include "artifacts.h"
#include "views_fixture.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using qvtest::ViewsWindow;

TEST(SampleMode, OnlyDummyInstancesFillTheViews)
{
    struct Case
    {
        char const *name;
        bool blockInbox; // a folder where the inbox file would go
        bool sample;
    };
    Case const cases[] = {
        {"qv-dummy", false, true},
        {"qv-Dummy", false, false},
        {"qv-plain", false, false},
        {"qv-dummy", true, true},
    };
    for (Case const &c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.blockInbox ? " blocked inbox" : ""));
        ViewsWindow v{QString::fromLatin1(c.name)};
        // Blocked before the start: the window runs its own steps half a second after it starts,
        // which a slow start may already have passed.
        QString const testDb = QDir{v.fixture().dataDir()}.absoluteFilePath("test.db3");
        if (c.blockInbox) {
            ASSERT_TRUE(QDir().mkpath(testDb));
        }
        auto &w = v.start();
        ASSERT_EQ(testDb, w.m_config->writeable_data_dir().absoluteFilePath("test.db3"));
        bool const autoreply = w.ui->actionModeAutoreply->isChecked();
        // Run both steps now on the test clock (again, if the window's own timers already ran them).
        w.initializeDummyData();
        w.initializeGroupMessage();
        if (!c.sample) {
            EXPECT_TRUE(w.m_callActivity.isEmpty());
            EXPECT_TRUE(w.m_bandActivity.isEmpty());
            EXPECT_FALSE(w.m_config->my_groups().contains("@GROUP42"));
            EXPECT_FALSE(QFileInfo::exists(testDb));
            continue;
        }
        EXPECT_EQ(w.m_callActivity.size(), 14);
        EXPECT_GE(v.band()->rowCount(), 14);
        EXPECT_EQ(v.stationCalls().size(), 14);
        EXPECT_TRUE(w.m_config->my_groups().contains("@GROUP42"));
        int const groups = v.calls()->findItems("@GROUP42", Qt::MatchExactly).size();
        EXPECT_EQ(groups, 1);
        EXPECT_FALSE(w.ui->textEditRX->toPlainText().isEmpty());
        EXPECT_EQ(QFileInfo(testDb).isDir(), c.blockInbox);
        // Nothing of the exchange waits to go on the air, and the switches are back.
        EXPECT_TRUE(w.m_txQueue.isEmpty());
        EXPECT_EQ(w.ui->actionModeAutoreply->isChecked(), autoreply);
        // Twice changes nothing: the group stays single.
        w.initializeGroupMessage();
        EXPECT_EQ(v.calls()->findItems("@GROUP42", Qt::MatchExactly).size(), 1);
        EXPECT_TRUE(w.m_txQueue.isEmpty());
        if (!c.blockInbox) {
            qvtest::saveScreenshot(&w,
                                   QStringLiteral("sample_mode_x%1").arg(qEnvironmentVariable("QT_SCALE_FACTOR", "1")));
        }
    }
}

} // namespace
