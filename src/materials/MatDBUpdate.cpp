#include "materials/MatDBUpdate.h"

#include "helpers/Files.h"
#include "helpers/Guid.h"
#include "helpers/Numbers.h"
#include "helpers/Text.h"
#include "helpers/Xml.h"
#include "materials/Material.h"
#include "materials/MaterialList.h"
#include "materials/MaterialsDB.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <pugixml.hpp>
#include <unordered_set>

namespace kivo {
namespace {

constexpr const char* kZeroGuid = "00000000-0000-0000-0000-000000000000";
constexpr const char* kAllFGuid = "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF";

// The library class of a company identifier: 0 the program's own, 2 the user's,
// 1 a manufacturer, 5 none.
int LibraryClassOfCompany(const std::string& id)
{
    const std::string bare = RemoveBraces(id);
    if (bare.empty() || bare == "~")
        return 5;
    if (SameText(bare, kZeroGuid))
        return 0;
    if (SameText(bare, kAllFGuid))
        return 2;
    return 1;
}

// The library's name as a file name: characters that a file name cannot hold become "_",
// leading dots and blanks go.
std::string FileNameOf(const std::string& name)
{
    std::string out = Trim(name);
    for (char& c : out)
        if (std::string_view("/\\:*?\"<>|;[]").find(c) != std::string_view::npos || static_cast<unsigned char>(c) < 32)
            c = '_';
    // No leading dots: a hidden file would load as a library that the user never sees.
    const auto visible = out.find_first_not_of(". ");
    return visible == std::string::npos ? std::string() : out.substr(visible);
}

void Compare(TFileInfo& f, const TMaterialsDB* db, const TMaterialList& library)
{
    if (db != nullptr) {
        f.LocalDate = db->EditionDate();
        f.LocalVersion = db->Edition();
        f.LocalPath = library.PathOfLibrary(db);
    }
    f.UpdateWanted = f.Known && IsNewer(f.RemoteVersion, f.RemoteDate, f.LocalVersion, f.LocalDate);
}

} // namespace

std::string ProducerIndexUrl(const std::string& serviceUrl)
{
    std::string url = Trim(serviceUrl);
    if (!url.empty() && url.back() != '/')
        url += '/';
    return url + kProducerIndexPath;
}

std::vector<TFileInfo> ParseProducerIndex(const std::string& xml)
{
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
    if (!parsed)
        throw EMatDBUpdateError(std::string("invalid index file (") + parsed.description() + ")");
    const pugi::xml_node root = doc.document_element();
    if (!SameText(root.name(), "MaterialsDBIndex"))
        throw EMatDBUpdateError("invalid index file (unknown tag \"" + std::string(root.name()) + "\")");
    long long version = LLONG_MAX;
    if (const pugi::xml_attribute a = root.attribute("verXML"))
        if (!TryTextToInt(Trim(a.value()), version))
            version = LLONG_MAX;
    if (version > 1)
        throw EMatDBUpdateError("Version of index file too recent, please update your application");
    std::vector<TFileInfo> files;
    std::unordered_set<std::string> seen;  // company identifiers, upper case without braces
    for (const pugi::xml_node company : root.children()) {
        if (company.type() != pugi::node_element)
            continue;
        if (!SameText(company.name(), "company"))
            throw EMatDBUpdateError("invalid index file (unknown tag \"" + std::string(company.name()) + "\")");
        TFileInfo f;
        f.CompanyId = ReadAttributeDef(company, "id", "");
        if (!IsGuidText(f.CompanyId, true))
            throw EMatDBUpdateError("invalid index file (company id \"" + f.CompanyId + "\")");
        // The program's own and the user's identifiers are never a manufacturer's; one
        // company twice would install over its own first download and lose the backup.
        if (LibraryClassOfCompany(f.CompanyId) != 1)
            throw EMatDBUpdateError("invalid index file (company id \"" + f.CompanyId + "\" is reserved)");
        if (!seen.insert(UpperCase(RemoveBraces(f.CompanyId))).second)
            throw EMatDBUpdateError("invalid index file (company id \"" + f.CompanyId + "\" listed twice)");
        f.Name = ReadAttributeDef(company, "name", "???");
        double date = 0;
        if (TryInvariantToFloat(Trim(ReadAttributeDef(company, "KnownCRD", "0")), date))
            f.RemoteDate = date;
        long long v = 0;
        if (TryTextToInt(Trim(ReadAttributeDef(company, "KnownVersion", "0")), v))
            f.RemoteVersion = static_cast<int>(v);
        f.Address = Trim(ReadAttributeDef(company, "href", ""));
        f.Description = Trim(company.text().get());
        files.push_back(std::move(f));
    }
    return files;
}

bool IsNewer(int remoteVersion, double remoteDate, int localVersion, double localDate)
{
    return localVersion < remoteVersion || (localVersion == remoteVersion && localDate < remoteDate);
}

void CompareWithInstalled(std::vector<TFileInfo>& files, const TMaterialList& library)
{
    for (TFileInfo& f : files)
        if (f.FromIndex)
            Compare(f, library.LibraryOfIssuer(RemoveBraces(f.CompanyId)), library);
}

void AddRegisteredFiles(std::vector<TFileInfo>& files, const std::vector<std::pair<std::string, std::string>>& registered,
                        const TMaterialList& library)
{
    for (const auto& [name, path] : registered) {
        TFileInfo f;
        f.FromIndex = false;
        f.Name = name;
        f.Address = path;
        TMaterialsDBFileInfo header;
        f.Known = FileExists(path) && ReadFileInfo(path, header);
        if (f.Known) {
            f.CompanyId = header.companyid == "~" ? std::string() : header.companyid;
            f.RemoteDate = header.crd;
            f.RemoteVersion = header.ver;
        }
        const int index = library.IndexOfLibrary(ExtractFileName(path));
        Compare(f, index >= 0 ? library.Library(index) : nullptr, library);
        files.push_back(std::move(f));
    }
}

std::string UpdateDateText(double day)
{
    if (day < 36526)  // 1 January 2000
        return "---";
    const std::chrono::year_month_day d{DayNumberToDate(day)};
    char text[16];
    std::snprintf(text, sizeof text, "%04d.%02u.%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                  static_cast<unsigned>(d.day()));
    return text;
}

TInstallResult InstallLibrary(const TFileInfo& file, const std::string& text, const TMaterialList& library)
{
    TInstallResult result;
    try {
        // The whole text must read as a library before anything on disk changes.
        TMaterialsDB db(nullptr, false, 5);
        if (db.LoadFromText(text, file.Name) != mdbOk) {
            result.Error = db.LastError();
            return result;
        }
        if (db.Count() == 0) {
            result.Error = "The library holds no entries; the installed library is kept";
            return result;
        }
        db.SetLibraryClass(LibraryClassOfCompany(db.CompanyId()));
        if (file.FromIndex && !SameText(RemoveBraces(db.CompanyId()), RemoveBraces(file.CompanyId))) {
            result.Error = "The library is not the one of company " + file.CompanyId + " (company id \"" +
                           db.CompanyId() + "\")";
            return result;
        }
        const TMaterialsDB* installed = file.FromIndex ? library.LibraryOfIssuer(RemoveBraces(file.CompanyId))
                                                       : library.Library(library.IndexOfLibrary(ExtractFileName(file.Address)));
        if (installed != nullptr && !IsNewer(db.Edition(), db.EditionDate(), installed->Edition(), installed->EditionDate()))
            return result;  // up to date: nothing to do
        const std::string folder = IncludeTrailingPathDelimiter(library.MaterialsFolder());
        std::string oldPath = installed != nullptr ? library.PathOfLibrary(installed) : std::string();
        if (!oldPath.empty() && oldPath.find('/') == std::string::npos)
            oldPath = folder + oldPath;
        std::string backup;
        if (!oldPath.empty() && FileExists(oldPath))
            SetAside(oldPath, ".old", kBackupReplaceExt, backup);
        const std::string name = FileNameOf(file.FromIndex ? file.Name : ExtractFileName(file.Address));
        std::string target = folder + name + (file.FromIndex ? ".cel" : "");
        if (name.empty() || FileExists(target))
            target = folder + "zzz." + NewGuidText() + ".cel";
        try {
            ForceDirectories(folder);
            WriteFileAtomic(target, text);
        } catch (const std::exception& e) {
            if (!backup.empty())
                RestoreBackup(oldPath, ".old", kBackupReplaceExt | kBackupSwallowErrors, backup);
            result.Error = e.what();
            return result;
        }
        result.Installed = true;
        result.Path = target;
    } catch (const std::exception& e) {
        result.Error = e.what();
    }
    return result;
}

} // namespace kivo
