#pragma once
// Updating manufacturers' libraries: the producer index of the materials-database web
// service, the comparison with the installed libraries and the registered shared
// library files, and the installation of a downloaded library. The network is the
// caller's: these functions take the texts it fetched.
//
// Producer index:
//   <MaterialsDBIndex verXML="1">
//     <company id="{GUID}" name="Maker" KnownCRD="40360" KnownVersion="3"
//              href="https://service/download/maker.cel">Description</company>
//   </MaterialsDBIndex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kivo {

class TMaterialList;

// A producer index that cannot be used; what() is the text shown to the user.
class EMatDBUpdateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One library offered for update.
struct TFileInfo {
    std::string CompanyId;
    std::string Name;
    std::string Address;      // web address (index) or file path (registered file)
    std::string Description;
    std::string Status;
    std::string LocalPath;    // the installed counterpart's file; empty when none
    double RemoteDate = 0;    // day numbers
    double LocalDate = 0;
    int LocalVersion = 0;
    int RemoteVersion = 0;
    bool Known = true;        // the library could be read
    bool UpdateWanted = false;
    bool FromIndex = true;    // false for registered files
};

// The address of the public materials-database service, unless the settings name another.
inline constexpr const char* kDefaultMaterialsServiceUrl = "https://www.materialsdb.org/";
// The file name of the index under the service's address.
inline constexpr const char* kProducerIndexPath = "download/ProducerIndex.xml";
// The option section of the registered library files (key: file name, value: path).
inline constexpr const char* kMaterialsDBFilesSection = "MaterialsDBFiles";

// The index's address under a service address ("http://host/" + kProducerIndexPath).
std::string ProducerIndexUrl(const std::string& serviceUrl);
// The companies of an index. Throws EMatDBUpdateError "invalid index file (unknown tag
// "x")", "Version of index file too recent, please update your application" (verXML
// above 1 or absent), "invalid index file (company id "x")" (not a GUID), "... "x" is
// reserved)" (the program's own or the user's identifier), "... "x" listed twice)", or
// the XML parser's text.
std::vector<TFileInfo> ParseProducerIndex(const std::string& xml);
// True when a library of that version and date should replace the installed one.
bool IsNewer(int remoteVersion, double remoteDate, int localVersion, double localDate);
// Fills the local side of index entries from the installed libraries (by company
// identifier) and ticks the newer ones.
void CompareWithInstalled(std::vector<TFileInfo>& files, const TMaterialList& library);
// Appends the registered library files (name, path) with their headers (unreadable:
// Known false) and their installed counterparts by file name, ticking the newer ones.
void AddRegisteredFiles(std::vector<TFileInfo>& files, const std::vector<std::pair<std::string, std::string>>& registered,
                        const TMaterialList& library);
// "yyyy.mm.dd" of a day number, "---" before 1 January 2000.
std::string UpdateDateText(double day);

// The outcome of installing one library.
struct TInstallResult {
    bool Installed = false;  // a new file is in the materials folder
    std::string Error;       // why not, when not and not merely up to date
    std::string Path;        // the new file
};
// Checks the downloaded text as a materials database (a text that does not read, one
// without entries, or an index entry's library of another company, is refused and
// nothing changes); when the installed counterpart is missing or older, sets it aside
// (".old"), writes the text to "<name>.cel" (the name without leading dots and blanks,
// or "zzz.<GUID>.cel" when that is empty or taken) in the library's materials folder,
// and puts the old file back when writing fails. Never throws.
TInstallResult InstallLibrary(const TFileInfo& file, const std::string& text, const TMaterialList& library);

} // namespace kivo
