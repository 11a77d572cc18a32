#pragma once
// The entries of a materials database file: homogeneous materials ("simple"),
// catalogue constructions ("btk") and constructions ("construction"), each with its
// information record, built on the declared-property records.
#include "materials/MatDBRecords.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

// Kind codes of entries, as the cache stores them.
enum TMaterialKind : int { mkSimple = 0, mkBTK = 1, mkConstruction = 2 };
// The kind names of the "type" attribute, by kind code: "simple", "btk", "construction".
const std::vector<std::string>& MaterialKindNames();

// Base of all entries: identifier, read-only flag, source (the issuer of the file it
// came from; not written to XML) and the information record.
class TBasicMaterialDB : public TOMatDBBase {
public:
    enum : int { pId, pReadOnly };
    enum : int { cInformation };
    static const TRecordClass& ClassInfo();

    std::string_view Id() const { return GetText(pId); }
    void SetId(std::string_view id) { SetText(pId, id); }
    bool ReadOnly() const { return GetBool(pReadOnly); }
    void SetReadOnly(bool v) { SetBool(pReadOnly, v); }
    const std::string& Source() const { return fSource; }
    void SetSource(std::string_view source) { fSource.assign(source); }
    TOMatdb_information& Information() { return ItemAs<TOMatdb_information>(Child(cInformation), 0); }
    const TOMatdb_information& Information() const { return ItemAs<TOMatdb_information>(Child(cInformation), 0); }

    // Number of variations (catalogue entries only; 0 otherwise).
    virtual int VariationCount() const { return 0; }
    // 0 simple, 1 catalogue, 2 construction.
    virtual int KindCode() const = 0;
    // "simple", "btk" or "construction".
    const std::string& KindName() const;
    // Sets the source, a new identifier and, for a non-empty name, a name record
    // without language and country; simple and catalogue entries get one new layer or variation.
    virtual void InitNew(std::string_view name, std::string_view source);
    // Gives new identifiers where missing (entry, layers, variations) and a first layer
    // or variation where there is none; answers whether anything changed.
    virtual bool EnsureIds();
    // The entry's name for a country and language, with the look-up's fall-back.
    std::string GetDisplayName(std::string_view country, std::string_view lang) const;
    // The first explanation in that language (ignoring case), else the first without
    // language, else none.
    const TOMatdb_explanation* Explanation(std::string_view lang) const;
    // Web information at index, or none.
    const TOMatdb_webinfo* WebInfo(int index) const;
    // Number of the information's countries with a valid code, at least 1.
    int ValidCountryCount() const;
    // The n-th valid country code in upper case; empty when there is none.
    std::string ValidCountry(int n) const;

    // Empties identifier and source, sets read-only, clears information and children.
    void Clear() override;
    // The declared attributes, then "type".
    void WriteAttributes(pugi::xml_node element) const override;

protected:
    explicit TBasicMaterialDB(const TRecordClass& cls);

private:
    std::string fSource;
};

// A homogeneous material: an ordered list of layers, each one product form.
class TSimpleMaterialDB : public TBasicMaterialDB {
public:
    enum : int { cLayers = 1 };
    TSimpleMaterialDB() : TBasicMaterialDB(ClassInfo()) {}
    static const TRecordClass& ClassInfo();
    int KindCode() const override { return mkSimple; }

    // Appends the layer, or a new cleared one; a layer without identifier gets one.
    TOMatdb_layer& AddLayer(std::unique_ptr<TOMatdb_layer> layer = nullptr);
    int LayerCount() const { return Child(cLayers).Count(); }
    // Layer at index, or none.
    TOMatdb_layer* Layer(int index) const { return static_cast<TOMatdb_layer*>(Child(cLayers).At(index)); }
    TArrayOfOMatDB& Layers() { return Child(cLayers); }
    void InitNew(std::string_view name, std::string_view source) override;
    bool EnsureIds() override;
};

// A catalogue construction: an ordered list of variations.
class TBTKMaterialDB : public TBasicMaterialDB {
public:
    enum : int { cVariations = 1 };
    TBTKMaterialDB() : TBasicMaterialDB(ClassInfo()) {}
    static const TRecordClass& ClassInfo();
    int KindCode() const override { return mkBTK; }
    int VariationCount() const override { return Child(cVariations).Count(); }

    // Appends the variation, or a new cleared one; one without identifier gets one.
    TOMatdb_variation& AddVariation(std::unique_ptr<TOMatdb_variation> variation = nullptr);
    // Variation at index, or none.
    TOMatdb_variation* Variation(int index) const
    {
        return static_cast<TOMatdb_variation*>(Child(cVariations).At(index));
    }
    TArrayOfOMatDB& Variations() { return Child(cVariations); }
    void InitNew(std::string_view name, std::string_view source) override;
    bool EnsureIds() override;
};

// A construction: one construction record holding the construction text.
class TConstructionMaterialDB : public TBasicMaterialDB {
public:
    enum : int { cConstruction = 1 };
    TConstructionMaterialDB() : TBasicMaterialDB(ClassInfo()) {}
    static const TRecordClass& ClassInfo();
    int KindCode() const override { return mkConstruction; }

    TOMatdb_construction& Construction() { return ItemAs<TOMatdb_construction>(Child(cConstruction), 0); }
    const TOMatdb_construction& Construction() const
    {
        return ItemAs<TOMatdb_construction>(Child(cConstruction), 0);
    }
};

// A new empty entry of a kind code (1 catalogue, 2 construction, anything else simple).
std::unique_ptr<TBasicMaterialDB> CreateMaterialEntry(int kindCode);
// The record class of the entry CreateMaterialEntry makes for the kind code.
const TRecordClass& MaterialEntryClass(int kindCode);
// Kind code of a kind name (trimmed, ignoring case), -1 when it is none of the three.
int MaterialKindOf(std::string_view kindName);

} // namespace kivo
