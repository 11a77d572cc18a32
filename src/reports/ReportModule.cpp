#include "reports/ReportModule.h"

#include "app/RequirementSets.h"
#include "app/Varomel.h"
#include "translation/Translater.h"

#include <cstdio>

namespace kivo {

TReportContext ProgramReportContext(TdmVaromel& program)
{
    TTranslater& t = program.Translater();
    TReportContext c;
    c.DictText = t.DictTextLookup();
    c.ManualText = t.ManualTextLookup();
    c.MonthName = [&program](int month) {
        std::string name;
        return program.MonthName(month, name) ? name : std::to_string(month);
    };
    c.Language = t.Language();
    c.LanguageCode = t.CurrentLanguageCode();
    c.DecimalSeparator = LanguageDecimalSeparator(c.LanguageCode);
    c.CacheFolder = program.GetDataFolder(TDataFolderKind::Cache);
    if (!c.CacheFolder.empty() && c.CacheFolder.back() != '/')
        c.CacheFolder += '/';
    c.ShowCondensation = program.ReadSetting("config", "ShowCondensationInReport", "") != "1";
    std::vector<std::string> errors; // the options window shows sets that do not read
    c.RequirementSets = std::make_shared<const std::vector<TRequirementSet>>(LoadProgramRequirementSets(program, errors));
    c.LcaCategories = std::make_shared<const TLcaIndex>(program.LcaTable());
    return c;
}

TReportModule::TReportModule(TdmVaromel& program)
    : Program(program), ReportModels(program.Materials().Lookup(), ProgramReportContext(program))
{
}

void TReportModule::PrepareReport(bool clear)
{
    if (clear)
        ReportModels.Clear();
    if (Template.Translate(Program.Translater())) {
        ++TranslationCount;
        CreditText = Program.CreditLine();
    }
    ReportModels.SetLookup(Program.Materials().Lookup());
    ReportModels.SetContext(ProgramReportContext(Program));
    PhaseDiff = Program.ReadSetting("config", "ShowPhaseDiffInReport", "") == "1";
}

void PrintDateTime(std::time_t when, int language, std::string& date, std::string& time)
{
    std::tm local{};
    localtime_r(&when, &local);
    char d[32], t[16];
    if (language == kLanguageEnglish)
        std::snprintf(d, sizeof d, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    else if (language == kLanguageGerman)
        std::snprintf(d, sizeof d, "%02d.%02d.%04d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
    else
        std::snprintf(d, sizeof d, "%02d/%02d/%04d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
    std::snprintf(t, sizeof t, "%02d:%02d", local.tm_hour, local.tm_min);
    date = d;
    time = t;
}

} // namespace kivo
