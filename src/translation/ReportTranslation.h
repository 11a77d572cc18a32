#pragma once
// The translation of report templates: a template is a set of named text views (memos);
// every view whose name carries a key gets the text of "RPT_" + key. In report texts
// square brackets start an expression, so a missing translation is marked with double
// quotes around the language code (RPT_UValue"de") instead of "[]".
#include "translation/Translater.h"

#include <string>

namespace kivo {

// A report template as the translation walk sees it.
class TReportViews : public TTranslatableComponent {
public:
    // Number of text views.
    virtual int ViewCount() const = 0;
    // Name of view i (its key after the first "__").
    virtual std::string ViewName(int index) const = 0;
    // Current text of view i, the look-up's default.
    virtual std::string ViewText(int index) const = 0;
    // Replaces the text of view i.
    virtual void SetViewText(int index, const std::string& text) = 0;
};

// The report extension: prefix "RPT_", markers two double quotes.
class TTranslaterForReports final : public TTranslaterExtension {
public:
    explicit TTranslaterForReports(TTranslater& translater, std::string prefix = "RPT_");
    // Translates every keyed view of a report template; always answers false so that
    // the walk goes on with its standard handling.
    bool HandleComponent(TTranslatableComponent& component, const std::string& key) override;
    std::string ClassName() const override { return "TTranslaterForReports"; }
};

} // namespace kivo
