// Driving the settings dialog's editors in tests: their context actions, the file dialogs and
// boxes they open (answered through the modal helper), and the independent ".qrg" peer.
#pragma once
#include "FrequencyList.h"
#include "modal_helper.h"

#include <QAction>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace qvtest {

// The context action of a view with this text.
inline QAction *action_of(QWidget *view, QString const &text)
{
    for (auto *action : view->actions())
        if (action->text() == text)
            return action;
    ADD_FAILURE() << "no action " << text.toStdString();
    return nullptr;
}

// The texts of the actions a view shows now.
inline QStringList visible_actions(QWidget *view)
{
    QStringList texts;
    for (auto *action : view->actions())
        if (action->isVisible())
            texts << action->text();
    return texts;
}

// Answers a file dialog with a path, under a name filter when one is given (by its index).
inline ModalGuard::Action choose_file(QString const &path, int name_filter = -1)
{
    return [path, name_filter](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        if (!dialog) {
            ADD_FAILURE() << "no file dialog but " << w->metaObject()->className();
            ModalGuard::reject(w);
            return;
        }
        if (name_filter >= 0)
            dialog->selectNameFilter(dialog->nameFilters().value(name_filter));
        // typed into the name field, as the operator would: selectFile leaves a focused field alone
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!name) {
            ADD_FAILURE() << "no file name field";
            ModalGuard::reject(w);
            return;
        }
        name->clear();
        QTest::keyClicks(name, path);
        QTest::keyClick(name, Qt::Key_Return);
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the file dialog took no " << path.toStdString();
            ModalGuard::reject(w);
        }
    };
}

// Answers a message box by a button, noting its icon.
inline ModalGuard::Action click_noting_icon(QString const &button, QMessageBox::Icon *icon)
{
    return [button, icon](QWidget *w) {
        if (auto *box = qobject_cast<QMessageBox *>(w))
            *icon = box->icon();
        if (!clickButton(w, button))
            ModalGuard::reject(w);
    };
}

// The ".qrg" peer on PyQt6.
inline QByteArray run_qrg_peer(QStringList const &arguments)
{
    QProcess peer;
    peer.start(QStringLiteral(QV_PYQT6_PYTHON), QStringList{QStringLiteral(QV_QRG_PEER_SCRIPT)} + arguments);
    if (!peer.waitForFinished(120000) || peer.exitStatus() != QProcess::NormalExit || peer.exitCode() != 0) {
        ADD_FAILURE() << "qrg peer " << arguments.join(' ').toStdString() << ": "
                      << peer.readAllStandardError().toStdString();
        return {};
    }
    return peer.readAllStandardOutput();
}

// A file as the peer reads it.
struct PeerFile
{
    quint32 magic{0};
    int version{0};
    FrequencyList_v3::FrequencyItems items;
    QList<bool> null_descriptions;
    int bytes_left{-1};
    bool ok{false};
};

inline PeerFile peer_read(QString const &path)
{
    PeerFile file;
    auto const json = QJsonDocument::fromJson(run_qrg_peer({QStringLiteral("read"), path})).object();
    file.magic = quint32(json.value("magic").toDouble());
    file.version = json.value("version").toInt();
    file.bytes_left = json.value("left").toInt(-1);
    file.ok = json.value("ok").toBool();
    for (auto const &value : json.value("items").toArray()) {
        auto const item = value.toObject();
        auto const description = item.value("description");
        auto const region = item.value("region").toString();
        file.items << FrequencyList_v3::Item{Radio::Frequency(item.value("frequency").toInteger()),
                                             item.value("mode").toString() == QLatin1String("ZEL") ? Modes::ZEL
                                                                                                   : Modes::ALL,
                                             region == QLatin1String("R1")   ? IARURegions::R1
                                             : region == QLatin1String("R2") ? IARURegions::R2
                                             : region == QLatin1String("R3") ? IARURegions::R3
                                                                             : IARURegions::ALL,
                                             description.toString()};
        file.null_descriptions << description.isNull();
    }
    return file;
}

} // namespace qvtest

inline void PrintTo(FrequencyList_v3::Item const &item, std::ostream *os)
{
    *os << "{" << item.frequency_ << " Hz, mode " << int(item.mode_) << ", region " << int(item.region_) << ", "
        << (item.description_.isNull() ? std::string{"null"} : '"' + item.description_.toStdString() + '"') << "}";
}
