#pragma once
// Operating modes of working frequencies (or all modes), with a list model for combo boxes.
// Stored and streamed by enumerator name, never by number.
#include <QAbstractListModel>
#include <QDataStream>
#include <QString>

class Modes final : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Mode { ALL, ZEL, MODES_END_SENTINAL_AND_COUNT };
    Q_ENUM(Mode)

    explicit Modes(QObject *parent = nullptr);

    // Display name ("All", "ZEL") of values ALL and ZEL; empty for any other value.
    static QString name(Mode);
    // The value whose display name is exactly the text; any other text gives ALL.
    static Mode value(QString const &);

    int rowCount(QModelIndex const &parent = QModelIndex{}) const override;
    QVariant data(QModelIndex const &, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation, int role = Qt::DisplayRole) const override;
};

QDataStream &operator<<(QDataStream &, Modes::Mode const &);
QDataStream &operator>>(QDataStream &, Modes::Mode &);
// The key name ("ZEL"), empty for a value without a key.
QString enum_to_qstring(Modes::Mode const &);
