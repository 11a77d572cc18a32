#pragma once
// The life-cycle category table from the KBOB list of building material impacts
// ("Ökobilanzdaten im Baubereich"): German names from the list, French, English and
// Italian names from our translation table, units and repairs of the list's known
// transcription faults, each reported as a note.
#include "materials/LcaCategories.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kivo::tools {

// A category's unit and values as the table holds them.
struct TKbobValues {
    std::string Unit;
    std::optional<double> Density, Nre, Gwp, Ubp;
    int Family = 0;
};

struct TKbobResult {
    TLcaTable Table;
    std::map<std::string, std::string> UuidOfNumber; // KBOB number -> braced identifier
    std::vector<std::string> Notes;                  // what was repaired, assumed or left out
    std::map<std::string, TKbobValues> Values;       // KBOB number (or derived key) -> unit and values
};

// Reads the list (kbob_id, uuid, name_de, gwp, ubp, penre, density, min_density,
// max_density) and the names (kbob_id, name_fr, name_en, name_it). Throws on a file
// that cannot be read or a number missing its translation.
TKbobResult BuildKbobTable(const std::string& listCsv, const std::string& namesCsv);

// Appends the categories derived from the list (key, density, name_fr, name_de, name_en,
// name_it, terms): per kg, the sum of "KBOB number:mass share" terms, each per-m2
// category divided by its own mass per m2; reinforced concrete as concrete plus its
// share of reinforcing steel, floor coverings of the list per kg. Throws on an unknown
// number, a category counted otherwise, or shares that do not add up to 1.
void AddDerivedCategories(TKbobResult& kbob, const std::string& derivedCsv);

} // namespace kivo::tools
