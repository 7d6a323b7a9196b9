// The lazily filled combo box and the combo box of check boxes, driven as an operator would:
// opening and closing the list, pressing entries, clicking the closed box's text.
#include "CheckableItemComboBox.h"
#include "LazyFillComboBox.h"
#include "artifacts.h"
#include "qt_wait.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(LazyFillComboBox, AnnouncesOpeningBeforeTheListShowsAndClosingAfter)
{
    LazyFillComboBox box;
    box.addItem("one");
    box.show();
    QStringList order;
    QObject::connect(&box, &LazyFillComboBox::about_to_show_popup, [&] {
        order << QString{"about to show, visible %1"}.arg(box.view()->isVisible());
        box.addItem("filled late"); // what the owner adds now is in the list that opens
    });
    QObject::connect(&box, &LazyFillComboBox::popup_hidden,
                     [&] { order << QString{"hidden, visible %1"}.arg(box.view()->isVisible()); });
    box.showPopup();
    ASSERT_TRUE(qvtest::waitFor([&] { return box.view()->isVisible(); }));
    EXPECT_EQ(box.count(), 2);
    box.hidePopup();
    EXPECT_EQ(order, (QStringList{"about to show, visible 0", "hidden, visible 0"}));
}

TEST(CheckableItemComboBox, TickedValuesShowInTheClosedBox)
{
    CheckableItemComboBox box;
    box.resize(320, box.sizeHint().height());
    auto *a = box.addCheckItem("Loopback", "lo", Qt::Checked);
    box.addCheckItem("Ethernet", "eth0", Qt::Unchecked);
    box.addCheckItem("Wireless", "wlan0", Qt::Checked);
    EXPECT_EQ(box.lineEdit()->text(), "lo, wlan0"); // system names, in list order
    EXPECT_EQ(a->flags(), Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    EXPECT_EQ(a->data(CheckableItemComboBox::value_role).toString(), "lo");
    EXPECT_TRUE(box.lineEdit()->isReadOnly());

    box.item_pressed(box.model()->index(0, 0));
    EXPECT_EQ(box.lineEdit()->text(), "wlan0");
    box.item_pressed(box.model()->index(1, 0));
    EXPECT_EQ(box.lineEdit()->text(), "eth0, wlan0");
    // an entry in another state than checked or unchecked becomes checked
    qobject_cast<QStandardItemModel *>(box.model())->item(0)->setCheckState(Qt::PartiallyChecked);
    box.item_pressed(box.model()->index(0, 0));
    EXPECT_EQ(box.lineEdit()->text(), "lo, eth0, wlan0");
    box.show();
    qvtest::saveScreenshot(&box, "checkable_combo_closed");
}

TEST(CheckableItemComboBox, ClickOnTheTextOpensTheListAndAPressToggles)
{
    CheckableItemComboBox box;
    box.resize(320, box.sizeHint().height());
    box.addCheckItem("Loopback", "lo", Qt::Checked);
    box.addCheckItem("Ethernet", "eth0", Qt::Unchecked);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    QSignalSpy opening{&box, &LazyFillComboBox::about_to_show_popup};
    QTest::mouseClick(box.lineEdit(), Qt::LeftButton, {}, box.lineEdit()->rect().center());
    ASSERT_TRUE(qvtest::waitFor([&] { return box.view()->isVisible(); }));
    EXPECT_EQ(opening.count(), 1);
    EXPECT_TRUE(box.lineEdit()->selectedText().isEmpty());

    auto *view = box.view();
    auto const second = view->visualRect(box.model()->index(1, 0)).center();
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, second);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, second);
    EXPECT_EQ(box.lineEdit()->text(), "lo, eth0");
    EXPECT_TRUE(view->isVisible()); // the list stays open for more
    qvtest::saveScreenshot(view->window(), "checkable_combo_open");
    box.hidePopup();
}

} // namespace
