// Loading every library file: discovery of the catalogues, the header scan with the
// choice between editions of one issuer, the cache, and the loading of each file
// with its duplicate entries.
#include "materials/MaterialList.h"

#include "helpers/Files.h"
#include "helpers/Numbers.h"
#include "helpers/Text.h"

#include <algorithm>

namespace kivo {

namespace {

// The text with every occurrence of `what` (ASCII case ignored) replaced by `with`.
// (A candidate for the shared text helpers.)
std::string ReplaceIgnoringCase(std::string_view text, std::string_view what, std::string_view with)
{
    std::string out;
    std::size_t p = 0;
    while (p < text.size()) {
        if (!what.empty() && p + what.size() <= text.size() && SameText(text.substr(p, what.size()), what)) {
            out += with;
            p += what.size();
        } else {
            out += text[p++];
        }
    }
    return out;
}

bool IsSpecialIssuer(std::string_view id)
{
    return id == "~" || SameText(id, kAppIssuerId) || SameText(id, kKivoIssuerId);
}

std::string NameWithoutExt(const std::string& path)
{
    const std::string name = ExtractFileName(path);
    const std::string ext = ExtractFileExt(name);
    return name.substr(0, name.size() - ext.size());
}

} // namespace

bool TMaterialList::LoadAll(const TMaterialFolders& folders, std::vector<std::string>& errors)
{
    SetFolders(folders);
    return LoadAll(errors);
}

bool TMaterialList::LoadAll(std::vector<std::string>& errors)
{
    Clear();
    const std::vector<TNote> notes = ScanCatalogues(errors);
    const std::size_t catalogues = static_cast<std::size_t>(
        std::find_if(notes.begin(), notes.end(), [](const TNote& n) { return n.IssuerId == "~"; }) - notes.begin());
    const std::string key = catalogues > 0 && !fCacheFolder.empty() ? CacheKey(notes, catalogues) : std::string();
    fFromCache = !key.empty() && ReadCache(key, notes, catalogues);
    if (!fFromCache) {
        for (std::size_t i = 0; i < catalogues; ++i) {
            const std::string& id = notes[i].IssuerId;
            const int cls = SameText(id, kAppIssuerId) ? lcApp : SameText(id, kKivoIssuerId) ? lcKivo : lcProducer;
            LoadFile(notes[i].Path, cls, true, fDeveloperMode, errors);
        }
        if (!key.empty() && !fReadOnlyFiles)
            WriteCache(key);
    }
    for (std::size_t i = catalogues; i < notes.size(); ++i)
        LoadFile(notes[i].Path, lcCustom, true, true, errors);
    if (!ProjectLibraryPath().empty())
        LoadFile(ProjectLibraryPath(), lcProject, true, true, errors);
    if (!CustomLibraryPath().empty())
        LoadFile(CustomLibraryPath(), lcUser, false, true, errors);
    CustomLibrary(true)->SetCompany("Custom");
    ProjectLibrary(true)->SetCompany("Project");
    NormalizeConstructions();
    return true;
}

std::vector<TMaterialList::TNote> TMaterialList::ScanCatalogues(std::vector<std::string>& errors) const
{
    std::vector<std::string> names;
    if (!fMaterialsFolder.empty())
        AddFiles(names, fMaterialsFolder + "*.cel");
    std::vector<TNote> notes;
    for (const auto& name : names) {
        const std::string stem = NameWithoutExt(name);
        if (SameText(stem, kCustomLibraryName) || SameText(stem, kProjectLibraryName))
            continue;
        const std::string path = fMaterialsFolder + name;
        TMaterialsDBFileInfo info;
        if (!ReadFileInfo(path, info)) {
            errors.push_back(ReplaceIgnoringCase(
                Dict("loadMCT_UnableToReadMatDBInfo", "Impossible de lire le format du fichier \"%f%\""), "%f%", path));
            continue;
        }
        TNote note{info.companyid, info.ver, info.crd, path, {}};
        // Of two editions of one issuer's catalogue only the newer is loaded.
        const auto same = IsSpecialIssuer(note.IssuerId)
                              ? notes.end()
                              : std::find_if(notes.begin(), notes.end(),
                                             [&](const TNote& n) { return SameText(n.IssuerId, note.IssuerId); });
        if (same != notes.end()) {
            const bool byEdition = note.Edition != same->Edition;
            const bool newer = byEdition ? note.Edition > same->Edition : note.Date > same->Date;
            if (!byEdition && note.Date == same->Date)
                continue;
            const std::string dropped = newer ? same->Path : note.Path;
            errors.push_back(ReplaceIgnoringCase(
                byEdition ? Dict("loadMCT_FileIgnoredVer",
                                 "Fichier \"%f%\" ignoré car un fichier de version plus récente a été trouvé")
                          : Dict("loadMCT_FileIgnoredDate", "Fichier \"%f%\" ignoré car un fichier plus récent a été trouvé"),
                "%f%", dropped));
            if (newer)
                *same = note;
            continue;
        }
        notes.push_back(note);
    }
    for (auto& n : notes)
        n.Text = n.IssuerId + "=" + IntToText(n.Edition) + ":" + FloatToInvariant(n.Date) + "|" + n.Path;
    // Catalogues of an issuer first, ordered by their note; files without issuer last.
    std::stable_sort(notes.begin(), notes.end(), [](const TNote& a, const TNote& b) {
        const bool ta = a.IssuerId == "~", tb = b.IssuerId == "~";
        if (ta != tb)
            return tb;
        return CompareText(a.Text, b.Text) < 0;
    });
    return notes;
}

void TMaterialList::LoadFile(const std::string& path, int libraryClass, bool readOnly, bool writable,
                             std::vector<std::string>& errors)
{
    Log("  load materialsDB file [" + std::string(LibraryClassLogName(libraryClass)) + ";" + (writable ? "RW" : "RO") +
        "]: " + path);
    if (!FileExists(path))
        return;
    Progress(Manual("Loading", "Chargement") + ": " + Dict("fmMaterials_caption", "Materiaux") + " \"" +
             NameWithoutExt(path) + "\"");
    auto db = std::make_unique<TMaterialsDB>(this, writable, libraryClass);
    try {
        if (db->LoadFromFile(path) != mdbOk) {
            errors.push_back(db->LastError());
            return;
        }
        if (LibraryOfIssuer(db->CompanyId()) != nullptr) {
            errors.push_back("Duplicate company Id found with : " + path);
            return;
        }
        DropDuplicateEntries(*db, path, readOnly, errors);
        if (libraryClass == lcApp && db->Company().empty())
            db->SetCompany("Varomel");
    } catch (const std::exception&) {
        // A file that fails half-way leaves nothing behind.
        for (int i = 0; i < db->Count(); ++i)
            RemoveMaterialsOf(db->Entry(i));
        return;
    }
    if (db->Count() > 0)
        Register(path, std::move(db));
}

void TMaterialList::DropDuplicateEntries(TMaterialsDB& db, const std::string& path, bool readOnly,
                                         std::vector<std::string>& errors)
{
    const int libraryClass = db.LibraryClass();
    for (int i = db.Count() - 1; i >= 0; --i) {
        TBasicMaterialDB& e = db.Entry(i);
        if (readOnly)
            e.SetReadOnly(true);
        int other = -1;
        if (FindEntry(e.Id(), false, &other) != nullptr) {
            if (libraryClass == lcApp || libraryClass == lcProducer) {
                const std::string otherPath = other >= 0 ? LibraryPath(other) : std::string("?");
                std::string text = Dict("loadMCT_DuplicateMatId",
                                        "Le matériau \"%name%\" a été ignoré lors de la lecture du fichier \"%f1%\" car "
                                        "il avait déjà été trouvé dans le fichier \"%f2%\".");
                text = ReplaceIgnoringCase(text, "%name%", e.GetDisplayName("", CurrentLanguageCode()));
                text = ReplaceIgnoringCase(text, "%f1%", path);
                errors.push_back(ReplaceIgnoringCase(text, "%f2%", otherPath));
            }
            db.RemoveEntry(&e, true);
        } else if (const auto* simple = dynamic_cast<const TSimpleMaterialDB*>(&e)) {
            BuildMaterials(*simple);
        }
    }
}

} // namespace kivo
