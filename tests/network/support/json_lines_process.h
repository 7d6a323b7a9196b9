// Runs a helper script as its own process and collects the JSON object on each line it prints.
#pragma once
#include "qt_wait.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <vector>

namespace qvtest {
// Starts the process in the constructor and appends one JSON object to a list for each complete
// line of its standard output. Callers wait for the list to reach a length and then read it, and
// the destructor kills the process.
class JsonLinesProcess
{
public:
    JsonLinesProcess(QString const &program, QStringList const &arguments)
    {
        process_.setProgram(program);
        process_.setArguments(arguments);
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] {
            // An unfinished line stays buffered until its rest arrives. A line that is no JSON
            // object is stored as an empty object and still counts.
            while (process_.canReadLine())
                lines_.push_back(QJsonDocument::fromJson(process_.readLine()).object());
        });
        process_.start();
    }
    ~JsonLinesProcess()
    {
        process_.kill();
        process_.waitForFinished(10000);
    }
    std::vector<QJsonObject> const &lines() const { return lines_; }
    bool waitForLines(std::size_t n, int timeoutMs = 20000)
    {
        return waitFor([&] { return lines_.size() >= n; }, timeoutMs);
    }
    QString errors() { return QString::fromUtf8(process_.readAllStandardError()); }

private:
    QProcess process_;
    std::vector<QJsonObject> lines_;
};
} // namespace qvtest
