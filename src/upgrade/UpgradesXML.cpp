#include "upgrade/UpgradesXML.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kivo {

namespace {

bool Digits(const std::string& s)
{
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

int IntAttribute(const pugi::xml_node& e, const char* name, int def)
{
    const pugi::xml_attribute a = e.attribute(name);
    if (!a)
        return def;
    try {
        return std::stoi(a.value());
    } catch (const std::exception&) {
        return def;
    }
}

} // namespace

std::int64_t UpgradeVersionNumber(int v1, int v2, int bld)
{
    std::uint32_t n = static_cast<std::uint32_t>(v1) * 10000000u + static_cast<std::uint32_t>(v2) * 10000u +
                      static_cast<std::uint32_t>(bld);
    return static_cast<std::int32_t>(n);
}

std::string FormatUpgradeDate(std::time_t t)
{
    std::tm tm{};
    localtime_r(&t, &tm);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

std::time_t ParseUpgradeDate(const std::string& text)
{
    if (text.size() < 14 || !Digits(text.substr(0, 14)))
        return 0;
    std::tm tm{};
    tm.tm_year = std::stoi(text.substr(0, 4)) - 1900;
    tm.tm_mon = std::stoi(text.substr(4, 2)) - 1;
    tm.tm_mday = std::stoi(text.substr(6, 2));
    tm.tm_hour = std::stoi(text.substr(8, 2));
    tm.tm_min = std::stoi(text.substr(10, 2));
    tm.tm_sec = std::stoi(text.substr(12, 2));
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

TUpgradesXML::TUpgradesXML(const std::string& fileName)
{
    std::string text;
    if (!fileName.empty()) {
        std::ifstream in(fileName, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        text = all.str();
    }
    if (text.empty() || !LoadFromText(text)) {
        Doc.reset();
        Doc.append_child("upgrades");
    }
}

bool TUpgradesXML::LoadFromText(const std::string& text)
{
    pugi::xml_document doc;
    if (!doc.load_buffer(text.data(), text.size()) || !doc.document_element())
        return false;
    std::size_t entries = 0;
    for (pugi::xml_node e : doc.document_element().children("upgrade")) {
        (void)e;
        if (++entries > kMaxUpgradeEntries)
            return false;
    }
    Doc.reset(doc);
    return true;
}

pugi::xml_node TUpgradesXML::Element(int index) const
{
    int i = 0;
    for (pugi::xml_node e : Doc.document_element().children("upgrade"))
        if (i++ == index)
            return e;
    throw std::out_of_range("no upgrade " + std::to_string(index) + " in the list");
}

int TUpgradesXML::Count() const
{
    int n = 0;
    for (pugi::xml_node e : Doc.document_element().children("upgrade")) {
        (void)e;
        ++n;
    }
    return n;
}

void TUpgradesXML::AddUpgrade(const std::string& packagePath, int v1, const std::vector<std::string>& infos,
                              bool beta, std::time_t lastWrite, int minbld, int bld, int v2, std::time_t now)
{
    pugi::xml_node e = Doc.document_element().append_child("upgrade");
    e.append_attribute("name") = std::filesystem::path(packagePath).filename().string().c_str();
    e.append_attribute("v1") = v1;
    e.append_attribute("v2") = v2;
    e.append_attribute("bld") = bld;
    e.append_attribute("minbld") = minbld;
    e.append_attribute("lastWrite") = FormatUpgradeDate(lastWrite).c_str();
    e.append_attribute("beta") = beta ? "true" : "false";
    e.append_attribute("date") = FormatUpgradeDate(now ? now : std::time(nullptr)).c_str();
    SetInfos(Count() - 1, infos);
}

TUpgradeInfo TUpgradesXML::ReadUpgrade(int index) const
{
    return ReadUpgrade(Element(index));
}

TUpgradeInfo TUpgradesXML::ReadUpgrade(const pugi::xml_node& e)
{
    TUpgradeInfo u;
    u.Name = e.attribute("name").value();
    u.V1 = IntAttribute(e, "v1", -1);
    u.V2 = IntAttribute(e, "v2", -1);
    u.Bld = IntAttribute(e, "bld", -1);
    u.MinBld = IntAttribute(e, "minbld", 0);
    u.LastWrite = ParseUpgradeDate(e.attribute("lastWrite").value());
    u.Date = ParseUpgradeDate(e.attribute("date").value());
    const pugi::xml_attribute beta = e.attribute("beta");
    u.Beta = beta ? beta.as_bool() : true;
    return u;
}

void TUpgradesXML::DeleteUpgrade(const std::string& folder, int index)
{
    const pugi::xml_node e = Element(index);
    std::string name = e.attribute("name").value();
    if (!name.empty() && name.find('/') == std::string::npos) {
        std::error_code ec;
        std::filesystem::remove(std::filesystem::path(folder) / name, ec);
        std::filesystem::remove(std::filesystem::path(folder) / (name + ".sig"), ec);
    }
    Doc.document_element().remove_child(e);
}

std::vector<std::string> TUpgradesXML::GetInfos(int index) const
{
    return GetInfos(Element(index));
}

std::vector<std::string> TUpgradesXML::GetInfos(const pugi::xml_node& e)
{
    std::vector<std::string> infos;
    for (pugi::xml_node c : e.children())
        if (c.type() == pugi::node_element)
            infos.push_back(c.text().get());
    return infos;
}

void TUpgradesXML::SetInfos(int index, const std::vector<std::string>& infos)
{
    pugi::xml_node e = Element(index);
    while (e.first_child())
        e.remove_child(e.first_child());
    for (const std::string& info : infos)
        e.append_child("info").text() = info.c_str();
}

std::vector<TUpgradeInfo2> TUpgradesXML::ListUpgrades(bool showBeta, bool showAll, int language, int build, int minor,
                                                      int major) const
{
    std::vector<TUpgradeInfo2> list;
    const std::int64_t running = UpgradeVersionNumber(major, minor, build);
    for (pugi::xml_node e : Doc.document_element().children("upgrade")) {  // one walk, not one per entry
        TUpgradeInfo2 u;
        u.Upgrade = ReadUpgrade(e);
        u.Version = UpgradeVersionNumber(u.Upgrade.V1, u.Upgrade.V2, u.Upgrade.Bld);
        if (!showAll && u.Version <= running)
            continue;
        if (!showBeta && u.Upgrade.Beta)
            continue;
        std::string date = FormatUpgradeDate(u.Upgrade.Date);
        u.Caption = date.substr(0, 4) + "." + date.substr(4, 2) + "." + date.substr(6, 2) + " " + date.substr(8, 2) + ":" +
                    date.substr(10, 2) + ": v. " + std::to_string(u.Upgrade.V1) + "." + std::to_string(u.Upgrade.V2) +
                    " build " + std::to_string(u.Upgrade.Bld) + (u.Upgrade.Beta ? " (beta)" : "");
        std::vector<std::string> infos = GetInfos(e);
        if (language >= 0 && language < static_cast<int>(infos.size()))
            u.Info = infos[static_cast<std::size_t>(language)];
        list.push_back(std::move(u));
    }
    return list;
}

bool TUpgradesXML::SaveToFile(const std::string& fileName) const
{
    return Doc.save_file(fileName.c_str(), "  ", pugi::format_default, pugi::encoding_utf8);
}

std::string TUpgradesXML::Text() const
{
    std::ostringstream out;
    Doc.save(out, "  ");
    return out.str();
}

} // namespace kivo
