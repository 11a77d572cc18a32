#include "cli/CalcCommand.h"
#include "cli/CliCommand.h"

#include "cli/CalcCases.h"

#include "calculation/SurfaceResistance.h"
#include "calculation/UValue.h"
#include "cli/CalcSetting.h"
#include "cli/CalcStudy.h"
#include "cli/MaterialsJson.h"
#include "climates/Meteo.h"
#include "helpers/Files.h"
#include "helpers/Numbers.h"
#include "helpers/Text.h"
#include "materials/ConstructionText.h"
#include "translation/DictionaryFile.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <map>

namespace kivo {

namespace {

using json = nlohmann::ordered_json;

// Index of the stored layer behind calculated layer k of a stored section, -1 when none.
int StoredLayerIndex(const TMatSection& stored, int k)
{
    for (size_t i = 0; i < stored.Layers.size(); ++i)
        if (stored.Layers[i].CalcIndex == k)
            return static_cast<int>(i);
    return -1;
}

json SectionJson(const TCalcCase& c, const TLambdaSection& s)
{
    const TMatSection& stored = c.construction.Sections[static_cast<size_t>(s.SourceIndex)];
    json layers = json::array();
    for (const auto& l : s.Layers)
        layers.push_back({{"index", StoredLayerIndex(stored, l.Index)},
                          {"material", l.Material ? l.Material->Identifier : std::string()},
                          {"thickness", l.Thickness}, {"lambda", l.Lambda}, {"r", l.R}, {"r_vent", l.RVent}});
    return {{"index", s.SourceIndex}, {"proportion", s.F},
            {"flags", c.sectionFlags[static_cast<size_t>(s.SourceIndex)]},
            {"rsi_eff", s.RsiEff}, {"rse_eff", s.RseEff}, {"rt_u", s.RTU}, {"rt_v", s.RTV}, {"rt_eff", s.RTEff},
            {"layers", layers}};
}

json CaseJson(const TCalcCase& c, const TStudyTexts& texts)
{
    const TLambdaConstruction& r = c.result;
    json out;
    if (!c.entry.empty()) {
        out["entry"] = c.entry;
        out["name"] = c.name;
    }
    out.update(json{{"text", c.parsed ? SectionsToText(c.construction.Sections) : c.input},
                    {"parse_ok", c.parsed}, {"flags", c.flags}});
    if (!c.parsed)
        return out;
    if (c.study.Parts.U) {
        json sections = json::array();
        for (const auto& s : r.Sections)
            sections.push_back(SectionJson(c, s));
        out.update({{"u", r.U}, {"u_round3", c.u3}, {"u_round4", c.u4}, {"thickness", r.TotalThickness},
                    {"rsi", r.Rsi}, {"rse", r.Rse}, {"r_upper", r.RUpper}, {"r_lower", r.RLower},
                    {"total_weight", r.TotalWeight}, {"vent_class", r.VentClass}, {"sections", sections}});
    }
    AddStudyJson(out, c.study, c.construction, texts);
    return out;
}

std::string Fixed(double x, int decimals)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, RoundTo(x, decimals));
    return buf;
}

void PrintSection(std::ostream& out, const TCalcCase& c, const TLambdaSection& s)
{
    const TMatSection& stored = c.construction.Sections[static_cast<size_t>(s.SourceIndex)];
    out << "  Section " << s.SourceIndex;
    if (!Trim(stored.Name).empty())
        out << " \"" << Trim(stored.Name) << "\"";
    out << ", weight " << FloatToInvariant(s.F) << "\n";
    char line[160];
    std::snprintf(line, sizeof line, "    %5s  %-20s %9s %15s %11s\n", "layer", "material", "d [m]", "lambda [W/mK]",
                  "R [m2K/W]");
    out << line;
    for (const auto& l : s.Layers) {
        std::snprintf(line, sizeof line, "    %5d  %-20s %9s %15s %11s%s\n", StoredLayerIndex(stored, l.Index),
                      l.Material ? l.Material->Identifier.c_str() : "", Fixed(l.Thickness, 4).c_str(),
                      Fixed(l.Lambda, 4).c_str(), Fixed(l.R, 3).c_str(),
                      l.RVent != l.R ? "  (left out when ventilated)" : "");
        out << line;
    }
    out << "    Rsi " << Fixed(s.RsiEff, 3) << ", Rse " << Fixed(s.RseEff, 3) << ", RT " << Fixed(s.RTEff, 3);
    if (s.VentClass != 0)
        out << " (unventilated " << Fixed(s.RTU, 3) << ", ventilated " << Fixed(s.RTV, 3) << ")";
    out << " m2K/W\n";
}

void PrintCase(std::ostream& out, size_t n, const TCalcCase& c, const std::string& setting, const TStudyTexts& texts,
               bool detail)
{
    if (!c.entry.empty())
        out << "Entry " << c.entry << " \"" << c.name << "\": " << c.input << "\n";
    else
        out << "Construction " << n << ": " << c.input << "\n";
    if (!c.parsed) {
        out << "  not calculated: " << c.error << "\n\n";
        return;
    }
    const TLambdaConstruction& r = c.result;
    if (c.study.Parts.U) {
        out << "  " << setting << ": Rsi " << Fixed(r.Rsi, 3) << ", Rse " << Fixed(r.Rse, 3) << " m2K/W\n";
        for (const auto& s : r.Sections)
            PrintSection(out, c, s);
        if (r.Sections.size() > 1)
            out << "  R' " << Fixed(r.RUpper, 3) << ", R'' " << Fixed(r.RLower, 3) << " m2K/W\n";
        out << "  Thickness " << Fixed(c.thickness, 3) << " m\n";
        out << "  U = " << Fixed(c.u3, 3) << " W/(m2K)\n";
    }
    out << "  Flags: " << CalcFlagsText(c.flags) << "\n";
    PrintStudy(out, c.study, c.construction, texts, detail);
    out << "\n";
}

const char* ElementName(int element)
{
    return element == envtypeRoof ? "roof" : element == envtypeFloor ? "floor" : "wall";
}

// "EN ISO 6946, wall, against exterior air".
std::string SettingText(const TCalcSetting& r, int elementType)
{
    const char* element = ElementName(elementType);
    const char* situation = r.Situation == envagExterior ? "against exterior air"
                            : r.Situation == envagGround ? "against ground"
                                                         : "other situation";
    return std::string(r.Norm == normSia ? "SIA 180" : "EN ISO 6946") + ", " + element + ", " + situation;
}

// The climate and options summary of a run that uses the calculation options.
json OptionsJson(const TCalcSetting& r)
{
    const TMeteo* m = r.Options.meteo;
    json climate = m == nullptr ? json(nullptr)
                                : json{{"id", m->Id}, {"name", m->Name}, {"country", m->Country},
                                       {"altitude", m->Altitude}};
    return {{"climate", climate}, {"summary", r.Summary}, {"altitude", r.Options.alt}};
}

} // namespace

CLI::App* AddCalcCommand(CLI::App& app, TCalcCommandOptions& o)
{
    CLI::App* calc = app.add_subcommand("calc", "U-values of construction texts (EN ISO 6946 combined method)");
    calc->add_option("--materials", o.materialsFile,
                     "JSON object of materials keyed by identifier (looked up before the program's library)")
        ->check(CLI::ExistingFile);
    calc->add_option("--construction", o.constructions, "A construction text (may be repeated)");
    calc->add_option("--file", o.file, "A file with one construction text per line")->check(CLI::ExistingFile);
    calc->add_option("--entry", o.entries, "Identifier of a construction entry of the library (may be repeated)");
    calc->add_option("--norm", o.norm, "Standard (default: the options', else iso)")
        ->check(CLI::IsMember({"iso", "sia"}));
    calc->add_option("--situation", o.situation, "Where the element lies (default: the options', else exterior)")
        ->check(CLI::IsMember({"exterior", "ground", "other"}));
    calc->add_option("--element", o.element,
                     "Element type, also the heat-flow direction of air layers (default: the options', else wall)")
        ->check(CLI::IsMember({"wall", "roof", "floor"}));
    calc->add_option("--format", o.format, "Output")->check(CLI::IsMember({"text", "json"}))->capture_default_str();
    calc->add_option("--conditions", o.conditionsFile,
                     "JSON monthly conditions {\"Ti\":[12],\"Te\":[12],\"HRi\":[12],\"HRe\":[12]} "
                     "(degrees C, humidities as fractions) for the condensation run")
        ->check(CLI::ExistingFile);
    calc->add_option("--what", o.what, "Results: u,glaser,periodic,capacity (default: all the inputs allow)");
    calc->add_flag("--detail", o.detail, "Print the condensation detail listing of each section");
    calc->add_option("--climate", o.climate, "Id or name of one of the program's climates for the condensation run");
    calc->add_option("--options-file", o.optionsFile,
                     "Option file (as Kivo.opt) whose section KivoCalcOptions gives the calculation options")
        ->check(CLI::ExistingFile);
    calc->add_option("--ti", o.ti, "Constant interior temperature, degrees C");
    calc->add_option("--hri", o.hri, "Constant interior relative humidity, fraction 0..1")->check(CLI::Range(0.0, 1.0));
    calc->add_option("--depth", o.depth, "Depth below ground of an element against ground, m");
    calc->add_option("--altitude", o.altitude, "Building altitude, m (SIA 180 corrects the climate for it)");
    calc->add_option("--lang", o.language, "Language of verdicts and captions")
        ->check(CLI::IsMember({"fr", "de", "en", "it"}))
        ->capture_default_str();
    AddLibraryOptions(*calc, o.library);
    return calc;
}

int RunCalcCommand(const TCalcCommandOptions& o, std::ostream& out, std::ostream& err)
{
    TJsonMaterials materials;
    ReadMaterialsFile(o.materialsFile, materials);
    std::vector<std::string> loadErrors;
    const auto library = LoadProgramLibrary(o.library, loadErrors);
    for (const auto& e : loadErrors)
        err << "kivo-cli calc: " << e << "\n";
    const TCalcSetting run = MakeCalcSetting(o);
    std::vector<TCalcCase> cases;
    bool allParsed = CollectCases(o, *library, run.Element, cases, err, "calc");
    if (cases.empty() && allParsed) {
        err << "kivo-cli calc: no construction given (--construction, --file or --entry)\n";
        return 2;
    }
    const TStudyTexts texts(ProgramFolder() + kDictionaryFileName, o.language);
    std::string climate;
    if (run.HaveOptions && run.Options.meteo != nullptr)
        climate = "; climate " + run.Options.meteo->Name + " (" + run.Options.meteo->Country + ", " +
                  FloatToInvariant(RoundTo(run.Options.alt, 0)) + " m)";
    json all = json::array();
    for (size_t i = 0; i < cases.size(); ++i) {
        const TCalcCase c = CalculateCase(materials, *library, cases[i], run);
        const std::string setting = SettingText(run, c.element) + climate;
        if (!c.parsed) {
            allParsed = false;
            err << "construction " << i + 1 << ": " << c.error << ": " << c.input << "\n";
        }
        if (o.format == "json") {
            all.push_back(CaseJson(c, texts));
            if (run.HaveOptions)
                all.back()["options"] = OptionsJson(run);
        }
        else
            PrintCase(out, i + 1, c, setting, texts, o.detail);
    }
    if (o.format == "json")
        out << all.dump(2) << "\n";
    return allParsed ? 0 : 1;
}

namespace {

class TCalcCommand final : public TCliCommand {
public:
    void Add(CLI::App& app) override { Command = AddCalcCommand(app, Options); }
    bool Chosen() const override { return Command != nullptr && Command->parsed(); }
    int Run(std::ostream& out, std::ostream& err) override
    {
        Options.elementGiven = Command->count("--element") > 0;
        return RunCalcCommand(Options, out, err);
    }

private:
    TCalcCommandOptions Options;
    CLI::App* Command = nullptr;
};

} // namespace

std::unique_ptr<TCliCommand> MakeCalcCommand() { return std::make_unique<TCalcCommand>(); }

} // namespace kivo
