// GoogleTest main that owns a QApplication, for tests of Qt objects, widgets and event loops.
//
// The process ends without running static destructors. Qt's audio engine is one of them, and
// the sound server's client library can abort while the engine takes its connection down at
// exit: a race inside the library, seen on a busy machine after every test had passed. Where
// leak checking is built in, it runs first, as it would at exit.
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <iostream>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int result = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
    __lsan_do_leak_check();
#endif
    std::_Exit(result);
}
