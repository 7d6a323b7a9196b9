// Choosing the sound devices against the test PulseAudio server (tools/test-services.sh): a
// sink and a capture source, two sinks sharing one description ("ZEL_TWIN", names zel_twin.a and
// zel_twin.b) and a one-channel sink ("ZEL_MONO"). Skips without the server.
#include "artifacts.h"
#include "support/settings_dialog.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QMediaDevices>
#include <QStandardItemModel>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

using qvtest::SettingsDialog;

// Puts the keys into the "Configuration" group of the station's ini file. The settings object is
// local, so its destructor has written the file by the time the function returns. Tests call this
// after constructing SettingsDialog, which supplies dirs, and before start(), so that the stored
// values are there when the dialog loads.
void write_configuration(qvtest::StationDirs const &dirs, QMap<QString, QVariant> const &keys)
{
    QSettings settings{dirs.ini_path(), QSettings::IniFormat};
    settings.beginGroup("Configuration");
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        settings.setValue(it.key(), it.value());
}

// Station keys for the tests that need more than sound settings in the file. The map is const and
// shared, so a test that adds device keys works on its own copy.
QMap<QString, QVariant> const usable_station{
    {"MyCall", "K1ABC"}, {"MyGrid", "FN42"}, {"HBMessage", "HB <MYGRID4>"}, {"CQMessage", "CQ CQ CQ <MYGRID4>"}};

class SoundDevices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An unset variable and an empty one both count as no server. GTEST_SKIP() returns from
        // SetUp(), and the test body is then not run.
        if (qEnvironmentVariableIsEmpty("QV_PULSE_SINK"))
            GTEST_SKIP() << "no test PulseAudio server";
        // Keyed by identifier, not by description, because the twins share a description and one
        // would overwrite the other.
        for (auto const &device : QMediaDevices::audioOutputs())
            outputs[QString::fromUtf8(device.id())] = device;
        if (!outputs.contains("zel_twin.a") || !outputs.contains("zel_mono"))
            GTEST_SKIP() << "the test server lacks the twin and mono sinks";
    }

    // Lists the rows in box order, so a position found with indexOf() in the result can be passed
    // straight to setCurrentIndex(), as long as the box is not refilled in between.
    QStringList items(QComboBox *box) const
    {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    }
    // Reads the enabled state from the items, which needs the box to use a QStandardItemModel, the
    // kind a QComboBox creates by itself. Disabled rows are left out, so positions in this list
    // need not match box rows.
    QStringList enabled_rows(QComboBox *box) const
    {
        QStringList rows;
        auto *model = qobject_cast<QStandardItemModel *>(box->model());
        for (int i = 0; i < model->rowCount(); ++i)
            if (model->item(i)->isEnabled())
                rows << model->item(i)->text();
        return rows;
    }

    QMap<QString, QAudioDevice> outputs;
};

TEST_F(SoundDevices, StoredIdentifierWinsOverItsDescription)
{
    SettingsDialog d;
    // The identifier names the second twin while the stored name fits neither, so the device can
    // be found by identifier alone.
    write_configuration(d.dirs, {{"SoundOutId", QByteArray{"zel_twin.b"}},
                                 {"SoundOutName", "A description that changed"},
                                 {"AudioOutputChannel", " left "}});
    d.start();
    EXPECT_EQ(d.config->audio_output_device().id(), "zel_twin.b");
    // The file holds " left ", in lower case with spaces around it; loading has to trim it and
    // ignore case to arrive at Left.
    EXPECT_EQ(d.config->audio_output_channel(), AudioDevice::Left);
    auto *box = d.w<QComboBox>("sound_output_combo_box");
    EXPECT_EQ(items(box), QStringList{"ZEL_TWIN"}); // one item until the list is opened
    EXPECT_EQ(d.w<QComboBox>("sound_output_channel_combo_box")->currentText(), "Left");
    // a second opening finds the committed device unchanged: no search, the box keeps its item
    d.log->entries.clear();
    d.store().initialize_models();
    // The log was emptied just before, so an entry found here would come from the second
    // initialize_models().
    EXPECT_FALSE(d.log->entries.contains("enumerating_audio_devices()"));
    EXPECT_EQ(items(box), QStringList{"ZEL_TWIN"});
}

TEST_F(SoundDevices, GoneIdentifierFallsBackToTheDescriptionAndIsWrittenBack)
{
    SettingsDialog d;
    write_configuration(d.dirs, {{"SoundOutId", QByteArray{"zel_gone"}}, {"SoundOutName", "ZEL_TWIN"}});
    d.start();
    auto const chosen = d.config->audio_output_device().id();
    // Both twins carry the stored description, so either is a valid match; the next check compares
    // the file with the one really chosen.
    EXPECT_TRUE(chosen == "zel_twin.a" || chosen == "zel_twin.b") << chosen.toStdString();
    EXPECT_EQ(d.settings().value("Configuration/SoundOutId").toByteArray(), chosen); // at once
}

TEST_F(SoundDevices, NothingStoredLeavesTheBoxEmptyAndWritesNothing)
{
    SettingsDialog d;
    write_configuration(d.dirs, usable_station);
    d.start();
    EXPECT_TRUE(d.config->audio_output_device().isNull());
    EXPECT_EQ(d.w<QComboBox>("sound_output_combo_box")->count(), 0);
    d.stop();
    // Read after stop(), so a key written while the dialog was closing down would be caught as
    // well.
    QSettings file{d.dirs.ini_path(), QSettings::IniFormat};
    for (auto const *key : {"SoundOutId", "SoundOutName", "AudioOutputChannel", "NotificationSoundOutId"})
        EXPECT_FALSE(file.contains(QString{"Configuration/"} + key)) << key;
}

// Devices sharing a description get the end of their identifier added: zel_twin.a is listed as
// "ZEL_TWIN (a)". A description that occurs once, such as ZEL_MONO, stays as it is.
TEST_F(SoundDevices, FullListLabelsTwinsByTheTailOfTheirIdentifiers)
{
    SettingsDialog d;
    d.start();
    auto *box = d.w<QComboBox>("sound_output_combo_box");
    d.w<QTabWidget>("configuration_tabs")->setCurrentIndex(2);
    d.store().show();
    box->showPopup(); // fills the list
    ASSERT_TRUE(qvtest::waitFor([box] { return box->view()->isVisible(); }));
    auto const labels = items(box);
    EXPECT_TRUE(labels.contains("ZEL_TWIN (a)")) << labels.join(" | ").toStdString();
    EXPECT_TRUE(labels.contains("ZEL_TWIN (b)"));
    EXPECT_TRUE(labels.contains("ZEL_MONO"));
    EXPECT_TRUE(labels.contains("ZEL_TX"));
    EXPECT_EQ(box->currentIndex(), 0); // nothing chosen before: the first
    qvtest::saveScreenshot(box->view()->window(), "settings_output_devices_open");
    box->hidePopup();
    box->setCurrentIndex(labels.indexOf("ZEL_TWIN (b)"));
    qvtest::saveScreenshot(&d.store(), "settings_audio_page");
    d.store().hide();
}

TEST_F(SoundDevices, ChannelRowsFollowTheDevicesChannels)
{
    SettingsDialog d;
    d.start();
    auto *box = d.w<QComboBox>("sound_output_combo_box");
    auto *channels = d.w<QComboBox>("sound_output_channel_combo_box");
    // Opening and closing the popup fills the box with the full list. Without it the device looked
    // up next could be missing, indexOf() would give -1, and setCurrentIndex(-1) would clear the
    // selection.
    box->showPopup();
    box->hidePopup();
    box->setCurrentIndex(items(box).indexOf("ZEL_TWIN (a)"));
    EXPECT_EQ(enabled_rows(channels), (QStringList{"Left", "Right", "Both"}));
    box->setCurrentIndex(items(box).indexOf("ZEL_MONO"));
    EXPECT_EQ(enabled_rows(channels), QStringList{"Mono"});
    // input: never "Both"
    auto *input = d.w<QComboBox>("sound_input_combo_box");
    input->showPopup();
    input->hidePopup();
    input->setCurrentIndex(items(input).indexOf("ZEL_RX"));
    EXPECT_EQ(enabled_rows(d.w<QComboBox>("sound_input_channel_combo_box")), (QStringList{"Left", "Right"}));
}

TEST_F(SoundDevices, MissingDeviceShowsAPlaceholderUntilTheListIsOpened)
{
    SettingsDialog d;
    auto keys = usable_station;
    keys["SoundOutId"] = QByteArray{"zel_gone"};
    keys["SoundOutName"] = "Gone Card";
    keys["SoundInId"] = QByteArray{"zel_rx"};
    keys["SoundInName"] = "ZEL_RX";
    keys["NotificationSoundOutId"] = QByteArray{"zel_tx"};
    keys["NotificationSoundOutName"] = "ZEL_TX";
    write_configuration(d.dirs, keys);
    d.start();
    auto *box = d.w<QComboBox>("sound_output_combo_box");
    // The comparison is with the whole list, so a placeholder added again at each opening would
    // fail in the second round.
    for (int opening = 0; opening < 3; ++opening) {
        d.store().initialize_models(); // every opening searches again; one placeholder stays
        EXPECT_EQ(items(box), QStringList{"Gone Card (Not found)"});
    }
    // The placeholder row carries a null device, so selecting it cannot pass for a choice of real
    // hardware.
    EXPECT_TRUE(box->currentData().value<QAudioDevice>().isNull());
    EXPECT_TRUE(d.config->audio_output_device().isNull());
    auto const report = d.store().build_diagnostics_text();
    // The line breaks and the indent are part of the search text, so it has to match a whole line
    // of the report, not the tail of a longer label.
    EXPECT_TRUE(report.contains("\n  Output:       <none>\n"));
    EXPECT_TRUE(report.contains("\n  Input:        ZEL_RX | zel_rx\n"));
    box->showPopup();
    box->hidePopup();
    EXPECT_GT(box->count(), 1);
    EXPECT_FALSE(items(box).contains("Gone Card (Not found)"));
    EXPECT_EQ(box->currentIndex(), 0);
}

TEST_F(SoundDevices, AcceptCommitsChoicesAndSetsRestartFlags)
{
    SettingsDialog d;
    auto keys = usable_station;
    keys["SoundInId"] = QByteArray{"zel_rx"};
    keys["SoundInName"] = "ZEL_RX";
    keys["AudioInputChannel"] = "Left";
    keys["SoundOutId"] = QByteArray{"zel_tx"};
    keys["SoundOutName"] = "ZEL_TX";
    keys["NotificationSoundOutId"] = QByteArray{"zel_tx"};
    keys["NotificationSoundOutName"] = "ZEL_TX";
    write_configuration(d.dirs, keys);
    d.start();
    // Accepting without a change sets the baseline: the stored devices equal the selected ones, so
    // no stream needs a restart.
    ASSERT_EQ(d.run([] {}), QDialog::Accepted);
    EXPECT_FALSE(d.config->restart_audio_input()); // same device, same channel
    EXPECT_FALSE(d.config->restart_audio_output());
    EXPECT_FALSE(d.config->restart_notification_audio_output());

    ASSERT_EQ(d.run([&] {
        auto *out = d.w<QComboBox>("sound_output_combo_box");
        out->showPopup();
        out->hidePopup();
        out->setCurrentIndex(items(out).indexOf("ZEL_TWIN (a)"));
        // The enum value doubles as the row number here, so the rows of the channel box must keep
        // the order of AudioDevice's values.
        d.w<QComboBox>("sound_input_channel_combo_box")->setCurrentIndex(AudioDevice::Right);
    }),
              QDialog::Accepted);
    EXPECT_TRUE(d.config->restart_audio_input());
    EXPECT_TRUE(d.config->restart_audio_output());
    EXPECT_FALSE(d.config->restart_notification_audio_output());
    EXPECT_EQ(d.config->audio_output_device().id(), "zel_twin.a");
    EXPECT_EQ(d.config->audio_input_channel(), AudioDevice::Right);
    // Writes pending changes out before a second QSettings object reads the same file.
    d.settings().sync();
    QSettings file{d.dirs.ini_path(), QSettings::IniFormat};
    EXPECT_EQ(file.value("Configuration/SoundOutId").toByteArray(), "zel_twin.a");
    EXPECT_EQ(file.value("Configuration/SoundOutName").toString(), "ZEL_TWIN");
    EXPECT_EQ(file.value("Configuration/AudioInputChannel").toString(), "Right");

    // a failed stream drops the committed device; the next loading searches for it again
    d.config->invalidate_audio_output_device("stream error");
    EXPECT_TRUE(d.config->audio_output_device().isNull());
    // Loading finds the device again by its stored identifier, and commit_pending_audio() then
    // makes it the configured one, so the two calls go in this order.
    d.store().initialize_models();
    d.store().commit_pending_audio();
    EXPECT_EQ(d.config->audio_output_device().id(), "zel_twin.a");
}

} // namespace
