#pragma once
// One Qt application for the test program, on the offscreen platform (fonts need it).
#include <QGuiApplication>

#include <memory>

namespace kivo::test {

inline void EnsureQtApplication()
{
    static std::unique_ptr<QGuiApplication> app;
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 3;
        static char name[] = "kivo_render_tests", option[] = "-platform", platform[] = "offscreen";
        static char* argv[] = {name, option, platform, nullptr};
        app = std::make_unique<QGuiApplication>(argc, argv);
    }
}

} // namespace kivo::test
