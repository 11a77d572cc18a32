#pragma once
// The fixed texts of the report pages: one memo per text, named as the dictionary key
// ("me__UValue" has the key RPT_UValue), holding its French text until translated. The
// translation walk replaces them through the report extension; the page painter reads
// them by key.
#include "translation/ReportTranslation.h"

#include <string>
#include <string_view>
#include <vector>

namespace kivo {

class TTranslater;

class TReportTemplate final : public TReportViews {
public:
    TReportTemplate();

    std::string ComponentName() const override { return "frModels"; }
    int ViewCount() const override { return static_cast<int>(Memos.size()); }
    std::string ViewName(int index) const override { return Memos[static_cast<size_t>(index)].Name; }
    std::string ViewText(int index) const override { return Memos[static_cast<size_t>(index)].Text; }
    void SetViewText(int index, const std::string& text) override { Memos[static_cast<size_t>(index)].Text = text; }

    // The text of the memo with that key (without "RPT_"); empty when there is none.
    const std::string& Text(std::string_view key) const;

    // Translates the memos into the service's language through its report extension,
    // unless they are in that language already; answers whether it translated. The
    // memos start from their French texts each time.
    bool Translate(TTranslater& translater);
    int LastLanguage() const { return Last; }

    // The keys (without "RPT_") and French texts of every memo, in template order.
    static const std::vector<std::pair<std::string, std::string>>& Defaults();

private:
    struct TMemo {
        std::string Name, Key, Text;
    };
    std::vector<TMemo> Memos;
    int Last = -1;
};

} // namespace kivo
