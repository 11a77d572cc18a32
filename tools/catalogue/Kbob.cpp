#include "Kbob.h"

#include "Catalogue.h"

#include "helpers/Files.h"
#include "helpers/Guid.h"
#include "helpers/Numbers.h"
#include "helpers/Text.h"
#include "translation/CommaText.h"

#include <array>
#include <cmath>
#include <optional>
#include <set>
#include <stdexcept>

namespace kivo::tools {

namespace {

// Footnote markers that the transcription of the list glued to some names
// ("Kies gebrochen 1", "Fensterrahmen Holz 2,6", ...).
const std::map<std::string, std::string> kFootnotes{
    {"3.021", " 1"},      {"3.011", " 1"},      {"3.022", " 1"},      {"3.012", " 1"},      {"3.013", " 1"},
    {"5.008", " 1"},      {"5.004", " 2,5"},    {"05.004.01", " 2,5"}, {"5.005", " 2,6"},   {"05.005.01", " 2,6"},
    {"5.006", " 2,6"},    {"05.006.01", " 2,6"}, {"5.007", " 2,6"},   {"5.001", " 3"},      {"5.009", " 3"},
    {"5.01", " 3"},       {"5.002", " 3"},      {"5.011", " 3"},      {"5.003", " 3"},      {"5.012", " 3"},
    {"5.013", " 3"},      {"5.014", " 3"},      {"5.015", " 3"},      {"5.016", " 3"},      {"5.018", " 4"},
    {"5.017", " 4"},      {"5.019", " 4"},
};

// Families of the list by the number before the first dot, in French, English, German, Italian.
struct TFamily {
    int Number;
    std::array<const char*, 4> Names; // fr, en, de, it
};
const std::vector<TFamily> kFamilies{
    {0, {"Fouilles et fondations", "Excavation and foundations", "Baugrube und Fundation", "Scavi e fondazioni"}},
    {1, {"Béton", "Concrete", "Beton", "Calcestruzzo"}},
    {2, {"Briques et blocs", "Masonry units", "Mauersteine", "Elementi per muratura"}},
    {3, {"Autres matériaux massifs", "Other solid materials", "Andere Massivbaustoffe", "Altri materiali massicci"}},
    {4, {"Mortiers et enduits", "Mortars and renders", "Mörtel und Putze", "Malte e intonaci"}},
    {5, {"Fenêtres, protections solaires, revêtements de façade", "Windows, sun protection, facade panels",
         "Fenster, Sonnenschutz, Fassadenbekleidungen", "Finestre, protezioni solari, rivestimenti di facciata"}},
    {6, {"Métaux", "Metals", "Metallbaustoffe", "Metalli"}},
    {7, {"Bois et matériaux dérivés du bois", "Timber and wood-based materials", "Holz und Holzwerkstoffe",
         "Legno e materiali a base di legno"}},
    {8, {"Colles et mastics", "Adhesives and sealants", "Klebstoffe und Fugendichtungsmassen", "Adesivi e sigillanti"}},
    {9, {"Lés d'étanchéité et films de protection", "Membranes and protective films",
         "Dichtungsbahnen und Schutzfolien", "Membrane e film di protezione"}},
    {10, {"Isolants thermiques", "Thermal insulation", "Wärmedämmstoffe", "Isolanti termici"}},
    {11, {"Revêtements de sol", "Floor coverings", "Bodenbeläge", "Rivestimenti di pavimento"}},
    {12, {"Portes", "Doors", "Türen", "Porte"}},
    {13, {"Tubes", "Pipes", "Rohre", "Tubi"}},
    {14, {"Peintures et revêtements", "Paints and coatings", "Anstrichstoffe und Beschichtungen",
          "Pitture e rivestimenti"}},
    {15, {"Matières plastiques", "Plastics", "Kunststoffe", "Materie plastiche"}},
    {21, {"Cuisines", "Kitchens", "Küchen", "Cucine"}},
};

std::vector<std::vector<std::string>> ReadCsv(const std::string& path)
{
    const std::string bytes = ReadFileBytes(path);
    TCommaReader reader(bytes);
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> fields;
    while (reader.Next(fields))
        rows.push_back(fields);
    if (rows.empty())
        throw std::runtime_error(path + ": empty");
    return rows;
}

std::optional<double> Number(const std::string& text)
{
    double v = 0;
    if (Trim(text).empty() || !TryInvariantToFloat(text, v))
        return std::nullopt;
    return v;
}

// Text whose UTF-8 was decoded twice ("Â®" for "®") read back once more.
std::string RepairDoubleEncoding(const std::string& s, const std::string& id, std::vector<std::string>& notes)
{
    if (s.find("\xC3\x83") == std::string::npos && s.find("\xC3\x82") == std::string::npos)
        return s;
    const std::string once = Utf8ToWindows1252(s);
    if (!IsValidUtf8(once))
        return s;
    notes.push_back(id + ": name decoded twice in the source, repaired (\"" + s + "\" -> \"" + once + "\")");
    return once;
}

int FamilyOf(const std::string& id)
{
    long long n = 0;
    TryTextToInt(id.substr(0, id.find('.')), n);
    return static_cast<int>(n);
}

const TFamily* FindFamily(int number)
{
    for (const auto& f : kFamilies)
        if (f.Number == number)
            return &f;
    return nullptr;
}

// The unit the values refer to. The list gives no unit column: a density means values
// per kg, except that small densities of membranes, floor coverings, coatings and facade
// panels are masses per m2; elements without a density are counted per m2, piles per m,
// kitchen items per piece.
std::string UnitOf(const std::string& id, const std::string& nameDe, std::optional<double> density, bool rangeGiven,
                   std::vector<std::string>& notes)
{
    const int family = FamilyOf(id);
    if (rangeGiven || family == 10)
        return "kg";
    if (density) {
        if (*density >= 100)
            return "kg";
        if (family == 5 || family == 9 || family == 11 || family == 14)
            return "m2";
        notes.push_back(id + ": density " + FloatToInvariant(*density) + " too small for kg/m3; values taken per m");
        return "m";
    }
    if (StartsText("Tiefgründung", nameDe))
        return "m";
    if (StartsText("Wasserhaltung", nameDe)) {
        notes.push_back(id + ": no unit in the source; values taken per m3 of water pumped (assumed)");
        return "m3";
    }
    if (family == 21) {
        notes.push_back(id + ": no unit in the source; values taken per piece (assumed)");
        return "pce";
    }
    return "m2";
}

} // namespace

TKbobResult BuildKbobTable(const std::string& listCsv, const std::string& namesCsv)
{
    TKbobResult result;
    std::map<std::string, std::array<std::string, 3>> names;
    const auto nameRows = ReadCsv(namesCsv);
    for (std::size_t i = 1; i < nameRows.size(); ++i)
        if (nameRows[i].size() >= 4)
            names[nameRows[i][0]] = {nameRows[i][1], nameRows[i][2], nameRows[i][3]};

    const auto rows = ReadCsv(listCsv);
    std::set<std::string> seenNames;
    int ref = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const auto& r = rows[i];
        if (r.size() < 9)
            throw std::runtime_error(listCsv + ": row " + std::to_string(i + 1) + " has " + std::to_string(r.size()) +
                                     " fields");
        const std::string id = Trim(r[0]);
        auto& notes = result.Notes;
        std::string nameDe = RepairDoubleEncoding(Trim(r[2]), id, notes);
        if (auto f = kFootnotes.find(id); f != kFootnotes.end() && nameDe.ends_with(f->second)) {
            nameDe.resize(nameDe.size() - f->second.size());
            notes.push_back(id + ": footnote marker \"" + Trim(f->second) + "\" removed from the name (\"" + nameDe + "\")");
        }
        const auto gwp = Number(r[3]);
        auto ubp = Number(r[4]);
        auto penre = Number(r[5]);
        if (!gwp && !ubp && !penre) {
            notes.push_back(id + " (" + nameDe + "): no impact values in the source; left out");
            continue;
        }
        if (!ubp)
            notes.push_back(id + ": no UBP value in the source");
        // The list was transcribed with the Swiss thousands separator read as a decimal
        // point ("1'010" -> 1.01): scarcity points far below the greenhouse potential,
        // or primary energy far below it, are a thousand times too small.
        if (gwp && *gwp > 0 && ubp && *ubp / *gwp < 50) {
            notes.push_back(id + ": UBP " + FloatToInvariant(*ubp) + " is a lost thousands separator; taken as " +
                            FloatToInvariant(*ubp * 1000));
            *ubp *= 1000;
        }
        if (gwp && *gwp > 0 && penre && *penre / *gwp < 0.2) {
            notes.push_back(id + ": primary energy " + FloatToInvariant(*penre) +
                            " is a lost thousands separator; taken as " + FloatToInvariant(*penre * 1000));
            *penre *= 1000;
        }
        auto density = Number(r[6]);
        const auto minD = Number(r[7]), maxD = Number(r[8]);
        if (!density && minD && maxD) {
            density = (*minD + *maxD) / 2;
            notes.push_back(id + ": density given as the range " + FloatToInvariant(*minD) + "-" + FloatToInvariant(*maxD) +
                            " kg/m3; its midpoint " + FloatToInvariant(*density) + " taken");
        }
        const std::string unit = UnitOf(id, nameDe, density, minD && maxD, notes);
        const auto n = names.find(id);
        if (n == names.end())
            throw std::runtime_error(namesCsv + ": no translation for " + id);
        if (!seenNames.insert(nameDe).second)
            notes.push_back(id + ": same name as an earlier row (\"" + nameDe + "\"), kept as its own category");
        const std::string uuid = AddBraces(UpperCase(Trim(r[1])), true);
        if (!IsGuidText(uuid, false))
            throw std::runtime_error(listCsv + ": bad identifier for " + id);
        result.UuidOfNumber[id] = uuid;

        const int familyNumber = FamilyOf(id);
        const TFamily* family = FindFamily(familyNumber);
        if (family == nullptr)
            throw std::runtime_error(listCsv + ": unknown family of " + id);
        TLcaRecord rec(LcaFields().size());
        auto set = [&rec](const char* field, TLcaValue v) { rec[static_cast<std::size_t>(LcaFieldIndex(field))] = std::move(v); };
        auto number = [](std::optional<double> v) -> TLcaValue {
            if (v)
                return *v;
            return std::monostate{};
        };
        set("uqId", uuid);
        set("Ref", static_cast<long long>(++ref));
        set("Unit", unit);
        set("Category", static_cast<long long>(familyNumber));
        set("Name_Fr", n->second[0]);
        set("Name_En", n->second[1]);
        set("Name_De", nameDe);
        set("Name_It", n->second[2]);
        set("density", number(density));
        set("desc_fr", "KBOB " + id + ", valeurs par " + unit);
        set("desc_en", "KBOB " + id + ", values per " + unit);
        set("desc_de", "KBOB " + id + ", Werte pro " + unit);
        set("desc_it", "KBOB " + id + ", valori per " + unit);
        set("nre", number(penre));
        set("gwp", number(gwp));
        set("ubp", number(ubp));
        set("Categ_fr", std::string(family->Names[0]));
        set("Categ_en", std::string(family->Names[1]));
        set("Categ_de", std::string(family->Names[2]));
        set("Categ_it", std::string(family->Names[3]));
        result.Table.Append(std::move(rec));
        result.Values[id] = {unit, density, penre, gwp, ubp, familyNumber};
    }
    return result;
}

void AddDerivedCategories(TKbobResult& kbob, const std::string& derivedCsv)
{
    const auto rows = ReadCsv(derivedCsv);
    int ref = kbob.Table.Count();
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const auto& r = rows[i];
        const std::string where = derivedCsv + " row " + std::to_string(i + 1);
        if (r.size() != 7)
            throw std::runtime_error(where + ": " + std::to_string(r.size()) + " fields, 7 expected");
        const std::string key = Trim(r[0]);
        const auto density = Number(r[1]);
        if (!density || *density <= 0)
            throw std::runtime_error(where + ": no density");
        // Every term is a per-kg value times its mass share: a per-m2 category is turned
        // into per kg by its own mass per m2.
        double nre = 0, gwp = 0, share = 0;
        std::optional<double> ubp = 0.0;
        std::vector<std::string> parts;
        for (const std::string& term : SplitText(Trim(r[6]), '+')) {
            const std::vector<std::string> t = SplitText(Trim(term), ':');
            const double weight = t.size() == 2 ? Number(t[1]).value_or(-1) : -1;
            const auto base = kbob.Values.find(Trim(t[0]));
            if (weight < 0 || base == kbob.Values.end())
                throw std::runtime_error(where + ": bad term \"" + term + "\"");
            const TKbobValues& v = base->second;
            double perKg = 1;
            if (v.Unit == "m2" && v.Density && *v.Density > 0)
                perKg = 1 / *v.Density;
            else if (v.Unit != "kg")
                throw std::runtime_error(where + ": " + base->first + " is counted per " + v.Unit + ", not per kg or m2");
            nre += weight * perKg * v.Nre.value_or(0);
            gwp += weight * perKg * v.Gwp.value_or(0);
            if (ubp && v.Ubp)
                *ubp += weight * perKg * *v.Ubp;
            else
                ubp.reset();
            share += weight;
            parts.push_back(FloatToInvariant(weight) + " x KBOB " + base->first +
                            (v.Unit == "m2" ? " / " + FloatToInvariant(*v.Density) + " kg/m2" : std::string()));
        }
        if (std::fabs(share - 1) > 0.001)
            throw std::runtime_error(where + ": the mass shares add up to " + FloatToInvariant(share));
        const std::string first = Trim(SplitText(Trim(r[6]), ':')[0]);
        const TFamily* family = FindFamily(kbob.Values.at(first).Family);
        const std::string uuid = AddBraces(StableGuid("kivo-derived-lca/" + key), true);
        kbob.UuidOfNumber[key] = uuid;
        kbob.Values[key] = {"kg", density, nre, gwp, ubp, family->Number};
        const std::string formula = JoinText(parts, " + ");
        kbob.Notes.push_back(key + ": derived per kg = " + formula);
        TLcaRecord rec(LcaFields().size());
        auto set = [&rec](const char* field, TLcaValue v) { rec[static_cast<std::size_t>(LcaFieldIndex(field))] = std::move(v); };
        auto round = [](double x) { return RoundToSignificant(3, x); };
        set("uqId", uuid);
        set("Ref", static_cast<long long>(++ref));
        set("Unit", std::string("kg"));
        set("Category", static_cast<long long>(family->Number));
        set("Name_Fr", Trim(r[2]));
        set("Name_De", Trim(r[3]));
        set("Name_En", Trim(r[4]));
        set("Name_It", Trim(r[5]));
        set("density", *density);
        set("desc_fr", "Dérivé de KBOB : " + formula + ", valeurs par kg");
        set("desc_en", "Derived from KBOB: " + formula + ", values per kg");
        set("desc_de", "Abgeleitet aus KBOB: " + formula + ", Werte pro kg");
        set("desc_it", "Derivato da KBOB: " + formula + ", valori per kg");
        set("nre", round(nre));
        set("gwp", round(gwp));
        if (ubp)
            set("ubp", round(*ubp));
        set("Categ_fr", std::string(family->Names[0]));
        set("Categ_en", std::string(family->Names[1]));
        set("Categ_de", std::string(family->Names[2]));
        set("Categ_it", std::string(family->Names[3]));
        kbob.Table.Append(std::move(rec));
    }
}

} // namespace kivo::tools
