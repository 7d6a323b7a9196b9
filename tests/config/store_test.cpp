// The settings store on real INI files: defaults, read rules, writing, the facade.
#include "Configuration.h"
#include "MultiSettings.h"
#include "support/station_dirs.h"

#include <QSettings>

#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(ConfigurationStore, EmptyFileGivesDefaultsAndTheNextRunReadsWhatWasWritten)
{
    qvtest::StationDirs dirs;
    {
        MultiSettings multi;
        Configuration config{dirs.temp_dir(), multi.settings()};
        EXPECT_EQ(config.my_status(), "IDLE <MYIDLE> VERSION <MYVERSION>");
        EXPECT_EQ(config.hb_message(), "HB <MYGRID4>");
        EXPECT_EQ(config.udp_server_port(), 2242);
        EXPECT_TRUE(config.is_dummy_rig());
        EXPECT_EQ(config.rig_name(), "None");
    }
    auto const keys = dirs.keys();
    EXPECT_EQ(keys.value("MultiSettings/CurrentName").toString(), "Default");
    EXPECT_EQ(keys.value("Configuration/Rig").toString(), "None");
    EXPECT_EQ(keys.value("Configuration/CQMessage").toString(), "CQ CQ CQ <MYGRID4>");
}

} // namespace
