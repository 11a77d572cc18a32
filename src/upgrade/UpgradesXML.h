#pragma once
// The upgrade list "Kivo-upgrades.xml" that the maker's server publishes and the
// publishing tool writes: one "upgrade" element per package, in publication order.
//
//   <upgrades>
//     <upgrade name="Kivo.2.4.0.20260301.120000.zip" v1="2" v2="4" bld="0" minbld="150"
//              lastWrite="20260301120000" beta="false" date="20260302093000">
//       <info>note in French</info><info>German</info><info>English</info><info>Italian</info>
//     </upgrade>
//   </upgrades>
//
// Dates are local times written "yyyymmddhhnnss". Reading defaults: a missing
// "v1", "v2" or "bld" is -1, "minbld" 0, "beta" true. An entry that names no package,
// gives no version, or whose numbers, dates or beta flag are malformed ("3x", a version
// out of range, a month 70) is never offered: ListUpgrades leaves it out and says why.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <pugixml.hpp>
#include <string>
#include <vector>

namespace kivo {

struct TUpgradeInfo {
    std::string Name;  // package file name, no folder
    int V1 = -1;
    int V2 = -1;
    int Bld = -1;
    int MinBld = 0;
    std::time_t LastWrite = 0;
    std::time_t Date = 0;
    bool Beta = true;
    std::string Problem;  // why the entry cannot be offered; empty when it is well formed
};

// One upgrade offered to the user.
struct TUpgradeInfo2 {
    std::string Caption;  // "2026.03.02 09:30: v. 2.4 build 0 (beta)"
    std::string Info;     // the note in the user's language
    std::int64_t Version = 0;
    TUpgradeInfo Upgrade;
};

// v1 * 10 000 000 + v2 * 10 000 + bld, in 64 bits (no wrapping). Well-formed entries
// keep v2 below 1,000 and bld below 10,000, so the number orders versions.
std::int64_t UpgradeVersionNumber(int v1, int v2, int bld);
// "yyyymmddhhnnss" of a local time, and back (0 when the text is not 14 digits of a real
// date and time: year from 1900, month 1-12, a day of that month, hour 0-23, minutes and
// seconds 0-59).
std::string FormatUpgradeDate(std::time_t t);
std::time_t ParseUpgradeDate(const std::string& text);
// The same, false when the text is not a date.
bool TryParseUpgradeDate(const std::string& text, std::time_t& t);

// The most "upgrade" elements a list may hold; a longer list is refused as malformed
// (a real list grows by a few entries a year).
inline constexpr std::size_t kMaxUpgradeEntries = 10000;

class TUpgradesXML {
public:
    // Reads the file; a missing, unreadable, empty or malformed file gives an empty list.
    explicit TUpgradesXML(const std::string& fileName = "");
    // Replaces the document by a list text (a downloaded list); false when malformed or
    // longer than kMaxUpgradeEntries.
    bool LoadFromText(const std::string& text);

    int Count() const;
    // Appends an "upgrade" element; "date" is now (or the given time).
    void AddUpgrade(const std::string& packagePath, int v1, const std::vector<std::string>& infos, bool beta,
                    std::time_t lastWrite, int minbld, int bld, int v2, std::time_t now = 0);
    TUpgradeInfo ReadUpgrade(int index) const;
    // Deletes folder + the package's name (and its signature) and removes the element.
    void DeleteUpgrade(const std::string& folder, int index);
    std::vector<std::string> GetInfos(int index) const;
    void SetInfos(int index, const std::vector<std::string>& infos);
    // The upgrades to offer to a running version, in document order. Malformed entries
    // are left out; refused (when given) receives one line per entry: its position,
    // name and the reason.
    std::vector<TUpgradeInfo2> ListUpgrades(bool showBeta, bool showAll, int language, int build, int minor,
                                            int major, std::vector<std::string>* refused = nullptr) const;
    bool SaveToFile(const std::string& fileName) const;
    std::string Text() const;

private:
    pugi::xml_node Element(int index) const;
    static TUpgradeInfo ReadUpgrade(const pugi::xml_node& e);
    static std::vector<std::string> GetInfos(const pugi::xml_node& e);
    pugi::xml_document Doc;
};

} // namespace kivo
