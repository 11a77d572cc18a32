// Runs one window test class by name (ctest runs each on its own), or all of them.
#include "windows/WindowsTestSupport.h"

#include <QApplication>
#include <QTest>

#include <cstring>
#include <memory>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    kivo::test::InitWindowResources();
    const char* only = argc > 1 && argv[1][0] != '-' ? argv[1] : nullptr;
    int failed = 0;
    int ran = 0;
    for (const auto& [name, make] : kivo::test::WindowTestClasses()) {
        if (only != nullptr && std::strcmp(only, name.c_str()) != 0)
            continue;
        std::unique_ptr<QObject> test(make());
        char* args[] = {argv[0]};
        failed += QTest::qExec(test.get(), 1, args);
        ++ran;
    }
    if (ran == 0) {
        std::fprintf(stderr, "no test class named %s\n", only != nullptr ? only : "(none)");
        return 1;
    }
    return failed == 0 ? 0 : 1;
}
