// Records Qt log output for the life of the object (all threads), optionally with extra
// logging rules such as "kivor.zel.debug=true". Earlier handlers and rules come back at scope end.
#pragma once
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>

#include <vector>

namespace qvtest {
struct LogLine
{
    QtMsgType type;
    QString category;
    QString text;
};

class LogCapture
{
public:
    explicit LogCapture(QString const &rules = {})
    {
        current() = this;
        previous_ = qInstallMessageHandler(&LogCapture::handler);
        if (!rules.isEmpty())
            QLoggingCategory::setFilterRules(rules);
    }
    ~LogCapture()
    {
        QLoggingCategory::setFilterRules(QString{});
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    LogCapture(LogCapture const &) = delete;
    LogCapture &operator=(LogCapture const &) = delete;

    std::vector<LogLine> lines() const
    {
        QMutexLocker lock{&mutex_};
        return lines_;
    }
    std::size_t size() const
    {
        QMutexLocker lock{&mutex_};
        return lines_.size();
    }
    void clear()
    {
        QMutexLocker lock{&mutex_};
        lines_.clear();
    }
    // Lines whose text contains the fragment (and, when given, of that category and type).
    int count(QString const &fragment, QString const &category = {}, int type = -1) const
    {
        QMutexLocker lock{&mutex_};
        int n = 0;
        for (auto const &l : lines_)
            if (l.text.contains(fragment) && (category.isEmpty() || l.category == category) &&
                (type < 0 || l.type == type))
                ++n;
        return n;
    }
    // Every line, one per row, for failure messages and searches over all output.
    QString all() const
    {
        QMutexLocker lock{&mutex_};
        QStringList out;
        for (auto const &l : lines_)
            out << l.category + QStringLiteral(": ") + l.text;
        return out.join(QLatin1Char('\n'));
    }

private:
    static LogCapture *&current()
    {
        static LogCapture *instance = nullptr;
        return instance;
    }
    static void handler(QtMsgType type, QMessageLogContext const &context, QString const &text)
    {
        LogCapture *self = current();
        if (!self)
            return;
        QMutexLocker lock{&self->mutex_};
        self->lines_.push_back({type, QString::fromUtf8(context.category ? context.category : "default"), text});
    }

    QtMessageHandler previous_ = nullptr;
    mutable QMutex mutex_;
    std::vector<LogLine> lines_;
};
} // namespace qvtest
