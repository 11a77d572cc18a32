#pragma once
// The report module of the running program: the report's fixed texts and its models,
// translated into the program's current language once per language, with the report
// options of the option files. The pages, preview and PDF are painted from it.
#include "reports/MatModels.h"
#include "reports/ReportTemplate.h"

#include <ctime>
#include <string>

namespace kivo {

class TdmVaromel;

// The context of the program's current language: its look-ups, month names, decimal
// separator, picture cache and the setting "ShowCondensationInReport".
TReportContext ProgramReportContext(TdmVaromel& program);

class TReportModule {
public:
    explicit TReportModule(TdmVaromel& program);

    // Translates the texts when the language changed since the last report, takes the
    // report options again and, with clear, empties the models.
    void PrepareReport(bool clear = true);

    TMatModels& Models() { return ReportModels; }
    const TMatModels& Models() const { return ReportModels; }
    const TReportTemplate& Texts() const { return Template; }
    // The credit line of the report's language ("Logiciel Kivo v...").
    const std::string& Credit() const { return CreditText; }
    // "ShowPhaseDiffInReport" is "1".
    bool ShowPhaseDiff() const { return PhaseDiff; }
    // Number of translations so far (one per language change).
    int Translations() const { return TranslationCount; }

private:
    TdmVaromel& Program;
    TReportTemplate Template;
    TMatModels ReportModels;
    std::string CreditText;
    bool PhaseDiff = false;
    int TranslationCount = 0;
};

// Date and time texts of a print ("13.12.2026", "04:05") in the language's usual form.
void PrintDateTime(std::time_t when, int language, std::string& date, std::string& time);

} // namespace kivo
