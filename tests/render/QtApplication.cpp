#include "QtApplication.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

class TQtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 3;
        static char name[] = "kivo_render_tests", option[] = "-platform", platform[] = "offscreen";
        static char* argv[] = {name, option, platform, nullptr};
        app_ = std::make_unique<QGuiApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QGuiApplication> app_;
};

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new TQtEnvironment);

} // namespace

bool kivo::test::QtApplicationReady()
{
    return QCoreApplication::instance() != nullptr;
}
