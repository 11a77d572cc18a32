// The climate list: loading ".CLM" and ".MET" files with their edge cases, and
// adding, changing and deleting climates in "custom.CLM".
#include "climates/ClimateFiles.h"
#include "climates/ClimateRows.h"
#include "climates/MeteoList.h"
#include "helpers/Errors.h"
#include "helpers/Guid.h"

#include "ClimateFixtures.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kivo {
namespace {

using test::MakeClimate;
using test::TTempFolder;

const std::string kVersion2 = "[*version*]\r\nversion=2\r\n";
const std::string kBernSection = std::string("[26349B37-FEE1-47A4-8C62-FEC7DEE360A9]\r\nName=Bern\r\nTe min=-8\r\nTe Mth=") +
                                 test::kTwelveMonths + "\r\nHumRef=SIA\r\n";

class MeteoListTest : public ::testing::Test {
protected:
    TTempFolder Dir;
    TMeteoList List{Dir / "CLM", nullptr, Dir / "custom"};
    std::vector<std::string> Errors;

    bool Load(const std::string& name, const std::string& text, bool& added)
    {
        test::WriteFile(Dir / name, text);
        return List.LoadClmFile(Dir / name, &Errors, added);
    }
};

TEST_F(MeteoListTest, AFileWithoutSectionsIsReportedEmpty)
{
    bool added = true;
    EXPECT_FALSE(Load("empty.CLM", "; nothing here\r\n", added));
    EXPECT_FALSE(added);
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0], "Le fichier \"" + (Dir / "empty.CLM") + "\" est vide ou incompr\xC3\xA9hensible");
}

TEST_F(MeteoListTest, AFileWithOnlyTheVersionLoadsNothingWithoutError)
{
    bool added = true;
    EXPECT_TRUE(Load("v.CLM", "[*version*]\r\nversion=2\r\n", added));
    EXPECT_FALSE(added);
    EXPECT_TRUE(Errors.empty());
    EXPECT_EQ(List.Count(), 0);
}

TEST_F(MeteoListTest, VersionOneFilesGetIdsAndAreConverted)
{
    const std::string v1 = std::string("[Bern]\r\nPays=CH\r\nTe min=-8\r\nTe Mth=") + test::kTwelveMonths +
                           "\r\n[Sion]\r\nid=ABC\r\nTe min=-10\r\nTe Mth=" + test::kTwelveMonths + "\r\n";
    bool added = false;
    ASSERT_TRUE(Load("old.CLM", v1, added));
    EXPECT_TRUE(added);
    ASSERT_EQ(List.Count(), 2);
    const TMeteo& bern = List.Items(List.IndexOfName("bern"));
    EXPECT_TRUE(IsGuidText(bern.Id, true));
    EXPECT_EQ(List.FindById("abc")->Name, "Sion");
    EXPECT_EQ(test::ReadFile(Dir / "old.CLM.old"), v1);

    // The converted file: version 2, sections named by Id; it loads to the same climates.
    TMeteoList again(Dir / "CLM", nullptr, Dir / "custom");
    ASSERT_TRUE(again.LoadClmFile(Dir / "old.CLM", nullptr, added));
    ASSERT_EQ(again.Count(), 2);
    EXPECT_EQ(again.FindById(bern.Id)->Name, "Bern");
    EXPECT_EQ(again.FindById(bern.Id)->Country, "CH");
    EXPECT_FALSE(test::Exists(Dir / "old.CLM.old.old"));
    EXPECT_NE(test::ReadFile(Dir / "old.CLM").find("[*version*]\r\nversion=2\r\n"), std::string::npos);
}

TEST_F(MeteoListTest, RepeatedClimatesAreDroppedAndConflictsReported)
{
    bool added = false;
    ASSERT_TRUE(Load("a.CLM", kVersion2 + kBernSection, added));
    EXPECT_TRUE(added);
    EXPECT_TRUE(Load("same.CLM", kVersion2 + kBernSection, added));
    EXPECT_FALSE(added);
    std::string other = kBernSection;
    other.replace(other.find("Te min=-8"), 9, "Te min=-9");
    EXPECT_FALSE(Load("other.CLM", kVersion2 + other, added));
    EXPECT_FALSE(added);
    EXPECT_TRUE(Errors.empty());  // a conflict has no message
    ASSERT_EQ(List.Count(), 1);
    EXPECT_EQ(List.Items(0).Data.TeMin, -8);
    EXPECT_EQ(List.Items(0).FileName(), Dir / "a.CLM");
}

TEST_F(MeteoListTest, ABadSectionIsReportedAndTheOthersLoad)
{
    bool added = false;
    EXPECT_FALSE(Load("bad.CLM", kVersion2 + "[X1]\r\nName=Bad\r\nTe Mth=1,2,x\r\n" + kBernSection, added));
    EXPECT_TRUE(added);
    EXPECT_EQ(List.Count(), 1);
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0], "Erreur de donn\xC3\xA9" "e sur le fichier \"" + (Dir / "bad.CLM") + "\" pour l'\xC3\xA9l\xC3\xA9ment X1");
}

// A position beyond any place is an error of its section, not a number that later
// reaches the generator's float arguments (converting -1e300 to float is undefined).
TEST_F(MeteoListTest, PositionsBeyondAnyPlaceAreDataErrors)
{
    for (const char* line : {"Latitude=-1e300", "Longitude=1e300", "Altitude=200000"}) {
        TMeteoList list(Dir / "CLM", nullptr, Dir / "custom");
        std::vector<std::string> errors;
        bool added = false;
        test::WriteFile(Dir / "far.CLM", kVersion2 + "[X1]\r\nName=Far\r\n" + line + "\r\n" + kBernSection);
        EXPECT_FALSE(list.LoadClmFile(Dir / "far.CLM", &errors, added)) << line;
        EXPECT_EQ(list.Count(), 1) << line;   // Bern
        ASSERT_EQ(errors.size(), 1u) << line;
        EXPECT_NE(errors[0].find("X1"), std::string::npos) << errors[0];
    }
    TMeteo climate;
    int code = 0;
    EXPECT_FALSE(climate.GenerateClimate(0, code, -1e300, 7.4, 540, 1));
}

TEST_F(MeteoListTest, AFileThatCannotBeConvertedIsASeriousReadError)
{
    // The version 1 file cannot be set aside: its ".old" name is taken by a folder.
    std::filesystem::create_directories(Dir / "v1.CLM.old/keep");
    bool added = false;
    EXPECT_FALSE(Load("v1.CLM", std::string("[Bern]\r\nid=X\r\nTe Mth=") + test::kTwelveMonths + "\r\n", added));
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0].rfind("Erreur grave de lecture sur le fichier \"" + (Dir / "v1.CLM") + "\" : ", 0), 0u) << Errors[0];
}

TEST_F(MeteoListTest, LookupTranslatesTheMessages)
{
    TMeteoList german(Dir.Path(), [](std::string_view key, std::string_view) { return std::string(key) + " %s!"; }, Dir.Path());
    test::WriteFile(Dir / "e.CLM", "");
    bool added = false;
    EXPECT_FALSE(german.LoadClmFile(Dir / "e.CLM", &Errors, added));
    EXPECT_EQ(Errors.at(0), "MeteoReadEmpty " + (Dir / "e.CLM") + "!");
}

TEST_F(MeteoListTest, ASectionThatGainsHumidityIsWrittenBack)
{
    List.SetHumidityGenerator([](TMeteo& c) {
        c.HumidityReference = {"climgen", "", 1};
        c.Data.HumRelHum.fill(0.75);
        return true;
    });
    std::string noRef = kBernSection;
    noRef.erase(noRef.find("HumRef=SIA\r\n"));
    bool added = false;
    ASSERT_TRUE(Load("gen.CLM", kVersion2 + noRef, added));
    const std::string written = test::ReadFile(Dir / "gen.CLM");
    EXPECT_NE(written.find("HumRef=climgen\xA6\xA6" "1"), std::string::npos);  // Windows-1252 on disk
    EXPECT_NE(written.find("HumRelHum=0.75,0.75"), std::string::npos);
}

TEST_F(MeteoListTest, Windows1252FilesReadAndKeepTheirEncoding)
{
    const std::string latin = "[*version*]\r\nversion=2\r\n[Z1]\r\nName=Z\xFCrich\r\nR\xE9" "f\xE9rence=SIA\xA6Norm\xA6" "3\r\nTe Mth=" +
                              std::string(test::kTwelveMonths) + "\r\n";
    bool added = false;
    ASSERT_TRUE(Load("z.CLM", latin, added));
    TMeteo& z = *List.FindById("Z1");
    EXPECT_EQ(z.Name, "Z\xC3\xBCrich");
    EXPECT_EQ(z.Reference.SecondName, "Norm");
    EXPECT_EQ(z.Reference.Version, 3);
    z.Name = "Z\xC3\xBCrich Flughafen";
    List.UpdateClimate(z);
    EXPECT_NE(test::ReadFile(Dir / "z.CLM").find("Name=Z\xFCrich Flughafen\r\n"), std::string::npos);
    z.Name = "\xC5\x81\xC3\xB3\x64\xC5\xBA";  // Łódź needs UTF-8
    List.UpdateClimate(z);
    EXPECT_NE(test::ReadFile(Dir / "z.CLM").find("Name=\xC5\x81\xC3\xB3\x64\xC5\xBA\r\n"), std::string::npos);
}

TEST_F(MeteoListTest, MetRecordsAreSkippedUnlessTheirVersionIsNewer)
{
    auto v2 = MakeClimate("ID-1", "Bern", "CH");
    auto sameVersion = MakeClimate("ID-1", "Bern again", "CH");
    auto newer = MakeClimate("id-1", "Bern 2020", "CH", 0.5);
    newer->Reference.Version = 3;
    WriteMetFile(Dir / "a.MET", {v2.get()}, true);
    WriteMetFile(Dir / "b.MET", {sameVersion.get()}, false);
    WriteMetFile(Dir / "c.MET", {newer.get()}, false);
    ASSERT_TRUE(List.LoadMetFile(Dir / "a.MET"));
    EXPECT_FALSE(List.Items(0).Editable);
    EXPECT_EQ(List.Countries(), std::vector<std::string>{"CH"});
    ASSERT_TRUE(List.LoadMetFile(Dir / "b.MET"));
    ASSERT_EQ(List.Count(), 1);
    EXPECT_EQ(List.Items(0).Name, "Bern");
    ASSERT_TRUE(List.LoadMetFile(Dir / "c.MET"));
    ASSERT_EQ(List.Count(), 1);
    EXPECT_EQ(List.Items(0).Name, "Bern 2020");
    EXPECT_EQ(List.Items(0).FileName(), Dir / "c.MET");
    EXPECT_TRUE(List.Items(0).Editable);
    EXPECT_FALSE(List.LoadMetFile(Dir / "missing.MET"));
}

TEST_F(MeteoListTest, AddUpdateDeleteKeepCustomClmInStep)
{
    const std::string custom = Dir / "custom/custom.CLM";
    ASSERT_TRUE(List.AddClimate(MakeClimate("ID-B", "b-town", "CH")));
    ASSERT_TRUE(List.AddClimate(MakeClimate("ID-A", "A-town", "FR")));
    auto duplicate = MakeClimate("id-a", "other", "FR");
    EXPECT_FALSE(List.AddClimate(std::move(duplicate)));
    ASSERT_NE(duplicate, nullptr);  // refused: it stays with the caller
    EXPECT_FALSE(List.AddClimate(MakeClimate("", "no id", "FR")));
    ASSERT_EQ(List.Count(), 2);
    EXPECT_EQ(List.Items(0).Name, "A-town");  // sorted by name, ignoring case
    EXPECT_EQ(List.Items(0).FileName(), custom);

    TMeteo& b = *List.FindById("ID-B");
    b.SetTexts("B-Stadt", "DE", "", "", "", 1, false);
    List.UpdateClimate(b);
    EXPECT_EQ(List.Countries(), (std::vector<std::string>{"CH", "FR", "DE"}));

    // What was saved loads back equal.
    TMeteoList again(Dir / "CLM", nullptr, Dir / "custom");
    bool added = false;
    ASSERT_TRUE(again.LoadClmFile(custom, nullptr, added));
    ASSERT_EQ(again.Count(), 2);
    EXPECT_EQ(again.FindById("ID-B")->Name, "B-Stadt");
    EXPECT_TRUE(SameClimateValues(again.FindById("ID-A")->Data, List.FindById("ID-A")->Data));

    List.DeleteClimate(*List.FindById("ID-A"));
    EXPECT_EQ(List.Count(), 1);
    EXPECT_TRUE(test::Exists(custom));
    List.DeleteClimate(b);
    EXPECT_EQ(List.Count(), 0);
    EXPECT_FALSE(test::Exists(custom));  // the last climate took the file with it
    // Two deletions in a row: the backups hold a copy of each deleted climate.
    EXPECT_NE(test::ReadFile(custom + ".old").find("[ID-B]"), std::string::npos);
    EXPECT_EQ(test::ReadFile(custom + ".old").find("[ID-A]"), std::string::npos);
    EXPECT_NE(test::ReadFile(custom + ".2.old").find("[ID-A]"), std::string::npos);

    // A new custom climate after that: a new file, and the backups stay as they are.
    ASSERT_TRUE(List.AddClimate(MakeClimate("ID-C", "C-town", "CH")));
    EXPECT_NE(test::ReadFile(custom + ".old").find("[ID-B]"), std::string::npos);
    EXPECT_NE(test::ReadFile(custom + ".2.old").find("[ID-A]"), std::string::npos);
}

// Two programs on one custom.CLM, each having read it before the other saved: a climate
// changed in one of them is saved; one changed in both keeps the version saved first, and
// the second program gets its own version back (to offer it as a copy) and shows the
// file's; one that the other program deleted is written again with the change, and one
// that it changed is not deleted here but shows the other program's version.
TEST_F(MeteoListTest, TheSameClimateChangedInTwoProgramsKeepsTheFirstSave)
{
    const std::string custom = Dir / "custom/custom.CLM";
    for (const char* id : {"ID-A", "ID-B", "ID-C", "ID-D"})
        ASSERT_TRUE(List.AddClimate(MakeClimate(id, std::string(id).substr(3) + "-town", "CH")));
    TMeteoList other(Dir / "CLM", nullptr, Dir / "custom");
    bool added = false;
    ASSERT_TRUE(other.LoadClmFile(custom, nullptr, added));
    TMeteo& theirs = *other.FindById("ID-A");
    theirs.SetTexts("A-Stadt", "CH", "", "", "", 1, false);
    EXPECT_EQ(other.UpdateClimate(theirs), nullptr);
    other.FindById("ID-D")->Name = "D-Stadt";
    EXPECT_EQ(other.UpdateClimate(*other.FindById("ID-D")), nullptr);
    other.DeleteClimate(*other.FindById("ID-C"));

    for (const char* id : {"ID-A", "ID-B", "ID-C"})
        List.FindById(id)->Name += " here";
    const std::unique_ptr<TMeteo> notSaved = List.UpdateClimate(*List.FindById("ID-A"));
    ASSERT_NE(notSaved, nullptr);
    EXPECT_EQ(notSaved->Name, "A-town here");
    EXPECT_EQ(List.FindById("ID-A")->Name, "A-Stadt");
    EXPECT_EQ(List.UpdateClimate(*List.FindById("ID-B")), nullptr);
    EXPECT_EQ(List.UpdateClimate(*List.FindById("ID-C")), nullptr);
    EXPECT_FALSE(List.DeleteClimate(*List.FindById("ID-D")));
    ASSERT_NE(List.FindById("ID-D"), nullptr);
    EXPECT_EQ(List.FindById("ID-D")->Name, "D-Stadt");
    // Changed once more here, now over the version it shows: saved.
    List.FindById("ID-A")->Name = "A-Stadt here";
    EXPECT_EQ(List.UpdateClimate(*List.FindById("ID-A")), nullptr);

    TMeteoList again(Dir / "CLM", nullptr, Dir / "custom");
    ASSERT_TRUE(again.LoadClmFile(custom, nullptr, added));
    ASSERT_EQ(again.Count(), 4);
    EXPECT_EQ(again.FindById("ID-A")->Name, "A-Stadt here");
    EXPECT_EQ(again.FindById("ID-B")->Name, "B-town here");
    EXPECT_EQ(again.FindById("ID-C")->Name, "C-town here");
    EXPECT_EQ(again.FindById("ID-D")->Name, "D-Stadt");
    // Deleted once it shows the file's version.
    EXPECT_TRUE(List.DeleteClimate(*List.FindById("ID-D")));
}

// A custom.CLM in the older layout that stays so (a section that does not read keeps it
// from being converted) takes saved climates: after every restart each new one, and an old
// one changed, comes back once with every text it was saved with.
TEST_F(MeteoListTest, ClimatesSavedIntoAnOlderLayoutFileComeBackWithTheirTexts)
{
    const std::string custom = Dir / "custom/custom.CLM";
    const std::string months = test::kTwelveMonths;
    std::filesystem::create_directories(Dir / "custom");
    test::WriteFile(custom, "[Bern]\r\nid=ID-BERN\r\nPays=CH\r\nTe min=-8\r\nTe Mth=" + months +
                                "\r\n[Broken]\r\nTe Mth=1,2,x\r\n[Sion]\r\nPays=CH\r\nTe min=-10\r\nTe Mth=" + months +
                                "\r\n");
    const auto expectSame = [](const TMeteo* got, const TMeteo& want) {
        ASSERT_NE(got, nullptr) << want.Name;
        EXPECT_EQ(got->Name, want.Name);
        EXPECT_EQ(got->Abbreviation, want.Abbreviation);
        EXPECT_EQ(got->Country, want.Country);
        EXPECT_EQ(got->Canton, want.Canton);
        EXPECT_EQ(got->ClimateRegion, want.ClimateRegion);
        EXPECT_EQ(got->Situation, want.Situation);
        EXPECT_EQ(ReferenceToText(got->Reference), ReferenceToText(want.Reference));
        EXPECT_TRUE(SameClimateValues(got->Data, want.Data)) << want.Name;
    };
    std::vector<std::unique_ptr<TMeteo>> saved;
    const auto restart = [&](TMeteoList& list) {
        bool added = false;
        EXPECT_FALSE(list.LoadClmFile(custom, nullptr, added)); // the broken section, every time
        ASSERT_EQ(list.Count(), static_cast<int>(2 + saved.size()));
        EXPECT_GE(list.IndexOfName("Sion"), 0);
        for (const auto& want : saved)
            expectSame(list.FindById(want->Id), *want);
    };
    for (int i = 0; i < 3; ++i) {
        TMeteoList list(Dir / "CLM", nullptr, Dir / "custom");
        restart(list);
        saved.push_back(MakeClimate("ID-GEN" + std::to_string(i), "Gen Town " + std::to_string(i), "DE", i));
        ASSERT_TRUE(list.AddClimate(MakeClimate(saved.back()->Id, saved.back()->Name, "DE", i)));
    }
    {
        // A climate of the older layout changed and saved: once, with its new texts.
        TMeteoList list(Dir / "CLM", nullptr, Dir / "custom");
        restart(list);
        TMeteo& bern = *list.FindById("ID-BERN");
        EXPECT_EQ(bern.Name, "Bern");
        bern.SetTexts("Bern-Liebefeld", "CH", "BE", "Mittelland", "Stadt", 2, false);
        list.UpdateClimate(bern);
    }
    TMeteoList list(Dir / "CLM", nullptr, Dir / "custom");
    bool added = false;
    list.LoadClmFile(custom, nullptr, added);
    ASSERT_EQ(list.Count(), 5);
    EXPECT_EQ(list.FindById("ID-BERN")->Name, "Bern-Liebefeld");
    EXPECT_EQ(list.FindById("ID-BERN")->ClimateRegion, "Mittelland");
    EXPECT_LT(list.IndexOfName("Bern"), 0);
    EXPECT_NE(test::ReadFile(custom).find("[Broken]"), std::string::npos); // kept for its owner to mend
}

TEST(ClimateFilter, ReferenceCountryAndFoldedName)
{
    auto zurich = MakeClimate("A", "Z\xC3\xBCrich-Kloten", "CH");
    auto noCountry = MakeClimate("B", "GEN\xC3\x88VE", "");
    noCountry->Reference = {};
    struct {
        TClimateFilter filter;
        bool zurich, noCountry;
    } cases[] = {
        {{}, true, true},
        {{false, "", true, "ch", ""}, true, true},       // a climate without country passes every country
        {{false, "", true, "FR", ""}, false, true},
        {{true, "sia 2028", false, "", ""}, true, false},
        {{true, "", false, "", ""}, false, true},        // the empty reference is a reference of its own
        {{false, "", false, "", " zurich "}, true, false},
        {{false, "", false, "", "gen\xC3\xA8ve"}, false, true},
        {{false, "", false, "", "geneve"}, false, true},
        {{false, "", true, "CH", "kloten"}, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClimateMatches(*zurich, c.filter), c.zurich) << c.filter.Reference << "|" << c.filter.Country << "|" << c.filter.Name;
        EXPECT_EQ(ClimateMatches(*noCountry, c.filter), c.noCountry) << c.filter.Reference << "|" << c.filter.Country << "|" << c.filter.Name;
    }
    EXPECT_FALSE(IsUserClimate(*zurich));
    zurich->Level = 1;
    EXPECT_TRUE(IsUserClimate(*zurich));
}

} // namespace
} // namespace kivo
