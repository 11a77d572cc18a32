// kivo-cli materials: the library's materials as the material search window lists
// them (display name with the fixed thickness, λ, μ min, year, reference, country,
// life-cycle category), with its name, group and country filters.
#include "cli/CliLanguage.h"
#include "cli/CliCommand.h"
#include "cli/ProgramLibrary.h"

#include "helpers/Numbers.h"
#include "helpers/Text.h"
#include "materials/MatDBCodes.h"
#include "materials/MaterialEntries.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>

namespace kivo {

namespace {

// x with `decimals` decimals and "," between groups of three digits ("#,##0.00");
// with `width`, the integer part is zero-padded to that many digits ("000,000.00").
std::string Grouped(double x, int decimals, int width = 0)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%0*.*f", width > 0 ? width + decimals + 1 : 0, decimals, RoundDecimals(decimals, x));
    std::string s = buf;
    const std::size_t dot = s.find('.');
    std::size_t end = dot == std::string::npos ? s.size() : dot;
    const std::size_t start = s[0] == '-' ? 1 : 0;
    for (std::size_t k = end; k > start + 3; k -= 3)
        s.insert(k - 3, ",");
    return s;
}

struct TRow {
    const TMaterial* Material;
    std::string Name;    // display name
    std::string SortKey; // the name with the thickness in its sorting form
};

class TMaterialsCommand final : public TCliCommand {
public:
    void Add(CLI::App& app) override
    {
        Command = app.add_subcommand("materials", "List the library's materials as the material search window does");
        Command->footer("Examples:\n  kivo-cli materials --search wool --lang en\n  kivo-cli materials --group 4 --country CH --format json");
        Command->add_option("--search", Search, "Part of the name (current language, case ignored)");
        Command->add_option("--group", Group, "Material group 0..17")->check(CLI::Range(0, 17));
        Command->add_option("--country", Country, "Country code; materials without country always pass");
        AddLanguageOption(*Command, Language, "Language of the names");
        Command->add_option("--format", Format, "Output")->check(CLI::IsMember({"text", "json"}))->capture_default_str();
        AddLibraryOptions(*Command, Library);
    }
    bool Chosen() const override { return Command != nullptr && Command->parsed(); }
    int Run(std::ostream& out, std::ostream& err) override;

private:
    std::vector<TRow> Rows(const TMaterialList& list) const;

    CLI::App* Command = nullptr;
    std::string Search;
    int Group = -1;
    std::string Country;
    std::string Language; // empty: the user's settings, else English
    std::string Format = "text";
    TLibraryOptions Library;
};

std::vector<TRow> TMaterialsCommand::Rows(const TMaterialList& list) const
{
    const auto& codes = list.LanguageCodes();
    const std::string code = CommandLanguage(Language);
    const int lang = static_cast<int>(std::find(codes.begin(), codes.end(), code) - codes.begin());
    const std::string needle = LowerCase(Trim(Search));
    std::vector<TRow> rows;
    for (int i = 0; i < list.MaterialCount(); ++i) {
        const TMaterial& m = list.Material(i);
        const std::string name = m.Name(lang);
        if (!needle.empty() && LowerCase(name).find(needle) == std::string::npos)
            continue;
        if (Group >= 0 && m.Group != Group)
            continue;
        if (!Country.empty() && !m.Country.empty() && !SameText(m.Country, Country))
            continue;
        TRow r{&m, name, LowerCase(name)};
        if (m.Thickness > 0) {
            r.Name += " (" + Grouped(m.Thickness * 1000, 2) + " mm)";
            r.SortKey += " (" + Grouped(m.Thickness * 1000, 2, 6) + " mm)";
        }
        rows.push_back(std::move(r));
    }
    std::stable_sort(rows.begin(), rows.end(), [](const TRow& a, const TRow& b) { return a.SortKey < b.SortKey; });
    return rows;
}

int TMaterialsCommand::Run(std::ostream& out, std::ostream& err)
{
    std::vector<std::string> errors;
    const auto list = LoadProgramLibrary(Library, errors);
    for (const auto& e : errors)
        err << "kivo-cli materials: " << e << "\n";
    const std::vector<TRow> rows = Rows(*list);
    auto year = [](const TMaterial& m) { return m.SellingYear() < 1900 ? std::string() : IntToText(m.SellingYear()); };
    auto source = [](const TMaterial& m) { return m.Entry != nullptr ? m.Entry->Source() : std::string(); };
    if (Format == "json") {
        nlohmann::ordered_json all = nlohmann::ordered_json::array();
        for (const auto& r : rows) {
            const TMaterial& m = *r.Material;
            all.push_back({{"id", m.Identifier}, {"name", r.Name}, {"group", m.Group}, {"lambda", m.Lambda},
                           {"mu_min", m.MuMin}, {"year", year(m)}, {"reference", source(m)},
                           {"country", m.Country}, {"lca", m.HasLcaRef()}, {"thickness", m.Thickness}});
        }
        out << all.dump(2) << "\n";
        return errors.empty() ? 0 : 1;
    }
    char line[256];
    out << PadRight("Name", 60);
    std::snprintf(line, sizeof line, " %10s %10s %5s  %-24s %-3s %s\n", "Lambda", "Mu min", "Year", "Reference", "CC",
                  "LCA");
    out << line;
    for (const auto& r : rows) {
        const TMaterial& m = *r.Material;
        out << PadRight(r.Name, 60);
        std::snprintf(line, sizeof line, " %10s %10s %5s  %-24s %-3s %s\n", Grouped(m.Lambda, 3).c_str(),
                      Grouped(m.MuMin, 2).c_str(), year(m).c_str(), source(m).substr(0, 24).c_str(), m.Country.c_str(),
                      m.HasLcaRef() ? "LCA ok" : "");
        out << line;
    }
    out << rows.size() << " materials\n";
    return errors.empty() ? 0 : 1; // the list is shown, but a library that did not load is a failure
}

} // namespace

std::unique_ptr<TCliCommand> MakeMaterialsCommand() { return std::make_unique<TMaterialsCommand>(); }

} // namespace kivo
