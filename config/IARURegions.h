#pragma once
// IARU regions of working frequencies (or all regions), with a list model for combo boxes.
// Stored and streamed by enumerator name, never by number.
#include <QAbstractListModel>
#include <QDataStream>
#include <QString>

class IARURegions final : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Region { ALL, R1, R2, R3, SENTINAL };
    Q_ENUM(Region)

    explicit IARURegions(QObject *parent = nullptr);

    // Display name ("All", "Region 1" ...) of values ALL to R3; empty for any other value.
    static QString name(Region);
    // The value whose display name is exactly the text; any other text gives ALL.
    static Region value(QString const &);

    int rowCount(QModelIndex const &parent = QModelIndex{}) const override;
    QVariant data(QModelIndex const &, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation, int role = Qt::DisplayRole) const override;
};

QDataStream &operator<<(QDataStream &, IARURegions::Region const &);
QDataStream &operator>>(QDataStream &, IARURegions::Region &);
// The key name ("R1"), empty for a value without a key.
QString enum_to_qstring(IARURegions::Region const &);
