#include "cli/ProgramLibrary.h"

#include "app/DataLocations.h"
#include "helpers/Files.h"

#include <CLI/CLI.hpp>

namespace kivo {

void AddLibraryOptions(CLI::App& command, TLibraryOptions& o, bool developer)
{
    // A folder that is not there would load no catalogue at all and pass for an empty library.
    command.add_option("--library-folder", o.MaterialsFolder,
                       "Folder of the shipped catalogues (default: MCT in the program folder)")
        ->check(CLI::ExistingDirectory);
    command.add_option("--custom-folder", o.CustomFolder,
                       "Folder of the user's custom and project libraries and of the library cache "
                       "(default: the user's, as the desktop program finds them; nothing is written)");
    if (developer)
        command.add_flag("--developer", o.Developer, "Load the catalogues writable, as in developer mode");
}

TMaterialFolders LibraryFolders(const TLibraryOptions& o)
{
    std::string custom = o.CustomFolder, cache;
    if (custom.empty()) {
        // The desktop program's own rule: the data location of the option files, the
        // user's data folder by default, with the library cache the desktop keeps there.
        TDataLocations locations(SystemLocationDefaults());
        custom = locations.GetDataFolder(TDataFolderKind::CustomMaterials);
        cache = locations.GetDataFolder(TDataFolderKind::Cache);
    }
    return {o.MaterialsFolder.empty() ? ProgramFolder() + "MCT/" : o.MaterialsFolder, custom, cache};
}

std::unique_ptr<TMaterialList> LoadProgramLibrary(const TLibraryOptions& o, std::vector<std::string>& errors)
{
    auto list = std::make_unique<TMaterialList>(LibraryFolders(o));
    list->SetDeveloperMode(o.Developer);
    list->SetReadOnlyFiles(true); // listing, checking and calculating never rewrite a library
    list->LoadAll(errors);
    return list;
}

} // namespace kivo
