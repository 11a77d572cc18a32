#include "translation/ReportTranslation.h"

namespace kivo {

TTranslaterForReports::TTranslaterForReports(TTranslater& translater, std::string prefix)
    : TTranslaterExtension(translater, std::move(prefix))
{
    SetMarkers("\"\"");
}

bool TTranslaterForReports::HandleComponent(TTranslatableComponent& component, const std::string& key)
{
    auto* views = dynamic_cast<TReportViews*>(&component);
    if (views == nullptr)
        return false;
    for (int i = 0; i < views->ViewCount(); ++i) {
        const std::string viewKey = ExtractKey(views->ViewName(i));
        if (viewKey.empty())
            continue;
        bool rtf = false;
        views->SetViewText(i, Translate(viewKey, views->ViewText(i), rtf, key));
    }
    return false;
}

} // namespace kivo
