#pragma once
// Builds the frames of a message on its own thread and reports how they will read, for the
// preview of the compose box. A build asked to stop (requestInterruption) ends at its next frame
// and reports nothing.
#include <QString>
#include <QThread>

class BuildMessageFramesThread : public QThread
{
    Q_OBJECT
public:
    BuildMessageFramesThread(const QString &mycall, const QString &mygrid, const QString &selectedCall,
                             const QString &text, bool forceIdentify, bool forceData, int submode,
                             QObject *parent = nullptr);

    // Previews may finish out of order: each thread has a number, larger for later threads,
    // so that the receiver can drop results older than the last it took.
    quint64 generation() const { return generation_; }

signals:
    // The message texts of the frames, joined, and the number of frames.
    void resultReady(QString text, int frames);

protected:
    void run() override;

private:
    QString mycall_;
    QString mygrid_;
    QString selectedCall_;
    QString text_;
    bool forceIdentify_;
    bool forceData_;
    int submode_;
    quint64 generation_;
};
