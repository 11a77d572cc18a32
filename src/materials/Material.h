#pragma once
// The material record: one material as constructions and calculations see it, a flat
// set of physical values with a few derived values. The materials library creates,
// fills and owns every TMaterial; layers and calculations hold plain pointers that
// must not outlive a reload of the library.
#include "materials/MatDBCodes.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

class TBasicMaterialDB;
class TOMatdb_layer;
class TSimpleMaterialDB;

// Material group of the air layers ("Air"); the U-value treats them as air spaces.
inline constexpr int kAirGroup = 17;
// Material group "Wood_Timberproducts".
inline constexpr int kWoodGroup = 4;
// Emission value meaning "no data".
inline constexpr double kNoEmissionData = -1000.0;

// The names of a material, one per language, in one block (a loaded library holds tens of
// thousands of materials, each with four names). Read-only: assigning replaces them all.
class TMaterialNames {
public:
    class TIterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;
        TIterator() = default;
        TIterator(const TMaterialNames* names, std::size_t i) : fNames(names), fI(i) {}
        std::string_view operator*() const { return (*fNames)[fI]; }
        TIterator& operator++()
        {
            ++fI;
            return *this;
        }
        TIterator operator++(int)
        {
            TIterator old = *this;
            ++fI;
            return old;
        }
        bool operator==(const TIterator& other) const { return fI == other.fI; }

    private:
        const TMaterialNames* fNames = nullptr;
        std::size_t fI = 0;
    };

    TMaterialNames() = default;
    TMaterialNames(const std::vector<std::string>& names);
    TMaterialNames(std::initializer_list<std::string_view> names);
    TMaterialNames(const TMaterialNames& other);
    TMaterialNames& operator=(const TMaterialNames& other);
    TMaterialNames(TMaterialNames&& other) noexcept : fBlock(other.fBlock.exchange(nullptr)) {}
    TMaterialNames& operator=(TMaterialNames&& other) noexcept;
    ~TMaterialNames() { delete[] fBlock.load(std::memory_order_relaxed); }

    std::size_t size() const;
    bool empty() const { return size() == 0; }
    // Name at i (unchecked).
    std::string_view operator[](std::size_t i) const;
    TIterator begin() const { return {this, 0}; }
    TIterator end() const { return {this, size()}; }
    std::vector<std::string> Vector() const { return std::vector<std::string>(begin(), end()); }
    bool operator==(const TMaterialNames& other) const;
    // Takes the names built unless some are held already, safely against another thread
    // doing the same at the same time (the first to finish wins).
    void AdoptIfEmpty(TMaterialNames&& built);

private:
    template <class It>
    void Fill(It first, It last, std::size_t count);
    // The number of names, the offset of each name and of the end (32 bits each), then the
    // characters. None for no names.
    const char* Block() const { return fBlock.load(std::memory_order_acquire); }
    std::atomic<char*> fBlock{nullptr};
};

class TMaterial {
public:
    std::string Identifier;                 // text used in construction text ("ID" or "ID.CC")
    const TBasicMaterialDB* Entry = nullptr; // database entry it comes from; not owned
    const TOMatdb_layer* Layer = nullptr;    // database layer it comes from; not owned
    std::string Country;                    // ISO 3166-1 alpha-2 it was built for, may be empty
    int Group = 0;                          // material group 0..17
    std::uint32_t Colour = 0;               // drawing colour, red + 256 green + 65536 blue
    TBrushStyle BrushStyle = bsClear;       // drawing hatch, the group's default
    bool ReadOnly = false;
    std::chrono::sys_days SellingFrom{};    // first day the product is sold in its country
    double Lambda = 0;                      // thermal conductivity, W/(m K)
    double MuMin = 0;                       // water-vapour diffusion resistance factors
    double MuMax = 0;
    double SpecificHeat = 0;                // c, Wh/(kg K)
    double Density = 0;                     // rho, kg/m3
    double Emissivity = 0.9;                // long-wave emissivity 0..1
    double Thickness = 0;                   // fixed product thickness, m; 0 when none
    std::string LcaRef;                     // life-cycle category identifier, may be empty
    double Formaldehyde = kNoEmissionData;  // emission values; -1000 = no data
    double Tvoc = kNoEmissionData;

    // The names, one per language (French, German, English, Italian): those last set, or
    // for a material whose names come from its entry (NamesFromEntry), the entry's display
    // names for the material's country, looked up on the first question. A loaded library
    // holds tens of thousands of materials whose names few windows show. Safe to ask from
    // several threads at once.
    const TMaterialNames& Names() const;
    void SetNames(TMaterialNames names);
    // From now on the names are the entry's for these language codes, which must outlive
    // the material (the library's own).
    void NamesFromEntry(const std::vector<std::string>* languageCodes);
    // Name at a language index; empty when the index is out of range.
    std::string Name(int language) const;
    // Calendar year of the selling-from date.
    int SellingYear() const;
    // True for an air layer (group 17).
    bool IsAirLayer() const { return Group == kAirGroup; }
    // (mu min + mu max) / 2.
    double MeanMu() const { return (MuMin + MuMax) / 2; }
    // rho * c * 3600 * min(d1, d2) / 1000 in kJ/(m2 K) for thicknesses in m.
    double ArealHeatCapacity(double d1, double d2) const;
    // True when LcaRef is a well-formed GUID text other than the all-zero one.
    bool HasLcaRef() const;
    // True when neither emission value is -1000.
    bool HasEmissionData() const;
    // True when lambda < 0.07 and the material is not an air layer.
    bool IsInsulating() const { return Lambda < 0.07 && !IsAirLayer(); }
    // True for group 4 (wood and timber products).
    bool IsWood() const { return Group == kWoodGroup; }
    // Periodic penetration depth in m for a 24 h period; 0 when c*rho <= 0, lambda <= 0 or c >= 100.
    double PenetrationDepth() const;

private:
    mutable TMaterialNames fNames;
    const std::vector<std::string>* fNameLanguages = nullptr;
};

// Fills a material from a layer of a homogeneous entry for a country (empty: the
// general values): identifier "layer id" or "layer id.CC", the names for each language
// code in order, group, colour and hatching from the entry, every value looked up on the
// layer for that country with the format's fall-back (thickness from millimetres to m,
// a negative one giving 0). Never throws.
void FillMaterial(TMaterial& m, const TSimpleMaterialDB& entry, const TOMatdb_layer& layer, std::string_view country,
                  const std::vector<std::string>& languageCodes);
// The same without the names (the caller fills one set per entry and country).
void FillMaterialValues(TMaterial& m, const TSimpleMaterialDB& entry, const TOMatdb_layer& layer,
                        std::string_view country);
// The entry's display name for a country in each language code, in order.
std::vector<std::string> EntryNames(const TBasicMaterialDB& entry, std::string_view country,
                                    const std::vector<std::string>& languageCodes);
// The date of a day number (days since 30 December 1899; the fraction, a time of day, is dropped).
std::chrono::sys_days DayNumberToDate(double day);
// The day number of a date.
double DateToDayNumber(std::chrono::sys_days date);
// A day number as "YYYY-MM-DD"; empty for 0 (no date) and for day numbers taken as no date.
std::string DayNumberText(double day);

// A material look-up: the material for an identifier, or nullptr when there is none.
// The program's look-up is the materials library's (country variants, aliases).
using TMaterialLookup = std::function<const TMaterial*(std::string_view identifier)>;

} // namespace kivo
