/*
 * Diverts Qt's log messages to an appended text file while an object with an opened file exists.
 * The constructor publishes its stream through a static pointer and swaps in the handler; the
 * destructor undoes both. Nested objects must be destroyed in reverse order of creation, because
 * each puts back what it found.
 */
#include "TraceFile.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QTextStream>

#include <stdexcept>

namespace {
QMutex lock; // one whole line at a time
}

class TraceFile::impl
{
public:
    explicit impl(QString const &path);
    ~impl();

    static void message_handler(QtMsgType type, QMessageLogContext const &context, QString const &message);

    QFile file_;
    QTextStream stream_;
    QTextStream *saved_stream_;
    QtMessageHandler saved_handler_ = nullptr;
    bool installed_ = false;

    static QTextStream *current_stream_;
};

QTextStream *TraceFile::impl::current_stream_ = nullptr;

TraceFile::impl::impl(QString const &path) : file_{path}, saved_stream_{current_stream_}
{
    // On a failed open nothing is installed and the static pointer keeps its old value.
    if (file_.open(QFile::WriteOnly | QFile::Append | QFile::Text)) {
        stream_.setDevice(&file_);
        current_stream_ = &stream_;
        saved_handler_ = qInstallMessageHandler(message_handler);
        installed_ = true;
    }
}

TraceFile::impl::~impl()
{
    // Comes first, so that Qt stops calling the handler before the stream is destroyed with the
    // members.
    if (installed_)
        qInstallMessageHandler(saved_handler_);
    current_stream_ = saved_stream_;
}

void TraceFile::impl::message_handler(QtMsgType type, QMessageLogContext const &context, QString const &message)
{
    char const *level = "Critical"; // also information messages
    switch (type) {
    case QtDebugMsg:
        level = "Debug";
        break;
    case QtWarningMsg:
        level = "Warning";
        break;
    case QtFatalMsg:
        level = "Fatal";
        break;
    default:
        break;
    }
    {
        QMutexLocker guard{&lock};
        if (current_stream_) {
            *current_stream_ << QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"))
                             << '(' << (context.file ? context.file : "") << ':' << context.line << ')' << level << ": "
                             << message.trimmed() << Qt::endl;
        }
    }
    // Thrown only after Qt::endl has flushed the line, so the fatal message reaches the file
    // first.
    if (type == QtFatalMsg)
        throw std::runtime_error("Fatal Qt Error");
}

TraceFile::TraceFile(QString const &trace_file_path) : m_{trace_file_path} {}

TraceFile::~TraceFile() = default;

bool TraceFile::isActive() const { return m_->installed_; }
