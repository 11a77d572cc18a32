#include "reports/ReportPdf.h"

#include "reports/ReportModule.h"
#include "reports/ReportPages.h"

#include <QGuiApplication>

#include <memory>
#include <stdexcept>

namespace kivo {

namespace {

std::unique_ptr<QGuiApplication> OffscreenApplicationIfNone()
{
    if (QGuiApplication::instance() != nullptr)
        return nullptr;
    // The application takes the platform arguments out of argv: set them again each time.
    static int argc;
    static char name[] = "kivo", option[] = "-platform", platform[] = "offscreen";
    static char* argv[4];
    argc = 3;
    argv[0] = name;
    argv[1] = option;
    argv[2] = platform;
    argv[3] = nullptr;
    return std::make_unique<QGuiApplication>(argc, argv);
}

} // namespace

int WriteModelsPdf(const TReportModule& module, const std::string& path, const std::string& projectName,
                   std::time_t when)
{
    const auto app = OffscreenApplicationIfNone();
    TReportHeader header;
    header.Credit = module.Credit();
    header.ProjectName = projectName;
    header.ShowPhaseDiff = module.ShowPhaseDiff();
    PrintDateTime(when, module.Texts().LastLanguage(), header.PrintDate, header.PrintTime);
    const TReportDocument document(module.Models(), module.Texts(), std::move(header));
    std::string error;
    if (!WriteReportPdf(document, path, error))
        throw std::runtime_error(error);
    return document.PageCount();
}

} // namespace kivo
