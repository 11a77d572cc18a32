#include "app/WindowState.h"

#include "helpers/Files.h"

#include <pugixml.hpp>

#include <charconv>
#include <sstream>
#include <stdexcept>

namespace kivo {
namespace {

// Element names must be XML names; window and key names are identifiers of ours, but a
// name that is not a valid element name is stored under "Value" with a "name" attribute.
bool IsXmlName(std::string_view s)
{
    if (s.empty())
        return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        const bool digit = (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!letter && !(i > 0 && digit))
            return false;
    }
    return true;
}

std::string NameOf(const pugi::xml_node& node)
{
    const pugi::xml_attribute a = node.attribute("name");
    return a ? std::string(a.value()) : std::string(node.name());
}

pugi::xml_node AppendNamed(pugi::xml_node parent, const std::string& name)
{
    if (IsXmlName(name))
        return parent.append_child(name.c_str());
    pugi::xml_node node = parent.append_child("Value");
    node.append_attribute("name").set_value(name.c_str());
    return node;
}

} // namespace

bool TWindowState::Load(const std::string& path)
{
    Values.clear();
    Own.clear();
    pugi::xml_document doc;
    if (!FileExists(path) || !doc.load_file(path.c_str()))
        return false;
    const pugi::xml_node root = doc.child("Configuration");
    for (const pugi::xml_node window : root.children()) {
        if (window.type() != pugi::node_element)
            continue;
        auto& values = Values[NameOf(window)];
        for (const pugi::xml_node value : window.children())
            if (value.type() == pugi::node_element)
                values[NameOf(value)] = value.text().get();
    }
    return true;
}

void TWindowState::Save(const std::string& path)
{
    const TFileLock lock(path);
    TWindowState file;
    if (file.Load(path)) {
        for (const auto& [window, key] : Own)
            file.Values[window][key] = Values[window][key];
        Values = std::move(file.Values);
    }
    pugi::xml_document doc;
    auto decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = doc.append_child("Configuration");
    for (const auto& [window, values] : Values) {
        pugi::xml_node w = AppendNamed(root, window);
        for (const auto& [key, value] : values)
            AppendNamed(w, key).text().set(value.c_str());
    }
    std::ostringstream out;
    doc.save(out, "  ");
    WriteFileAtomic(path, out.str());
}

std::string TWindowState::Get(std::string_view window, std::string_view key, std::string_view def) const
{
    const auto w = Values.find(window);
    if (w == Values.end())
        return std::string(def);
    const auto v = w->second.find(std::string(key));
    return v == w->second.end() ? std::string(def) : v->second;
}

bool TWindowState::GetBool(std::string_view window, std::string_view key, bool def) const
{
    const std::string v = Get(window, key);
    return v.empty() ? def : v == "1" || v == "true" || v == "True";
}

int TWindowState::GetInt(std::string_view window, std::string_view key, int def) const
{
    const std::string v = Get(window, key);
    int n = def;
    const auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    return ec == std::errc() && p == v.data() + v.size() ? n : def;
}

void TWindowState::Set(std::string_view window, std::string_view key, std::string_view value)
{
    Values[std::string(window)][std::string(key)] = std::string(value);
    Own.emplace(window, key);
}

} // namespace kivo
