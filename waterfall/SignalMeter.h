#pragma once
// Input-level indicator: a 0..100 bar with a scale, a peak arrow over the last ten readings and
// the current reading in dB.
#include <QWidget>

#include <boost/circular_buffer.hpp>

class QLabel;

class SignalMeter : public QWidget
{
    Q_OBJECT
public:
    class Scale;
    class Meter;

    explicit SignalMeter(QWidget *parent = nullptr);

    Scale *scale() const { return scale_; }
    Meter *meter() const { return meter_; }
    QLabel *valueLabel() const { return value_; }

public slots:
    void setValue(float value, float valueMax);

private:
    Scale *scale_;
    Meter *meter_;
    QLabel *value_;
};

class SignalMeter::Scale : public QWidget
{
    Q_OBJECT
public:
    explicit Scale(QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
};

class SignalMeter::Meter : public QWidget
{
    Q_OBJECT
public:
    explicit Meter(QWidget *parent = nullptr);
    // Returns whether a repaint was requested.
    bool setValue(int value, int valueMax);
    QSize sizeHint() const override;

    int value() const { return history_.empty() ? 0 : history_.back(); }
    int peak() const { return peak_; }
    int maximum() const { return max_; }
    // The bar colour for the current state.
    QColor barColour() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    boost::circular_buffer<int> history_{10};
    int peak_ = 0;
    int max_ = 0;
    bool painted_ = false;
};
