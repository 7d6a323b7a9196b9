// A full disk for one test: a small file system of its own (tmpfs) over a folder, seen only by
// the calling thread (a private mount namespace, left again at the end), on which the temporary
// files' folder (TMPDIR) lies too, as on a machine with one disk. fill() takes its last block and
// its last file, so that nothing can be created on it, not even a link; empty() gives them back.
// Mounting needs the right to (root): isValid() tells whether the disk is there.
#pragma once
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <climits>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>
#include <utility>

namespace qvtest {

class FullDisk
{
public:
    // The folder's sub-folders are made again, empty, on the new file system.
    explicit FullDisk(QString const &folder)
        : folder_{folder}, hadTemp_{qEnvironmentVariableIsSet("TMPDIR")}, savedTemp_{qgetenv("TMPDIR")}
    {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd))
            return;
        cwd_ = cwd;
        outside_ = ::open("/proc/self/ns/mnt", O_RDONLY | O_CLOEXEC);
        if (outside_ < 0 || ::unshare(CLONE_NEWNS) != 0)
            return;
        inside_ = true;
        auto const subFolders = QDir{folder}.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("qv-full-disk", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=1m,nr_inodes=64") != 0)
            return;
        for (auto const &name : subFolders)
            QDir{folder}.mkpath(name);
        QDir{folder}.mkpath(QStringLiteral("tmp"));
        qputenv("TMPDIR", QFile::encodeName(QDir{folder}.filePath(QStringLiteral("tmp"))));
        valid_ = true;
    }
    ~FullDisk()
    {
        if (hadTemp_)
            qputenv("TMPDIR", savedTemp_);
        else
            qunsetenv("TMPDIR");
        if (inside_ && ::setns(outside_, CLONE_NEWNS) == 0)
            (void)::chdir(cwd_.constData()); // joining a namespace moves to its root
        if (outside_ >= 0)
            ::close(outside_);
    }
    FullDisk(FullDisk const &) = delete;
    FullDisk &operator=(FullDisk const &) = delete;

    bool isValid() const { return valid_; }

    // Takes every block, then every file left; true when nothing more can be created.
    bool fill()
    {
        QFile blocks{filler(0)};
        if (!blocks.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        QByteArray const page(4096, 'x');
        while (blocks.write(page) == page.size()) {
        }
        blocks.close();
        for (int n = 1;; ++n)
            if (QFile file{filler(n)}; !file.open(QIODevice::WriteOnly))
                break;
        return !QFile{QDir{folder_}.filePath(QStringLiteral("probe"))}.open(QIODevice::WriteOnly);
    }
    void empty()
    {
        for (auto const &name : QDir{folder_}.entryList({QStringLiteral("filler-*")}, QDir::Files))
            QFile::remove(QDir{folder_}.filePath(name));
    }

    // Hides the process file system (an empty one over it) until showProcesses(), as on a system
    // without it. Qt's save files need it to give their files a name.
    bool hideProcesses()
    {
        hidden_ = hidden_ || (valid_ && ::mount("qv-no-proc", "/proc", "tmpfs", MS_RDONLY, "size=4k") == 0);
        return hidden_;
    }
    void showProcesses()
    {
        if (std::exchange(hidden_, false))
            ::umount2("/proc", MNT_DETACH);
    }

private:
    QString filler(int n) const { return QDir{folder_}.filePath(QStringLiteral("filler-%1").arg(n)); }

    QString folder_;
    bool hadTemp_;
    QByteArray savedTemp_;
    QByteArray cwd_;
    int outside_{-1};
    bool inside_{false};
    bool valid_{false};
    bool hidden_{false};
};

} // namespace qvtest
