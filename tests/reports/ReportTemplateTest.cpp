// The report's fixed texts: looked up under "RPT_" keys once per language.
#include "reports/ReportTemplate.h"

#include "translation/Dictionary.h"
#include "translation/Translater.h"

#include <gtest/gtest.h>

namespace kivo {
namespace {

TEST(ReportTemplate, TranslatesOncePerLanguage)
{
    TDictionary dict;
    TTranslater t(&dict);
    t.SetStandardLanguages();
    t.AddExtension(std::make_unique<TTranslaterForReports>(t));
    TReportTemplate report;
    EXPECT_EQ(report.Text("UValue"), "Valeur U");
    EXPECT_EQ(report.Text("nonsense"), "");

    EXPECT_TRUE(report.Translate(t));
    EXPECT_FALSE(report.Translate(t)) << "same language: nothing to do";
    // French: every key was added with its French text.
    for (const auto& [key, text] : TReportTemplate::Defaults()) {
        const TDictRecord* r = dict.Find("RPT_" + key);
        ASSERT_NE(r, nullptr) << key;
        EXPECT_EQ(dict.Text(*r, "txt0"), text);
    }
    dict.SetValue(*dict.Find("RPT_UValue"), dict.TextFieldIndex(kLanguageGerman), "U-Wert");
    t.SetLanguage(kLanguageGerman);
    EXPECT_TRUE(report.Translate(t));
    EXPECT_EQ(report.Text("UValue"), "U-Wert");
    EXPECT_EQ(report.Text("Interior"), "RPT_Interior\"de\"");
    // Back to French: the French texts, not the German ones, are the defaults again.
    t.SetLanguage(kLanguageFrench);
    EXPECT_TRUE(report.Translate(t));
    EXPECT_EQ(report.Text("Interior"), "Intérieur");
}

} // namespace
} // namespace kivo
