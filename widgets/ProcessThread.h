#pragma once
// A thread that owns at most one process. Setting a new process ends the held one: it gets the
// given time to finish and is closed (ended) otherwise.
#include <QThread>

class QProcess;

class ProcessThread : public QThread
{
    Q_OBJECT
public:
    explicit ProcessThread(QObject *parent = nullptr);
    // Ends the held process with a wait of 1000 ms.
    ~ProcessThread() override;

    // Waits up to msecs for the held process, closes it when it has not finished and deletes
    // it; then moves `process` (when not null) to this thread and holds it.
    void setProcess(QProcess *process, int msecs);

private:
    QProcess *process_{nullptr};
};
