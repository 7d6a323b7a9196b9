// Runs a fuzz target on every file of the given folders (or on the given files) once, as the
// regression test of its corpus; `--write-seeds FOLDER` writes the target's seeds instead.
#include "fuzz_support.h"

#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <vector>

// Takes the place of the fuzzing engine's own main: it gathers paths, sorts them and hands each
// file's bytes to the linked target. The initializer is a weak symbol, so a target without one
// still links and its address is null. A target reports a failure by ending the process, so the
// closing count is printed only when every input got through.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) __attribute__((weak));

int main(int argc, char **argv)
{
    if (argc == 3 && QByteArray{argv[1]} == "--write-seeds") {
        if (!qv_fuzz_write_seeds) {
            std::fprintf(stderr, "this target writes no seeds\n");
            return 1;
        }
        qv_fuzz_write_seeds(argv[2]);
        return 0;
    }
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    std::vector<QString> files;
    for (int i = 1; i < argc; ++i) {
        QFileInfo const info{QString::fromLocal8Bit(argv[i])};
        if (info.isDir()) {
            QDirIterator it{info.filePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories};
            while (it.hasNext())
                files.push_back(it.next());
        } else {
            // A path that does not exist lands here too and fails at the open below.
            files.push_back(info.filePath());
        }
    }
    // Directory order is not fixed; sorting keeps runs comparable for targets with state.
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::fprintf(stderr, "no inputs\n");
        return 1;
    }
    for (auto const &path : files) {
        QFile file{path};
        if (!file.open(QFile::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            return 1;
        }
        auto const data = file.readAll();
        LLVMFuzzerTestOneInput(reinterpret_cast<std::uint8_t const *>(data.constData()), std::size_t(data.size()));
    }
    std::printf("%zu inputs replayed\n", files.size());
    return 0;
}
