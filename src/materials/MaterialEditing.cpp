/*
 * Builds the editable descriptions used by the material window and decides when a description may
 * be saved and when a material may be changed. NewMaterialDesc supplies defaults,
 * DuplicateMaterialDesc puts another material's physical values over them, and MaterialDesc copies
 * an existing material fully, keeping a pointer back to it.
 */
#include "materials/MaterialEditing.h"

#include "helpers/Text.h"
#include "materials/MatDBCodes.h"

#include <algorithm>

namespace kivo {

TSimpleMaterialDesc NewMaterialDesc(int group, std::size_t languages)
{
    TSimpleMaterialDesc d;
    d.Names.assign(languages, std::string());
    // A negative group is clamped to 0.
    d.Group = std::max(group, 0);
    d.Emissivity = 0.9;
    d.Source = "Custom";
    return d;
}

namespace {

// The values a material's description shows and edits, as they stand in the material.
void CopyPhysicalValues(const TMaterial& m, TSimpleMaterialDesc& d)
{
    d.Density = m.Density;
    d.Lambda = m.Lambda;
    d.SpecificHeat = m.SpecificHeat;
    d.MuMin = m.MuMin;
    d.MuMax = m.MuMax;
    d.Emissivity = m.Emissivity;
    // The material holds thickness in metres and the description holds millimetres, so 0.02
    // becomes 20.
    d.ThicknessMm = m.Thickness * 1000;
}

} // namespace

TSimpleMaterialDesc DuplicateMaterialDesc(const TMaterial& m, std::size_t languages)
{
    TSimpleMaterialDesc d = NewMaterialDesc(m.Group, languages);
    CopyPhysicalValues(m, d);
    // The life-cycle reference is copied only when HasLcaRef reports one.
    d.LcaRef = m.HasLcaRef() ? m.LcaRef : std::string();
    return d;
}

TSimpleMaterialDesc MaterialDesc(TMaterial& m)
{
    TSimpleMaterialDesc d;
    d.Names = m.Names().Vector();
    d.Group = m.Group;
    CopyPhysicalValues(m, d);
    d.LcaRef = m.LcaRef;
    d.Formaldehyde = m.Formaldehyde;
    d.Tvoc = m.Tvoc;
    d.Material = &m;
    d.Source = m.Entry != nullptr ? m.Entry->Source() : std::string();
    return d;
}

bool CanSaveMaterial(const TSimpleMaterialDesc& d, bool developerMode)
{
    // The group must index kMaterialGroups.
    if (d.Group < 0 || d.Group >= static_cast<int>(kMaterialGroups.size()))
        return false;
    if (!developerMode && !(d.Lambda > 0 && d.MuMin > 0 && d.MuMax > 0))
        return false;
    return std::any_of(d.Names.begin(), d.Names.end(), [](const std::string& n) { return !Trim(n).empty(); });
}

bool IsMaterialEditable(const TMaterialList& library, const TMaterial& m)
{
    if (m.Entry == nullptr || m.Layer == nullptr || m.Entry->KindCode() != mkSimple)
        return false;
    int fileIndex = -1;
    // The entry found under the id must be the very object the material holds; fileIndex then
    // names the library file that holds it.
    if (library.FindEntry(m.Entry->Id(), false, &fileIndex) != m.Entry)
        return false;
    const TMaterialsDB* db = library.Library(fileIndex);
    if (db == nullptr || !db->Writable())
        return false;
    if (library.DeveloperMode())
        return true;
    // Outside developer mode, only entries of the user library that are not read-only qualify.
    return db->LibraryClass() == lcUser && !m.Entry->ReadOnly();
}

} // namespace kivo
