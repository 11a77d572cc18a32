#include "cli/DataVersions.h"

#include "helpers/Digests.h"
#include "helpers/Files.h"
#include "materials/Material.h"
#include "materials/MaterialsDB.h"
#include "translation/DictionaryFile.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <vector>

namespace kivo {

namespace {

namespace fs = std::filesystem;

// The files of a folder with one of the extensions (lower case, with the dot), sorted.
std::vector<fs::path> FilesOf(const std::string& folder, std::initializer_list<const char*> extensions)
{
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        std::string ext = entry.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        if (entry.is_regular_file(ec) && std::find(extensions.begin(), extensions.end(), ext) != extensions.end())
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string Catalogues(const std::string& program)
{
    std::string text;
    for (const auto& file : FilesOf(program + "MCT", {".cel"})) {
        TMaterialsDB db;
        const int code = db.LoadFromFile(file.string());
        text += "materials catalogue: MCT/" + file.filename().string();
        if (code != 0)
            text += " (cannot be read, code " + std::to_string(code) + ")\n";
        else {
            const std::string date = DayNumberText(db.EditionDate());
            text += " edition " + std::to_string(db.Edition()) + " of " + (date.empty() ? "no date" : date) + ", " +
                    std::to_string(db.Count()) + " entries\n";
        }
    }
    return text.empty() ? "materials catalogue: none in " + program + "MCT/\n" : text;
}

std::string Dictionary(const std::string& program)
{
    const std::string path = program + kDictionaryFileName;
    if (!FileExists(path))
        return std::string("dictionary: ") + kDictionaryFileName + " missing\n";
    try {
        const TDictionary d = LoadDictionary(path);
        return std::string("dictionary: ") + kDictionaryFileName + ", " + std::to_string(d.RecordCount()) +
               " keys, MD5 " + MD5File(path, 3).substr(0, 12) + "\n";
    } catch (const std::exception& e) {
        return std::string("dictionary: ") + kDictionaryFileName + " cannot be read (" + e.what() + ")\n";
    }
}

// The climate files and the periods of the normals their references name ("Normals 1991-2020").
std::string Climates(const std::string& program)
{
    const auto files = FilesOf(program + "CLM", {".clm", ".met"});
    if (files.empty())
        return "climate data: none in " + program + "CLM/\n";
    static const std::regex normals("Normals ([0-9]{4}-[0-9]{4})");
    std::set<std::string> periods;
    for (const auto& file : files) {
        const std::string start = ReadFileStart(file.string(), 4096);
        std::smatch m;
        if (std::regex_search(start, m, normals))
            periods.insert(m[1]);
    }
    std::string text = "climate data: CLM/, " + std::to_string(files.size()) + " files";
    if (!periods.empty()) {
        text += ", WMO climatological normals";
        for (const auto& p : periods)
            text += " " + p;
    }
    return text + "\n";
}

} // namespace

std::string VersionText(const std::string& programVersion)
{
    const std::string program = ProgramFolder();
    return "kivo-cli " + programVersion + "\n" + Catalogues(program) + Dictionary(program) + Climates(program);
}

} // namespace kivo
