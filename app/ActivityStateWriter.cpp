/*
 * Passes saves through one function, either on the pool's single thread after submit or on the
 * caller's thread in writeNow. submit puts the newest job into a single slot, and drain empties
 * that slot in a loop until it finds nothing. One lock covers the slot and the running flag for
 * short moments; the other is held for a whole save and protects what is remembered of the last
 * one.
 */
#include "ActivityStateWriter.h"

#include <QMutexLocker>

#include <utility>

namespace activity_state {

Writer::Writer(QObject *parent) : QObject{parent}
{
    m_pool.setMaxThreadCount(1); // saves in the order they were handed over
    m_pool.setExpiryTimeout(-1);
}

// The wait comes before the members are destroyed, as drain still uses the locks and caches.
Writer::~Writer() { m_pool.waitForDone(); }

void Writer::submit(Job job)
{
    QMutexLocker lock{&m_queueLock};
    m_pending = std::move(job);
    // drain clears m_running under this same lock when it finds the slot empty, so a new job is
    // either picked up by the running loop or starts another one.
    if (!m_running) {
        m_running = true;
        m_pool.start([this] { drain(); });
    }
}

void Writer::drain()
{
    for (;;) {
        Job job;
        {
            QMutexLocker lock{&m_queueLock};
            if (!m_pending) {
                m_running = false;
                return;
            }
            job = std::move(*m_pending);
            // A moved-from optional still counts as filled; without the reset the loop would never
            // end.
            m_pending.reset();
        }
        QString error;
        Outcome const outcome = save(job, &error);
        // Queued to the writer's own thread (the window's); dropped when the writer has gone.
        QMetaObject::invokeMethod(
            this, [this, outcome, error] { emit saved(outcome, error); }, Qt::QueuedConnection);
    }
}

void Writer::waitForIdle() { m_pool.waitForDone(); }

Outcome Writer::writeNow(Job const &job, QString *error)
{
    waitForIdle();
    return save(job, error);
}

void Writer::forgetLastWritten()
{
    QMutexLocker lock{&m_saveLock};
    m_lastEntry.clear();
    m_lastSaved.reset();
}

Outcome Writer::save(Job const &job, QString *error)
{
    QMutexLocker lock{&m_saveLock};
    if (m_lastSaved && sameState(*m_lastSaved, job.snapshot))
        return Outcome::Unchanged; // nothing was touched since the last save

    Snapshot const &s = job.snapshot;
    QJsonObject bands;
    QMap<QString, Band> serialised;
    for (QString const &name : bandNames(s)) {
        Band band{s.bandActivityByBand.value(name), s.callActivityByBand.value(name), s.rxTextByBand.value(name), {}};
        auto const cached = m_bands.constFind(name);
        if (cached != m_bands.cend() && cached->activity.isSharedWith(band.activity) &&
            cached->calls.isSharedWith(band.calls) && cached->rxText == band.rxText)
            band.json = cached->json;
        else
            band.json = bandJson(band.activity, band.calls, band.rxText);
        bands.insert(name, band.json);
        serialised.insert(name, std::move(band));
    }
    // The kept copies share data with the window's maps until those change, which is how the next
    // save recognises untouched bands. They are stored before the write, so they serve even if it
    // fails.
    m_bands = std::move(serialised);

    QJsonObject const entry = entryJson(s, bands);
    QByteArray const bytes = compact(entry);
    if (bytes == m_lastEntry) {
        // Remembering the new copies lets the next save stop at the sameState test.
        m_lastSaved = s;
        return Outcome::Unchanged;
    }
    if (!writeDocument(job.path, documentWith(job.root, job.configurationName, entry, job.nowMs), error))
        return std::exchange(m_failing, true) ? Outcome::StillFailing : Outcome::Failed;
    m_failing = false;
    m_lastEntry = bytes;
    m_lastSaved = s;
    return Outcome::Written;
}

} // namespace activity_state
