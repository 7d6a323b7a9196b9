#pragma once
// Writes the activity state file away from the GUI thread. The window hands over a snapshot of
// its state (the maps are implicitly shared copies, cheap to take); one worker thread serialises
// the newest snapshot, reusing the entries of bands that did not change, compares the result
// with the entry last written and writes the file only when it differs. The close path writes
// through the same writer on its own thread, after any write in progress, so that writes never
// overlap and the last state is never lost.
#include "ActivityState.h"

#include <QMutex>
#include <QObject>
#include <QThreadPool>

#include <optional>

namespace activity_state {

// One save: the state, the document as read at start-up and where it goes.
struct Job
{
    Snapshot snapshot;
    QJsonObject root;
    QString configurationName;
    QString path;
    qint64 nowMs = 0; // "savedAt"
};

// Failed: the first failed write since the last one that worked (or since the start);
// StillFailing: each one after it, so that a lasting fault is reported once.
enum class Outcome { Unchanged, Written, Failed, StillFailing };

class Writer : public QObject
{
    Q_OBJECT
public:
    explicit Writer(QObject *parent = nullptr);
    ~Writer() override; // finishes what was handed over

    // Hands the job to the worker and returns at once. A job that has not started yet is
    // replaced: only the newest state is written.
    void submit(Job job);
    // Waits for the worker, then saves the job on the calling thread.
    Outcome writeNow(Job const &job, QString *error);
    // Waits until every job handed over has been saved.
    void waitForIdle();
    // Forgets the entry last written, so that the next save writes even an unchanged state.
    void forgetLastWritten();

signals:
    // After each job that submit handed over, queued to the thread the writer lives in.
    void saved(activity_state::Outcome outcome, QString const &error);

private:
    struct Band
    {
        BandActivity activity;
        CallActivity calls;
        QString rxText;
        QJsonObject json;
    };

    Outcome save(Job const &job, QString *error);
    void drain();

    QMutex m_queueLock; // guards m_pending and m_running
    std::optional<Job> m_pending;
    bool m_running = false;

    QMutex m_saveLock;                   // one save at a time; guards what follows
    bool m_failing = false;              // the last write failed
    QByteArray m_lastEntry;              // compact entry last written, without "savedAt"
    std::optional<Snapshot> m_lastSaved; // the state m_lastEntry was made from
    QMap<QString, Band> m_bands;         // each band's entry as last serialised

    QThreadPool m_pool; // one thread
};

} // namespace activity_state
