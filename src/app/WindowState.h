#pragma once
// The window-state file "Kivo.conf": an XML document (root "Configuration") with one
// element per window and one child element per stored value (placement, ticked
// commands, column widths, sort order). It is read at the main window's creation and
// written when the main window closes, whole or not at all.
#include <map>
#include <set>
#include <utility>
#include <string>
#include <string_view>

namespace kivo {

inline constexpr const char* kWindowStateFileName = "Kivo.conf";

class TWindowState {
public:
    // Reads the file; a missing or unreadable file leaves the state empty (answers false).
    bool Load(const std::string& path);
    // Writes the whole state to a temporary file and renames it into place, under the
    // file's lock. Another Kivo may have saved the file since it was read: its values are
    // taken in, and the values this object set (Set) since win over them. Throws
    // std::runtime_error when the file cannot be written.
    void Save(const std::string& path);

    // The stored text of a window's value; def when none.
    std::string Get(std::string_view window, std::string_view key, std::string_view def = {}) const;
    bool GetBool(std::string_view window, std::string_view key, bool def) const;
    int GetInt(std::string_view window, std::string_view key, int def) const;
    void Set(std::string_view window, std::string_view key, std::string_view value);
    void SetBool(std::string_view window, std::string_view key, bool value) { Set(window, key, value ? "1" : "0"); }
    void SetInt(std::string_view window, std::string_view key, int value) { Set(window, key, std::to_string(value)); }
    bool Empty() const { return Values.empty(); }

private:
    // window -> key -> value
    std::map<std::string, std::map<std::string, std::string>, std::less<>> Values;
    // The (window, key) pairs set here since the file was read.
    std::set<std::pair<std::string, std::string>> Own;
};

} // namespace kivo
