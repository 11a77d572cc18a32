#include "translation/Translater.h"
#include "translation/ReportTranslation.h"

#include "translation/DictionaryFile.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace kivo;

namespace {

constexpr std::time_t kFixedNow = 1711361472;  // 2024-03-25 10:11:12 UTC

// A dictionary with the standard columns and a few keys, and a service on it.
class Translation : public ::testing::Test {
protected:
    Translation() { Dict.SetClock([] { return kFixedNow; }); }

    TDictRecord& Add(const std::string& key, std::vector<std::string> texts, bool rtf = false)
    {
        TDictRecord& r = Dict.Append();
        Dict.SetValue(r, Dict.IdentField(), key);
        Dict.SetBool(r, Dict.RtfField(), rtf);
        for (std::size_t i = 0; i < texts.size(); ++i)
            Dict.SetValue(r, Dict.TextFieldIndex(static_cast<int>(i)), texts[i]);
        return r;
    }

    std::size_t CountOf(const std::string& key) const
    {
        std::size_t n = 0;
        for (std::size_t i = 0; i < Dict.RecordCount(); ++i)
            n += Dict.Record(i).Value(Dict.IdentField()) == key ? 1 : 0;
        return n;
    }

    TDictionary Dict;
};

// An extension as the report module makes one: its own prefix, double quotes as
// markers (square brackets start expressions in report texts).
class TQuotedExtension : public TTranslaterExtension {
public:
    explicit TQuotedExtension(TTranslater& t) : TTranslaterExtension(t, "RPT_") { SetMarkers("\"\""); }
    std::string ClassName() const override { return "TQuotedExtension"; }
    bool HandleComponent(TTranslatableComponent& c, const std::string& key) override
    {
        Seen.push_back(c.ComponentName() + "/" + key);
        return c.ComponentName() == "report";
    }
    std::vector<std::string> Seen;
};

struct TNamed : TTranslatableComponent {
    explicit TNamed(std::string n) : N(std::move(n)) {}
    std::string ComponentName() const override { return N; }
    std::string N;
};

} // namespace

TEST(ExtractKey, FollowsTheComponentNamingRule)
{
    const struct {
        const char* name;
        const char* key;
    } cases[] = {
        {"bb__Ok", "Ok"},
        {"la__Country", "Country"},
        {"ac__FileQuit", "FileQuit"},
        {"me__Report_design__0", "Report_design"},
        {"la__Temperature__int", "Temperature"},
        {"a__first__second__third", "first"},
        {"bb__12", ""},             // a number only tells components apart
        {"bb__12a", "12a"},
        {"la__", ""},
        {"acOptionsLangDe", ""},
        {"la____x", ""},
        {"__Lead", "Lead"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtractKey(c.name), c.key) << c.name;
}

TEST_F(Translation, MissingKeyIsAppendedOnceAndShowsAMarkerOutsideFrench)
{
    TTranslater t(&Dict);
    t.SetStandardLanguages();
    const std::size_t before = Dict.RecordCount();

    EXPECT_EQ(t.Lookup("Ok", "D'accord"), "D'accord");
    ASSERT_EQ(Dict.RecordCount(), before + 1);
    const TDictRecord& r = *Dict.Find("Ok");
    EXPECT_EQ(Dict.Text(r, "txt0"), "D'accord");
    EXPECT_EQ(Dict.Text(r, "txt1"), "");
    EXPECT_EQ(Dict.Text(r, "maj"), "2024-03-25 10:11:12");
    EXPECT_EQ(Dict.Text(r, "isRTF"), "False");

    t.SetLanguage(kLanguageGerman);
    EXPECT_EQ(t.Lookup("Ok", "D'accord"), "Ok[de]");
    EXPECT_EQ(t.Lookup("Cancel", "Annuler"), "Cancel[de]");  // appended, marker at once
    EXPECT_EQ(t.Lookup("Cancel", "Annuler"), "Cancel[de]");  // found, txt1 still empty
    EXPECT_EQ(CountOf("Ok"), 1u);
    EXPECT_EQ(CountOf("Cancel"), 1u);
    EXPECT_EQ(Dict.Text(*Dict.Find("Cancel"), "txt0"), "Annuler");
}

TEST_F(Translation, EmptyKeyOrEmptyDefaultAppendsNothing)
{
    TTranslater t(&Dict);
    const std::size_t before = Dict.RecordCount();
    for (std::uint8_t lang : {0, 1, 3}) {
        t.SetLanguage(lang);
        EXPECT_EQ(t.Lookup("Nothing", ""), "");
        EXPECT_EQ(t.Lookup("", "Texte"), "");
        EXPECT_EQ(t.LookupManual("", "Texte", "x").Text, "");
    }
    EXPECT_EQ(Dict.RecordCount(), before);
}

TEST_F(Translation, FindsTextsIgnoringCaseWithoutFallingBackToFrench)
{
    Add("Ok", {"D'accord", "In Ordnung", "", "Va bene"});
    Add("Blank", {"", "Leer"});
    TTranslater t(&Dict);
    t.SetStandardLanguages();
    const struct {
        const char* key;
        std::uint8_t language;
        const char* text;
    } cases[] = {
        {"ok", 0, "D'accord"}, {"OK", 1, "In Ordnung"}, {"oK", 3, "Va bene"},
        {"Ok", 2, "Ok[en]"},     // empty English text: the marker, not the French text
        {"Blank", 0, "Blank[fr]"},  // an empty text shows the marker in French too
        {"Ok", 7, "Ok[7]"},      // a language beyond the list and the columns
    };
    for (const auto& c : cases) {
        t.SetLanguage(c.language);
        EXPECT_EQ(t.Lookup(c.key, "défaut"), c.text) << c.key << " " << int(c.language);
    }
    EXPECT_EQ(CountOf("Ok"), 1u);
}

TEST_F(Translation, LanguagesGiveCodesNamesAndColumns)
{
    TTranslater t(&Dict);
    t.SetStandardLanguages();
    EXPECT_EQ(t.Languages(), (std::vector<std::string>{"fr=Français", "de=Deutsch", "en=English", "it=Italian"}));
    EXPECT_EQ(t.LanguageCode(1), "de");
    EXPECT_EQ(t.LanguageName(3), "Italian");
    EXPECT_EQ(t.LanguageCode(4), "4");
    EXPECT_EQ(t.LanguageName(7), "7");
    EXPECT_EQ(t.LanguageIndex("EN"), 2);
    EXPECT_EQ(t.LanguageIndex("es"), -1);
    t.SetLanguage(kLanguageItalian);
    EXPECT_EQ(t.CurrentLanguageCode(), "it");
    EXPECT_EQ(t.TextField(2), Dict.FieldIndex("txt2"));
    EXPECT_EQ(t.TextField(4), -1);
}

TEST_F(Translation, ManualLookupsUseTheirPrefixAndOrigin)
{
    Add("manual_Loading", {"Chargement", "Laden"});
    TTranslater t(&Dict, false, kLanguageGerman);
    t.SetStandardLanguages();
    EXPECT_EQ(t.LookupManual("Loading", "Chargement", "").Text, "Laden");
    EXPECT_EQ(t.ManualTextLookup()("Loading", "Chargement"), "Laden");
    EXPECT_EQ(t.DictTextLookup()("manual_Loading", "Chargement"), "Laden");

    EXPECT_EQ(t.LookupManual("Month1", "Janvier", "climates").Text, "manual_Month1[de]");
    EXPECT_EQ(Dict.Text(*Dict.Find("manual_Month1"), "CreateInfo"), "Manual call from climates");
    EXPECT_EQ(FrenchDefaults()("Month2", "Février"), "Février");
}

TEST_F(Translation, RichTextFlagComesFromTheRecord)
{
    Add("Notice", {"{\\rtf1 Avis}", "{\\rtf1 Hinweis}"}, true);
    TTranslater t(&Dict, false, kLanguageGerman);
    const TTranslation found = t.LookupWithInfo("notice", "", "");
    EXPECT_EQ(found.Text, "{\\rtf1 Hinweis}");
    EXPECT_TRUE(found.IsRtf);

    bool rtf = true;  // a record created from a rich-text default keeps the flag
    t.Translate("NewRtf", "{\\rtf1 Neu}", "[]", 0, "", rtf);
    EXPECT_TRUE(Dict.Bool(*Dict.Find("NewRtf"), Dict.RtfField()));
}

TEST_F(Translation, RefreshEntriesRecreatesFoundRecords)
{
    Add("Ok", {"Ancien", "Alt"});
    TTranslater t(&Dict, true, kLanguageGerman);
    t.SetStandardLanguages();
    EXPECT_EQ(t.Lookup("Ok", "Nouveau"), "Ok[de]");
    EXPECT_EQ(CountOf("Ok"), 1u);
    EXPECT_EQ(Dict.Text(*Dict.Find("Ok"), "txt0"), "Nouveau");
    EXPECT_EQ(&Dict.Record(Dict.RecordCount() - 1), Dict.Find("Ok"));  // moved to the end
}

TEST_F(Translation, ExtensionsUseTheirPrefixMarkersAndOrigin)
{
    TTranslater t(&Dict, false, kLanguageGerman);
    t.SetStandardLanguages();
    auto owned = std::make_unique<TQuotedExtension>(t);
    TQuotedExtension& ext = *owned;
    t.AddExtension(std::move(owned));
    t.AddExtension(nullptr);
    ASSERT_EQ(t.Extensions().size(), 1u);

    t.SetCurrentPath("dmReportModels", "frxConstruction");
    bool rtf = false;
    EXPECT_EQ(ext.Translate("Title", "Titre", rtf, "Construction"), "RPT_Title\"de\"");
    EXPECT_EQ(Dict.Text(*Dict.Find("RPT_Title"), "CreateInfo"),
              "TQuotedExtension : dmReportModels.frxConstruction Construction");
    EXPECT_EQ(ext.Translate("", "Titre", rtf, ""), "");
    EXPECT_EQ(ext.ExtractKey("mm__Title__2"), "Title");

    TNamed report("report"), other("label");
    EXPECT_TRUE(t.OfferToExtensions(report, "k1"));
    EXPECT_FALSE(t.OfferToExtensions(other, "k2"));
    EXPECT_EQ(ext.Seen, (std::vector<std::string>{"report/k1", "label/k2"}));
}

// The look-ups a window walk makes: key and origin of each kind of text.
TEST_F(Translation, WalkLookupsComposeKeysAndOrigins)
{
    TTranslater t(&Dict);
    t.SetCurrentPath("fmMain", "cb__Standard");
    std::vector<std::string> items = {"EN ISO 6946", "SIA 180"};
    t.TranslateItems("Standard", items);
    const struct {
        std::string text, key, origin;
    } cases[] = {
        {t.FormCaption("fmMain", "Constructions"), "fmMain_caption", "fmMain.caption"},
        {t.CaptionText("Standard", "Norme"), "Standard", "fmMain.cb__Standard"},
        {t.HintText("Standard", "Choix de la norme"), "Standard_hint", "fmMain.cb__Standard.hint"},
        {items[1], "Standard_items_1", "fmMain.cb__Standard.items[1]"},
        {t.SimpleText("Standard", "Prêt"), "Standard_SimpleText", "fmMain.cb__Standard.SimpleText"},
        {t.PanelText("Standard", 2, "U"), "Standard_PanelText_2", "fmMain.cb__Standard.panels[2].text"},
        {t.FieldLabel("Conductivity", "Lambda"), "fld_Conductivity", "fmMain.cb__Standard"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const TDictRecord* r = Dict.Find(c.key);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(Dict.Text(*r, "CreateInfo"), c.origin);
        EXPECT_EQ(Dict.Text(*r, "txt0"), c.text);
    }
    EXPECT_EQ(items[0], "EN ISO 6946");
    t.ClearCurrentPath();
    EXPECT_EQ(t.CurrentPath(), "");
}

TEST_F(Translation, WindowEventsGetTheLanguageAndCannotStopTheWalk)
{
    struct TWindow : TTranslateEvents {
        void BeforeTranslate(int language) override
        {
            Calls.push_back("before " + std::to_string(language));
            throw std::runtime_error("broken window");
        }
        void AfterTranslate(int language) override { Calls.push_back("after " + std::to_string(language)); }
        std::vector<std::string> Calls;
    } window;
    TTranslater t(&Dict, false, kLanguageEnglish);
    t.NotifyBeforeTranslate(window);
    t.NotifyAfterTranslate(window);
    EXPECT_EQ(window.Calls, (std::vector<std::string>{"before 2", "after 2"}));
}

TEST_F(Translation, StandardStringsAreRegisteredAndRouted)
{
    Add("rscCancel", {"Annuler", "Abbrechen", "Cancel", "Annulla"});
    {
        TTranslater t(&Dict, false, kLanguageGerman);
        t.SetStandardLanguages();
        EXPECT_EQ(t.StandardStrings().size(), 27u);
        EXPECT_EQ(StandardStringKeys().size(), 19u);
        for (const auto& key : StandardStringKeys())
            EXPECT_EQ(CountOf(key), 1u) << key;
        // A missing key is learnt with the toolkit's text in the French column.
        EXPECT_EQ(Dict.Text(*Dict.Find("rscNoToAll"), "txt0"), "N&o to All");
        ASSERT_EQ(TranslaterRegistry().size(), 1u);
        EXPECT_EQ(TranslaterRegistry()[0], &t);

        EXPECT_EQ(StandardStringText(TStandardString::ButtonCancel), "Cancel");  // routing off
        t.RouteStandardStrings(true);
        EXPECT_EQ(StandardStringText(TStandardString::ButtonCancel), "Abbrechen");
        EXPECT_EQ(StandardStringText(TStandardString::DialogCancel), "Abbrechen");
        EXPECT_EQ(StandardStringText(TStandardString::ButtonClose), "rscClose[de]");
        Dict.Delete(*Dict.Find("rscOpen"));
        EXPECT_EQ(StandardStringText(TStandardString::ButtonOpen), "&Open");
    }
    EXPECT_TRUE(TranslaterRegistry().empty());
    EXPECT_EQ(StandardStringText(TStandardString::ButtonCancel), "Cancel");  // no service left
    SetStandardStringRouting(false);
}

// A dictionary file with fewer columns: look-ups and new records use what is there.
TEST(TranslationOnAFileLayout, WorksWithTheColumnsTheFileHas)
{
    TDictionary d = ReadDictionary("\"@@TABLEDEF START@@\"\r\n"
                                   "\"ident=String,255\"\r\n\"txt0=Memo,0\"\r\n\"txt1=Memo,0\"\r\n"
                                   "\"@@TABLEDEF END@@\"\r\n"
                                   "\"ident\",\"txt0\",\"txt1\",\r\n"
                                   "\"Ok\",\"D'accord\",\"In Ordnung\",\r\n");
    TTranslater t(&d, false, kLanguageEnglish);
    t.SetStandardLanguages();
    EXPECT_EQ(t.Lookup("Ok", "x"), "Ok[en]");
    EXPECT_FALSE(t.LookupWithInfo("Ok", "x", "").IsRtf);
    t.SetLanguage(kLanguageFrench);
    EXPECT_EQ(t.Lookup("New", "Nouveau"), "Nouveau");
    EXPECT_EQ(ReadDictionary(WriteDictionary(d)).Find("new")->Value(1), "Nouveau");
}

namespace {

// A report template with a few memos, as the report pages keep them.
struct TViews : TReportViews {
    std::vector<std::pair<std::string, std::string>> Views;
    std::string ComponentName() const override { return "frModels"; }
    int ViewCount() const override { return static_cast<int>(Views.size()); }
    std::string ViewName(int i) const override { return Views[static_cast<size_t>(i)].first; }
    std::string ViewText(int i) const override { return Views[static_cast<size_t>(i)].second; }
    void SetViewText(int i, const std::string& text) override { Views[static_cast<size_t>(i)].second = text; }
};

TEST_F(Translation, ReportExtensionTranslatesKeyedViews)
{
    Add("RPT_UValue", {"Valeur U", "U-Wert", "U-value", "Valore U"});
    TTranslater t(&Dict, false, kLanguageGerman);
    t.SetStandardLanguages();
    t.AddExtension(std::make_unique<TTranslaterForReports>(t));
    EXPECT_EQ(t.Extensions()[0]->Markers(), "\"\"");
    TViews views;
    views.Views = {{"me__UValue", "Valeur U"},
                   {"Me__UValue__1", "Valeur U"},        // shared key
                   {"__UDynTime", "Période T= 24 [h]"},  // missing in the dictionary
                   {"meApplicationTitle", "[ApplicationNameVersion]"}, // no key: kept
                   {"me__12", "12"}};                    // number: no key
    EXPECT_FALSE(t.OfferToExtensions(views, "frModels"));
    EXPECT_EQ(views.Views[0].second, "U-Wert");
    EXPECT_EQ(views.Views[1].second, "U-Wert");
    EXPECT_EQ(views.Views[2].second, "RPT_UDynTime\"de\"");
    EXPECT_EQ(Dict.Text(*Dict.Find("RPT_UDynTime"), "txt0"), "Période T= 24 [h]");
    EXPECT_EQ(views.Views[3].second, "[ApplicationNameVersion]");
    EXPECT_EQ(views.Views[4].second, "12");
    // Anything that is not a template is left to the walk.
    TNamed label("label");
    EXPECT_FALSE(t.OfferToExtensions(label, "x"));
}

} // namespace
