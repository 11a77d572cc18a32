#include "render/ImageFile.h"

#include "render/Paint.h"

#include <QGuiApplication>
#include <QString>

#include <memory>
#include <stdexcept>

namespace kivo {

namespace {

// Fonts need a Qt application; a command-line program has none and maybe no display.
std::unique_ptr<QGuiApplication> OffscreenApplication()
{
    if (QCoreApplication::instance() != nullptr)
        return nullptr;
    static int argc = 3;
    static char name[] = "kivo", option[] = "-platform", platform[] = "offscreen";
    static char* argv[] = {name, option, platform, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

} // namespace

void SavePngImage(const std::string& path, int width, int height, const std::function<void(TCanvas&)>& paint)
{
    const auto application = OffscreenApplication();
    const QImage image = DrawingImage(width, height, paint);
    if (!image.save(QString::fromStdString(path), "PNG"))
        throw std::runtime_error("cannot write the image " + path);
}

} // namespace kivo
