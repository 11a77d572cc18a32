#pragma once
// The record classes of a materialsdb document: the per-topic records, the
// information record of an entry, layers, variations and the construction record.
// Each class declares its properties in its ClassInfo(); the property index
// constants below follow that declaration order.
#include "materials/MatDBRecord.h"

#include <string>
#include <string_view>
#include <vector>

namespace kivo {

// A record class whose declared shape is all it has: constructor and ClassInfo.
#define KIVO_MATDB_RECORD(Name, Base)                                       \
    class Name : public Base {                                              \
    public:                                                                 \
        explicit Name(TOMatDBBase* owner = nullptr) : Base(ClassInfo(), owner) {} \
        static const TRecordClass& ClassInfo();                             \
                                                                            \
    protected:                                                              \
        Name(const TRecordClass& cls, TOMatDBBase* owner) : Base(cls, owner) {} \
    };

// --- information children ------------------------------------------------------

// A name of the entry in one language (and optionally one country); text is the element text.
KIVO_MATDB_RECORD(TOMatdb_name, TOMatDBSubInfo)
namespace name_props { enum : int { lang, country, text }; }
// A free label: "name" and the element text.
KIVO_MATDB_RECORD(TOMatdb_label, TOMatDBSubInfo)
namespace label_props { enum : int { name, text }; }
// A country where the product is sold, with its selling dates (day numbers).
KIVO_MATDB_RECORD(TOMatdb_country, TOMatDBSubInfo)
namespace country_props { enum : int { name, sellingfrom, sellinguntil }; }
// An explanation text in one language.
KIVO_MATDB_RECORD(TOMatdb_explanation, TOMatDBSubInfo)
namespace explanation_props { enum : int { lang, text }; }
// A web link (document, picture) for a country and language.
KIVO_MATDB_RECORD(TOMatdb_webinfo, TOMatDBSubInfo)
namespace webinfo_props { enum : int { country, lang, mime, size, title, href, text }; }
// A reference of the entry in the issuer's own systems.
KIVO_MATDB_RECORD(TOMatdb_companyref, TOMatDBSubInfo)
namespace companyref_props { enum : int { reftype, text }; }

// --- layer records (per country; an empty country is the general record) -------

KIVO_MATDB_RECORD(TOMatdb_geometry, TOMatDBSubInfo)
namespace geometry_props { enum : int { country, thick, length, width, design }; }
KIVO_MATDB_RECORD(TOMatdb_thermal, TOMatDBSubInfo)
namespace thermal_props {
enum : int { country, lambda_value, lambda_value_dry, mu_min, mu_max, therm_capa, W80_coef, Wf_coef, A_coef, B_coef,
             Allwd_Moisture };
}
KIVO_MATDB_RECORD(TOMatdb_physical, TOMatDBSubInfo)
namespace physical_props {
enum : int { country, MinElas, MaxElas, ResCompMin, ResTractMin, density, T, CP, WS, Porosity, DS_TH };
}
KIVO_MATDB_RECORD(TOMatdb_security, TOMatDBSubInfo)
namespace security_props { enum : int { country, FireClass, FireResis, Baustoffklasse }; }
KIVO_MATDB_RECORD(TOMatdb_acoustic, TOMatDBSubInfo)
namespace acoustic_props {
enum : int { country, n125, n250, n500, n1000, n2000, n4000, free_space, SD, air_flow_resistivity };
}
KIVO_MATDB_RECORD(TOMatdb_other, TOMatDBSubInfo)
namespace other_props { enum : int { country, Rademissivity, Radabsorp, usetemplimit, ProductCode, materialtype }; }
KIVO_MATDB_RECORD(TOMatdb_lcia, TOMatDBSubInfo)
namespace lcia_props { enum : int { country, UBP, GreyEnergy, CO2_Eq, KBOB_eq }; }
KIVO_MATDB_RECORD(TOMatdb_emission, TOMatDBSubInfo)
namespace emission_props { enum : int { country, TVOC, Formaldehide, Ammonia, Carginogenic }; }

// --- variation records ---------------------------------------------------------

KIVO_MATDB_RECORD(TOMatdb_vgeometry, TOMatDBSubInfo)
namespace vgeometry_props { enum : int { country, thick, density }; }
KIVO_MATDB_RECORD(TOMatdb_vthermal, TOMatDBSubInfo)
namespace vthermal_props {
enum : int { country, U_value_without, U_value_with, ETA1, ETA2, U24, CM1, CM2, MetalCaldding };
}
KIVO_MATDB_RECORD(TOMatdb_vacoustic, TOMatDBSubInfo)
namespace vacoustic_props {
enum : int { country, lang, ExplainAcoustic, RwCalc, RwPrimeCalc, RwMesured, RwPrimeMesured };
}
KIVO_MATDB_RECORD(TOMatdb_vother, TOMatDBSubInfo)
namespace vother_props { enum : int { country, ProductCode, Rademissivity, Radabsorp }; }
// Life-cycle values of a variation: the same properties as "lcia".
KIVO_MATDB_RECORD(TOMatdb_vlcia, TOMatdb_lcia)

#undef KIVO_MATDB_RECORD

// --- information -----------------------------------------------------------------

// What the entry is: group, building elements, display colour and hatching, with the
// lists of names, labels, countries, explanations, web information and company references.
class TOMatdb_information : public TOMatDBSubInfo {
public:
    enum : int { pGroup, pWall, pRoof, pFloor, pDoor, pColor, pBrushStyle };
    enum : int { cNames, cLabels, cCountries, cExplanations, cWebinfos, cCompanyrefs };
    explicit TOMatdb_information(TOMatDBBase* owner = nullptr) : TOMatDBSubInfo(ClassInfo(), owner) {}
    static const TRecordClass& ClassInfo();

    TArrayOfOMatDB& Names() { return Child(cNames); }
    const TArrayOfOMatDB& Names() const { return Child(cNames); }
    TArrayOfOMatDB& Labels() { return Child(cLabels); }
    const TArrayOfOMatDB& Labels() const { return Child(cLabels); }
    TArrayOfOMatDB& Countries() { return Child(cCountries); }
    const TArrayOfOMatDB& Countries() const { return Child(cCountries); }
    TArrayOfOMatDB& Explanations() { return Child(cExplanations); }
    const TArrayOfOMatDB& Explanations() const { return Child(cExplanations); }
    TArrayOfOMatDB& Webinfos() { return Child(cWebinfos); }
    const TArrayOfOMatDB& Webinfos() const { return Child(cWebinfos); }
    TArrayOfOMatDB& CompanyRefs() { return Child(cCompanyrefs); }
    const TArrayOfOMatDB& CompanyRefs() const { return Child(cCompanyrefs); }

    // Index of "group" in the group table (ignoring case); 0 for an unknown name.
    int GroupIndex() const;
    // Sets "group" to the name of that index; an index outside 0..17 empties it.
    void SetGroup(int index);
    // Building elements as bits: wall 1, roof 2, floor 4, door 8.
    int ElementFlags() const;
    void SetElementFlags(int flags);
    // Index of the first name whose language, country and text each equal the given
    // one (ignoring case, inputs trimmed) or where the given one is "*"; -1 when none.
    int FindName(std::string_view lang, std::string_view country, std::string_view text) const;
    // Sets the name for a language and country (language lower-cased, country
    // upper-cased, all trimmed): replaces the text of that name or appends one.
    // -1 and no change for an empty text or an invalid language or country code.
    int SetName(std::string_view lang, std::string_view country, std::string_view text);
    // Appends a country record (code trimmed, not checked, dates as day numbers);
    // -1 when the code is empty and both dates are 0.
    int AddCountry(std::string_view code, double sellingFrom, double sellingUntil);
    // Index of the first country with that code (ignoring case), "*" the first; -1 when none.
    int CountryIndex(std::string_view code) const;
    // Name and text of the label at index; false when out of range.
    bool Label(int index, std::string& name, std::string& text) const;
    // Index of the first company reference whose type and text equal the given ones
    // (ignoring case, "*" matching anything); -1 when none.
    int FindCompanyRef(std::string_view refType, std::string_view text) const;

protected:
    // Reads the lists, then the older layout's "kinds/kind" attributes, which replace
    // everything read from the element itself.
    void LoadChildren(const pugi::xml_node& element, int layoutVersion) override;
};

// --- layer and variation -----------------------------------------------------------

// The record lists of a layer, in the order of the document layout.
enum class TLayerRecord : int { Geometry, Thermal, Physical, Security, Acoustic, Other, Lcia, Emission };

// One product form of a homogeneous material (its own identifier, aliases and display
// order) with its per-country records.
class TOMatdb_layer : public TOMatDBSubInfo {
public:
    enum : int { pId, pAliases, pDisplayOrder };
    explicit TOMatdb_layer(TOMatDBBase* owner = nullptr) : TOMatDBSubInfo(ClassInfo(), owner) {}
    static const TRecordClass& ClassInfo();

    std::string_view Id() const { return GetText(pId); }
    void SetId(std::string_view id) { SetText(pId, id); }
    TArrayOfOMatDB& Records(TLayerRecord kind) { return Child(static_cast<int>(kind)); }
    const TArrayOfOMatDB& Records(TLayerRecord kind) const { return Child(static_cast<int>(kind)); }

    // Index of the first record of that kind whose country equals the given one
    // (trimmed, ignoring case; empty finds the general record, "*" the first); -1 when none.
    int FindRecord(TLayerRecord kind, std::string_view country) const;
    // The record of that country; else, when a country was given, the general record;
    // else the first record; none when the list is empty.
    TOMatDBBase* GetRecord(TLayerRecord kind, std::string_view country) const;
    // Sets the values (every declared property but the country, in declaration order)
    // for a country; answers the index of the record holding them, or -1 with no change
    // for an invalid country, a wrong count of values, empty geometry or security records.
    // A country whose values equal the general record's loses its own record.
    int SetRecord(TLayerRecord kind, std::string_view country, const std::vector<TPropValue>& values);

protected:
    // Reads the records, then moves the air-flow resistivity that files of layout
    // version 1 kept on the thermal records to the acoustic records.
    void LoadChildren(const pugi::xml_node& element, int layoutVersion) override;
};

// The record lists of a variation, in the order of the document layout.
enum class TVariationRecord : int { Geometry, Thermal, Acoustic, Other, Lcia };

// One variation of a catalogue construction with its per-country records.
class TOMatdb_variation : public TOMatDBSubInfo {
public:
    enum : int { pId, pAliases, pDisplayOrder };
    explicit TOMatdb_variation(TOMatDBBase* owner = nullptr) : TOMatDBSubInfo(ClassInfo(), owner) {}
    static const TRecordClass& ClassInfo();

    std::string_view Id() const { return GetText(pId); }
    void SetId(std::string_view id) { SetText(pId, id); }
    TArrayOfOMatDB& Records(TVariationRecord kind) { return Child(static_cast<int>(kind)); }
    const TArrayOfOMatDB& Records(TVariationRecord kind) const { return Child(static_cast<int>(kind)); }
};

// Index of the first record of the list whose country equals the given one (trimmed,
// ignoring case; "*" the first); -1 when none. Shared by layers and variations.
int FindCountryRecord(const TArrayOfOMatDB& list, std::string_view country);
// The country's record, else (a country given) the general record, else the first; none when empty.
TOMatDBBase* GetCountryRecord(const TArrayOfOMatDB& list, std::string_view country);

// --- construction ----------------------------------------------------------------

// Building element a construction is designed for ("DesignUsage", written by name).
enum TMaterialsDBConsDesignUsage : int { consDesignForWall = 0, consDesignForRoof = 1, consDesignForFloor = 2 };
const TEnumType& ConsDesignUsageType();

// The construction of a construction entry: the construction text as element text,
// its source, the reference of the issuer and the design usage.
class TOMatdb_construction : public TOMatDBBase {
public:
    enum : int { pConstruction, pSource, pConsref, pDesignUsage };
    explicit TOMatdb_construction(TOMatDBBase* = nullptr) : TOMatDBBase(ClassInfo()) {}
    static const TRecordClass& ClassInfo();

    std::string_view ConstructionText() const { return GetText(pConstruction); }
    void SetConstructionText(std::string_view text) { SetText(pConstruction, text); }
    TMaterialsDBConsDesignUsage DesignUsage() const
    {
        return static_cast<TMaterialsDBConsDesignUsage>(GetInt(pDesignUsage));
    }
    void SetDesignUsage(TMaterialsDBConsDesignUsage u) { SetInt(pDesignUsage, u); }
};

} // namespace kivo
