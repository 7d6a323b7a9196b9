#pragma once
// The amateur bands as the ADIF standard names them: a read-only three-column table (name,
// lower limit, upper limit; limits inclusive) and the band of a frequency.
#include "Radio.h"

#include <QAbstractTableModel>
#include <QString>

class Bands final : public QAbstractTableModel
{
public:
    using Frequency = Radio::Frequency;

    explicit Bands(QObject *parent = nullptr);

    // The band whose limits hold f; empty when f lies in no band.
    QString find(Frequency f) const;
    // The row of the band with exactly this name (case-sensitive), or -1.
    int find(QString const &band) const;
    // Writes the limits of the named band through the non-null pointers; false (and nothing
    // written) for an unknown name.
    bool findFreq(QString const &band, Frequency *lower, Frequency *upper) const;
    // The out-of-band name ("OOB", translated).
    static QString const &oob();

    class const_iterator
    {
    public:
        explicit const_iterator(int row) : row_{row} {}
        QString operator*() const;
        const_iterator &operator++()
        {
            ++row_;
            return *this;
        }
        bool operator!=(const_iterator const &rhs) const { return row_ != rhs.row_; }
        bool operator==(const_iterator const &rhs) const { return row_ == rhs.row_; }

    private:
        int row_;
    };
    const_iterator begin() const;
    const_iterator end() const;

    int rowCount(QModelIndex const &parent = QModelIndex{}) const override;
    int columnCount(QModelIndex const &parent = QModelIndex{}) const override;
    QVariant data(QModelIndex const &, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(QModelIndex const &) const override;
};
