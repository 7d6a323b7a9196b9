#pragma once
#include <QObject>

// Base of objects that report their initial state once every listener is connected:
// the main window calls onPlumbingCompleted() after it has made all of its connections.
class TwoPhaseSignal : public QObject
{
    Q_OBJECT
public:
    TwoPhaseSignal() : QObject(nullptr) {}

public slots:
    virtual void onPlumbingCompleted() const = 0;
};
