#include "ProcessThread.h"

#include <QProcess>

ProcessThread::ProcessThread(QObject *parent) : QThread{parent} {}

ProcessThread::~ProcessThread() { setProcess(nullptr, 1000); }

void ProcessThread::setProcess(QProcess *process, int msecs)
{
    if (process_) {
        if (!process_->waitForFinished(msecs))
            process_->close();
        delete process_;
        process_ = nullptr;
    }
    if (process) {
        process->moveToThread(this);
        process_ = process;
    }
}
