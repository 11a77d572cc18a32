#pragma once
// Round-trip properties of the text formats read from outside: the dictionary file
// "dico.kbm" and its CSV import, the life-cycle categories "categories.lca" and the
// construction text. Shared by the fuzz targets and the test that replays their
// regression corpora: any bytes read or are refused with an exception, never crash;
// what reads writes, and what is written reads back and writes the same again.
#include "materials/ConstructionText.h"
#include "materials/LcaCategories.h"
#include "materials/Material.h"
#include "translation/DictionaryFile.h"
#include "translation/DictionaryTools.h"
#include "translation/Translater.h"

#include <exception>
#include <string>
#include <string_view>

namespace kivo::fuzz {

// dico.kbm (first byte even) or a CSV merged into an empty dictionary (odd).
inline std::string DictionaryFault(std::string_view input)
{
    if (input.empty())
        return {};
    const std::string_view bytes = input.substr(1);
    TDictionary d;
    try {
        if (static_cast<unsigned char>(input[0]) & 1U)
            ImportCsv(d, bytes, StandardLanguages());
        else
            d = ReadDictionary(bytes);
    } catch (const std::exception&) {
        return {};
    }
    std::string written;
    try {
        written = WriteDictionary(d);
    } catch (const std::exception& e) {
        return std::string("what was read cannot be written: ") + e.what();
    }
    try {
        const TDictionary back = ReadDictionary(written);
        if (back.RecordCount() != d.RecordCount())
            return "the written dictionary reads back with another number of records";
        if (WriteDictionary(back) != written)
            return "the written dictionary reads back otherwise";
    } catch (const std::exception& e) {
        return std::string("the written dictionary does not read: ") + e.what();
    }
    return {};
}

inline std::string LcaFault(std::string_view bytes)
{
    TLcaTable table;
    try {
        table.LoadFromText(bytes);
    } catch (const std::exception&) {
        return {};
    }
    const std::string written = table.SaveToText();
    TLcaTable back;
    try {
        back.LoadFromText(written);
    } catch (const std::exception& e) {
        return std::string("the written table does not read: ") + e.what();
    }
    if (back.Count() != table.Count() || back.SaveToText() != written)
        return "the written table reads back otherwise";
    return {};
}

// A few materials the construction texts may name (an air layer among them).
inline const TMaterial* FuzzMaterial(std::string_view id)
{
    static const TMaterial* materials = [] {
        static TMaterial m[3];
        m[0].Identifier = "A";
        m[0].Lambda = 0.5;
        m[0].Density = 2300;
        m[0].SpecificHeat = 0.28;
        m[1].Identifier = "B";
        m[1].Lambda = 0.04;
        m[1].Thickness = 0.12;
        m[2].Identifier = "AIR";
        m[2].Lambda = 0.025;
        m[2].Group = kAirGroup;
        return m;
    }();
    for (int i = 0; i < 3; ++i)
        if (materials[i].Identifier == id)
            return &materials[i];
    return nullptr;
}

inline std::string ConstructionFault(std::string_view text)
{
    TMatSections sections;
    try {
        if (!TextToSections(FuzzMaterial, text, sections))
            return {};
    } catch (const std::exception&) {
        return {};
    }
    const std::string written = SectionsToText(sections);
    TMatSections back;
    if (!TextToSections(FuzzMaterial, written, back))
        return "the written construction text does not read: " + written;
    if (SectionsToText(back) != written)
        return "the written construction text reads back otherwise: " + written + " / " + SectionsToText(back);
    return {};
}

} // namespace kivo::fuzz
