#include "climates/CountryNames.h"

#include "helpers/Files.h"
#include "helpers/Text.h"
#include "translation/CommaText.h"

#include <map>
#include <mutex>
#include <utility>

namespace kivo {

namespace {

constexpr std::size_t kLanguages = 4;

} // namespace

TCountryNames TCountryNames::Read(const std::string& path)
{
    TCountryNames table;
    std::string text;
    try {
        if (!FileExists(path))
            return table;
        text = ReadFileBytes(path);
    } catch (...) {
        return table;
    }
    // The header line first, then one country a line; a fault in the quoting ends the
    // table where it is (what was read before stays).
    TCommaReader reader(text);
    std::vector<std::string> fields;
    bool header = true;
    while (true) {
        try {
            if (!reader.Next(fields))
                break;
        } catch (const ECommaTextError&) {
            break;
        }
        if (std::exchange(header, false) || fields.size() < kLanguages + 1 || Trim(fields[0]).empty())
            continue;
        const std::string code = UpperCase(Trim(fields[0]));
        std::vector<std::string> names(fields.begin() + 1, fields.begin() + 1 + kLanguages);
        table.Codes.emplace(code, code);
        for (const std::string& name : names)
            table.Codes.emplace(UpperCase(Trim(name)), code);
        table.Names.emplace(code, std::move(names));
    }
    return table;
}

const TCountryNames& TCountryNames::Shipped()
{
    // One table per program folder (tests change it); a map keeps each table in place.
    static std::mutex lock;
    static std::map<std::string, TCountryNames> tables;
    const std::string path = ProgramFolder() + kCountryNamesFileName;
    const std::lock_guard<std::mutex> guard(lock);
    auto it = tables.find(path);
    if (it == tables.end())
        it = tables.emplace(path, Read(path)).first;
    return it->second;
}

std::string TCountryNames::CodeOf(std::string_view stored) const
{
    const std::string trimmed = Trim(stored);
    const auto it = Codes.find(UpperCase(trimmed));
    return it != Codes.end() ? it->second : trimmed;
}

std::string TCountryNames::Name(std::string_view stored, int language) const
{
    const std::string code = CodeOf(stored);
    const auto it = Names.find(UpperCase(code));
    if (it == Names.end() || language < 0 || static_cast<std::size_t>(language) >= kLanguages ||
        it->second[static_cast<std::size_t>(language)].empty())
        return code;
    return it->second[static_cast<std::size_t>(language)];
}

bool TCountryNames::Knows(std::string_view stored) const { return Codes.count(UpperCase(Trim(stored))) > 0; }

} // namespace kivo
