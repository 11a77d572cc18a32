#pragma once
// Saving chosen user materials and constructions into a library file of their own, to
// hand to someone else: which entries may be saved, the selection of an earlier saved
// file, and the writing of the new file.
#include <string>
#include <vector>

namespace kivo {

class TBasicMaterialDB;
class TMaterialList;

// The company of libraries saved by users.
inline constexpr const char* kExportCompany = "Nuvelta";
inline constexpr const char* kExportCompanyId = "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF";

// The entries that may be saved, in library order: the homogeneous materials and the
// constructions of the libraries made by users (classes 2 to 5: saved libraries, the
// custom and project libraries, registered shared files), and the constructions not
// marked read-only of libraries holding unsaved changes.
std::vector<const TBasicMaterialDB*> ExportCandidates(const TMaterialList& library);

// The identifiers of an existing saved file's entries and its edition (0 when the file
// cannot be read). Never throws.
std::vector<std::string> ExportedIds(const std::string& path, int& edition);

// Writes a new library of the entries (read-only copies; constructions take the
// library's company as their owner) with edition `edition` and date `day` (day number).
// Throws std::runtime_error with the file's error text when writing fails; the old file
// is kept as backup.
void ExportLibrary(const std::vector<const TBasicMaterialDB*>& entries, const std::string& path, int edition,
                   double day);

} // namespace kivo
