/*
 * Implements the three kinds of material entries and their record class descriptions. Each
 * ClassInfo builds its static TRecordClass once. The base class declares id, readonly and one
 * required information child, and each kind adds its own child list after it: layers, variations
 * or one construction record. Kind codes index MaterialKindNames, and CreateMaterialEntry,
 * MaterialEntryClass and KindName all follow that mapping. InitNew and EnsureIds give entries and
 * their layers or variations fresh identifiers, and a simple or catalogue entry gets a first layer
 * or variation when it has none.
 */
#include "materials/MaterialEntries.h"

#include "helpers/Guid.h"
#include "helpers/Text.h"
#include "materials/MatDBCodes.h"

#include <utility>

namespace kivo {

const std::vector<std::string>& MaterialKindNames()
{
    // The order matches the kind codes 0, 1 and 2, and KindName indexes this list by KindCode.
    static const std::vector<std::string> names{"simple", "btk", "construction"};
    return names;
}

int MaterialKindOf(std::string_view kindName)
{
    // The position in the list is the kind code.
    return IndexOfText(kindName, MaterialKindNames());
}

std::unique_ptr<TBasicMaterialDB> CreateMaterialEntry(int kindCode)
{
    switch (kindCode) {
    case mkBTK: return std::make_unique<TBTKMaterialDB>();
    case mkConstruction: return std::make_unique<TConstructionMaterialDB>();
    // Any other code, negative ones included, gives a simple entry; MaterialEntryClass keeps the
    // same mapping.
    default: return std::make_unique<TSimpleMaterialDB>();
    }
}

const TRecordClass& MaterialEntryClass(int kindCode)
{
    switch (kindCode) {
    case mkBTK: return TBTKMaterialDB::ClassInfo();
    case mkConstruction: return TConstructionMaterialDB::ClassInfo();
    default: return TSimpleMaterialDB::ClassInfo();
    }
}

namespace {

// Entries never sit in record lists; the factory exists for completeness of the class table.
std::unique_ptr<TOMatDBBase> MakeSimple(TOMatDBBase*)
{
    return std::make_unique<TSimpleMaterialDB>();
}

TChildDecl InformationChild()
{
    TChildDecl d;
    d.itemClass = &TOMatdb_information::ClassInfo();
    d.single = true;
    // Information is declared as exactly one required record, which Information() reads as item 0.
    d.required = true;
    d.pathName = "information";
    return d;
}

} // namespace

const TRecordClass& TBasicMaterialDB::ClassInfo()
{
    // The properties follow the pId, pReadOnly order. Derived classes list their child after
    // information, which is why their child index is 1.
    static const TRecordClass info(
        "TBasicMaterialDB", "material", nullptr,
        {TPropDecl{"id", TPropKind::Text, nullptr, 0}, TPropDecl{"readonly", TPropKind::Boolean, nullptr, 0}},
        {InformationChild()}, MakeSimple);
    return info;
}

const TRecordClass& TSimpleMaterialDB::ClassInfo()
{
    static const TRecordClass info = [] {
        TChildDecl layers;
        layers.itemClass = &TOMatdb_layer::ClassInfo();
        layers.wrapper = "layers";
        layers.normalize = true; // no keys: the layer order stays, each layer normalises its records
        return TRecordClass("TSimpleMaterialDB", "material", &TBasicMaterialDB::ClassInfo(), {}, {layers}, MakeSimple);
    }();
    return info;
}

const TRecordClass& TBTKMaterialDB::ClassInfo()
{
    static const TRecordClass info = [] {
        TChildDecl variations;
        variations.itemClass = &TOMatdb_variation::ClassInfo();
        variations.wrapper = "variations";
        variations.normalize = true;
        return TRecordClass("TBTKMaterialDB", "material", &TBasicMaterialDB::ClassInfo(), {}, {variations},
                            [](TOMatDBBase*) -> std::unique_ptr<TOMatDBBase> { return std::make_unique<TBTKMaterialDB>(); });
    }();
    return info;
}

const TRecordClass& TConstructionMaterialDB::ClassInfo()
{
    static const TRecordClass info = [] {
        TChildDecl construction;
        construction.itemClass = &TOMatdb_construction::ClassInfo();
        construction.single = true;
        return TRecordClass("TConstructionMaterialDB", "material", &TBasicMaterialDB::ClassInfo(), {}, {construction},
                            [](TOMatDBBase*) -> std::unique_ptr<TOMatDBBase> {
                                return std::make_unique<TConstructionMaterialDB>();
                            });
    }();
    return info;
}

// --- TBasicMaterialDB -----------------------------------------------------------------

TBasicMaterialDB::TBasicMaterialDB(const TRecordClass& cls) : TOMatDBBase(cls)
{
    SetReadOnly(true); // a new entry is read-only until told otherwise
}

const std::string& TBasicMaterialDB::KindName() const
{
    // KindCode must lie in 0 to 2 for this index.
    return MaterialKindNames()[static_cast<std::size_t>(KindCode())];
}

void TBasicMaterialDB::Clear()
{
    TOMatDBBase::Clear();
    fSource.clear();
    // Restores the read-only default that the constructor sets.
    SetReadOnly(true);
}

void TBasicMaterialDB::WriteAttributes(pugi::xml_node element) const
{
    TOMatDBBase::WriteAttributes(element);
    // The source is held only in memory, so only "type" is added to the declared attributes.
    element.append_attribute("type").set_value(KindName().c_str());
}

void TBasicMaterialDB::InitNew(std::string_view name, std::string_view source)
{
    SetSource(source);
    // The entry always gets a new identifier, even when one was already set.
    SetId(NewGuidText());
    if (!name.empty()) {
        TOMatDBBase& n = Information().Names().AddNew();
        n.SetText(name_props::text, name);
    }
}

bool TBasicMaterialDB::EnsureIds()
{
    // An existing identifier is kept, and false reports that nothing changed.
    if (!Id().empty())
        return false;
    SetId(NewGuidText());
    return true;
}

std::string TBasicMaterialDB::GetDisplayName(std::string_view country, std::string_view lang) const
{
    const auto v = Information().GetValue(country, lang, true, "Name.text");
    return v ? PropValueText(*v) : std::string();
}

const TOMatdb_explanation* TBasicMaterialDB::Explanation(std::string_view lang) const
{
    const TArrayOfOMatDB& list = Information().Explanations();
    const TOMatDBBase* general = nullptr;
    // In one pass, an exact language match returns at once, and the first language-less record is
    // kept as the fallback. Example: records "", "de" and "fr" asked for "FR" give the third.
    for (const auto& r : list) {
        if (SameText(r->Language(), lang))
            return static_cast<const TOMatdb_explanation*>(r.get());
        if (general == nullptr && r->Language().empty())
            general = r.get();
    }
    return static_cast<const TOMatdb_explanation*>(general);
}

const TOMatdb_webinfo* TBasicMaterialDB::WebInfo(int index) const
{
    return static_cast<const TOMatdb_webinfo*>(Information().Webinfos().At(index));
}

int TBasicMaterialDB::ValidCountryCount() const
{
    int n = 0;
    for (const auto& r : Information().Countries())
        if (IsValidCountryCode(r->Country()))
            ++n;
    // The count is never below 1; when no code is valid, ValidCountry(0) returns empty text.
    return n < 1 ? 1 : n;
}

std::string TBasicMaterialDB::ValidCountry(int n) const
{
    int k = 0;
    for (const auto& r : Information().Countries()) {
        if (!IsValidCountryCode(r->Country()))
            continue;
        // n counts valid codes only; an n past the last valid code gives empty text.
        if (k++ == n)
            return UpperCase(Trim(r->Country()));
    }
    return {};
}

// --- simple and catalogue entries --------------------------------------------------------

TOMatdb_layer& TSimpleMaterialDB::AddLayer(std::unique_ptr<TOMatdb_layer> layer)
{
    // A null argument becomes a new default layer.
    if (!layer)
        layer = std::make_unique<TOMatdb_layer>();
    if (layer->Id().empty())
        layer->SetId(NewGuidText());
    return static_cast<TOMatdb_layer&>(Layers().Add(std::move(layer)));
}

void TSimpleMaterialDB::InitNew(std::string_view name, std::string_view source)
{
    TBasicMaterialDB::InitNew(name, source);
    AddLayer();
}

bool TSimpleMaterialDB::EnsureIds()
{
    bool changed = TBasicMaterialDB::EnsureIds();
    for (int i = 0; i < LayerCount(); ++i) {
        if (Layer(i)->Id().empty()) {
            Layer(i)->SetId(NewGuidText());
            changed = true;
        }
    }
    // An entry without layers gets one, which counts as a change.
    if (LayerCount() == 0) {
        AddLayer();
        changed = true;
    }
    return changed;
}

TOMatdb_variation& TBTKMaterialDB::AddVariation(std::unique_ptr<TOMatdb_variation> variation)
{
    // A null argument becomes a new default variation.
    if (!variation)
        variation = std::make_unique<TOMatdb_variation>();
    if (variation->Id().empty())
        variation->SetId(NewGuidText());
    return static_cast<TOMatdb_variation&>(Variations().Add(std::move(variation)));
}

void TBTKMaterialDB::InitNew(std::string_view name, std::string_view source)
{
    TBasicMaterialDB::InitNew(name, source);
    AddVariation();
}

bool TBTKMaterialDB::EnsureIds()
{
    bool changed = TBasicMaterialDB::EnsureIds();
    for (int i = 0; i < VariationCount(); ++i) {
        if (Variation(i)->Id().empty()) {
            Variation(i)->SetId(NewGuidText());
            changed = true;
        }
    }
    // An entry without variations gets one, which counts as a change.
    if (VariationCount() == 0) {
        AddVariation();
        changed = true;
    }
    return changed;
}

} // namespace kivo
