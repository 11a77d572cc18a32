#pragma once
// The property of the climate file readers, shared by the fuzz target and the test that
// replays its regression corpus: any bytes read or are refused, never crash; what reads
// writes and reads back to the same values. The first byte chooses the binary ".MET"
// reader (0) or the sections of a ".CLM" text through the climate's key reader (other).
#include "climates/ClimateFiles.h"
#include "climates/Meteo.h"
#include "climates/MeteoList.h"
#include "helpers/IniFile.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace kivo::fuzz {

inline std::string Joined(const TKeyValues& lines)
{
    std::string s;
    for (const auto& l : lines)
        s += l + "\n";
    return s;
}

inline std::string MetFault(std::string_view bytes)
{
    TMetContent content;
    try {
        if (!ReadMetBytes(bytes, content))
            return {};
    } catch (const std::exception&) {
        return {}; // an encrypted body that does not decrypt
    }
    std::vector<const TMeteo*> climates;
    for (const auto& c : content.Climates)
        climates.push_back(c.get());
    TMetContent back;
    if (!ReadMetBytes(MetFileBytes(climates, content.Encrypted), back) || back.Climates.size() != content.Climates.size())
        return "the written .MET file reads back otherwise";
    return {};
}

inline std::string ClmFault(std::string_view text)
{
    TMemIniFileEx ini("");
    ini.SetText(ClimateBytesToText(text));
    for (const std::string& section : ini.ReadSections()) {
        TMeteo climate;
        bool modified = false;
        try {
            climate.ReadValues(ini.ReadSectionValues(section), TMeteoKeySet::Current, modified);
        } catch (const std::exception&) {
            continue; // unreadable numbers are the reader's error, not a crash
        }
        const TKeyValues written = climate.WriteValues(TMeteoKeySet::Current);
        TMeteo back;
        back.ReadValues(written, TMeteoKeySet::Current, modified);
        const TKeyValues again = back.WriteValues(TMeteoKeySet::Current);
        if (again != written)
            return "section " + section + " writes\n" + Joined(written) + "and reads back as\n" + Joined(again);
    }
    return {};
}

// One fuzz input; empty when the property holds.
inline std::string ClimateInputFault(std::string_view input)
{
    if (input.empty())
        return {};
    const std::string_view bytes = input.substr(1);
    return input[0] == 0 ? MetFault(bytes) : ClmFault(bytes);
}

inline std::string ClimateIds(const TMeteoList& list)
{
    std::vector<std::string> ids;
    for (int i = 0; i < list.Count(); ++i)
        ids.push_back(list.Items(i).Id + "=" + list.Items(i).Name);
    std::sort(ids.begin(), ids.end());
    std::string s;
    for (const auto& id : ids)
        s += id + "\n";
    return s;
}

// A ".CLM" file through the real loader, conversion of old-format files and write-back
// included: loaded or reported, never a crash; a file that loads without any problem
// loads again, after whatever the loader wrote, to the same climates.
inline std::string ClmLoadFault(std::string_view bytes)
{
    static const std::string folder =
        (std::filesystem::temp_directory_path() / ("kivo-fuzz-clm-" + std::to_string(::getpid()))).string() + "/";
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder);
    const std::string path = folder + "custom.CLM";
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    TMeteoList first(folder, nullptr, folder);
    std::vector<std::string> errors;
    bool added = false;
    const bool ok = first.LoadClmFile(path, &errors, added);
    if (!ok || !errors.empty() || !std::filesystem::exists(path))
        return {};
    TMeteoList again(folder, nullptr, folder);
    std::vector<std::string> errorsAgain;
    const bool okAgain = again.LoadClmFile(path, &errorsAgain, added);
    std::string fault;
    if (!okAgain || ClimateIds(again) != ClimateIds(first))
        fault = "reloading gives other climates:\n" + ClimateIds(first) + "then\n" + ClimateIds(again) +
                (errorsAgain.empty() ? std::string() : errorsAgain[0]);
    std::filesystem::remove_all(folder, ec);
    return fault;
}

} // namespace kivo::fuzz
