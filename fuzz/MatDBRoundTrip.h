#pragma once
// The round-trip property of the materialsdb reader and writer, shared by the fuzz
// target and the test that replays its regression corpus: what loads must write, read
// back, stream through the cache form and pass through the single-entry text form
// unchanged, and normalising the written document again must write the same document.
#include "materials/MatDBStream.h"
#include "materials/MaterialsDB.h"

#include <exception>
#include <string>
#include <string_view>

namespace kivo::fuzz {

inline std::string EntriesText(const TMaterialsDB& db)
{
    std::string s;
    for (int i = 0; i < db.Count(); ++i)
        s += db.Entry(i).ElementText();
    return s;
}

// The XML document form: empty when the property holds (or the text does not load),
// else what went wrong.
inline std::string DocumentRoundTripFault(std::string_view bytes)
{
    TMaterialsDB db;
    if (db.LoadFromText(bytes, "fuzz") != 0)
        return {};
    db.Normalize();
    const std::string written = db.ComposeDocument();
    TMaterialsDB back;
    if (back.LoadFromText(written, "written") != 0)
        return "the written document does not load";
    if (EntriesText(back) != EntriesText(db))
        return "the written document reads back as other entries";
    back.Normalize();
    if (back.ComposeDocument() != written)
        return "normalising the written document again writes another document";
    std::string cache;
    TValueWriter w(cache);
    db.WriteCache(w);
    TValueReader r(cache);
    TMaterialsDB cached;
    cached.ReadCache(r);
    if (EntriesText(cached) != EntriesText(db))
        return "the cache form reads back as other entries";
    for (int i = 0; i < db.Count(); ++i) {
        const auto copy = EntryFromText(EntryToText(db.Entry(i)), false);
        if (!copy || copy->ElementText() != db.Entry(i).ElementText())
            return "the single-entry text of entry " + std::to_string(i) + " reads back otherwise";
        (void)db.Entry(i).GetDisplayName("CH", "fr");
    }
    return {};
}

// The cache stream form: any bytes read or are refused with an exception, never crash.
inline void ReadCacheBytes(std::string_view bytes)
{
    TValueReader r(bytes);
    TMaterialsDB db;
    try {
        db.ReadCache(r);
    } catch (const std::exception&) {
    }
}

// One fuzz input: the first byte chooses the form (odd: cache stream, even: XML
// document), the rest is the text. Empty when the property holds.
inline std::string MatDBInputFault(std::string_view input)
{
    if (input.empty())
        return {};
    const std::string_view bytes = input.substr(1);
    if (static_cast<unsigned char>(input[0]) & 1U) {
        ReadCacheBytes(bytes);
        return {};
    }
    return DocumentRoundTripFault(bytes);
}

} // namespace kivo::fuzz
