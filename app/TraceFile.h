#pragma once
// With the "output" option every log message of the process goes, one line each, to a trace file
// instead of the normal handler chain. Creating the object opens the file (appending) and
// installs the handler; destroying it puts the previous handler back. A file that cannot be
// opened leaves logging as it was, silently.
#include "pimpl.h"

#include <QString>

class TraceFile
{
public:
    explicit TraceFile(QString const &trace_file_path);
    ~TraceFile();
    TraceFile(TraceFile const &) = delete;
    TraceFile &operator=(TraceFile const &) = delete;

    // Whether the file opened and the handler is installed.
    bool isActive() const;

    class impl;

private:
    pimpl<impl> m_;
};
