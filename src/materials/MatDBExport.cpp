#include "materials/MatDBExport.h"

#include "helpers/Text.h"
#include "materials/MaterialEntries.h"
#include "materials/MaterialList.h"
#include "materials/MaterialsDB.h"

#include <stdexcept>

namespace kivo {

std::vector<const TBasicMaterialDB*> ExportCandidates(const TMaterialList& library)
{
    std::vector<const TBasicMaterialDB*> out;
    for (int f = 0; f < library.LibraryCount(); ++f) {
        const TMaterialsDB* db = library.Library(f);
        if (db == nullptr)
            continue;
        // Libraries made by users: saved ones (2), the custom (3) and project (4)
        // libraries and registered shared files (5). Manufacturers' entries stay theirs.
        const int c = db->LibraryClass();
        const bool users = c == 2 || c == 3 || c == 4 || c == 5;
        for (int e = 0; e < db->Count(); ++e) {
            const TBasicMaterialDB& entry = db->Entry(e);
            const bool construction = dynamic_cast<const TConstructionMaterialDB*>(&entry) != nullptr;
            const bool simple = dynamic_cast<const TSimpleMaterialDB*>(&entry) != nullptr;
            if ((users && (simple || construction)) || (construction && db->Modified() && !entry.ReadOnly()))
                out.push_back(&entry);
        }
    }
    return out;
}

std::vector<std::string> ExportedIds(const std::string& path, int& edition)
{
    std::vector<std::string> ids;
    TMaterialsDB db(nullptr, false, 2);
    edition = 0;
    if (db.LoadFromFile(path) != mdbOk)
        return ids;
    edition = db.Edition();
    for (int e = 0; e < db.Count(); ++e)
        ids.emplace_back(db.Entry(e).Id());
    return ids;
}

void ExportLibrary(const std::vector<const TBasicMaterialDB*>& entries, const std::string& path, int edition, double day)
{
    TMaterialsDB db(nullptr, true, 2);
    for (const TBasicMaterialDB* entry : entries) {
        auto copy = EntryFromText(EntryToText(*entry), false);
        if (!copy)
            throw std::runtime_error("Unable to copy entry " + std::string(entry->Id()));
        copy->SetReadOnly(true);
        db.AddEntry(std::move(copy));
    }
    db.SetCompany(kExportCompany);
    db.SetCompanyId(kExportCompanyId);
    db.SetEditionDate(day);
    db.SetEdition(edition);
    if (db.SaveToFile(path) != mdbOk)
        throw std::runtime_error(db.LastError());
}

} // namespace kivo
