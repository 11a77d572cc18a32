#include "cli/JsonWriter.h"

#include <charconv>
#include <cmath>

namespace kivo {

namespace {

unsigned Step(size_t depth) { return static_cast<unsigned>(depth) * 2; }

} // namespace

void TJsonWriter::BeforeValue()
{
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (levels_.empty())
        return;
    TLevel& level = levels_.back();
    out_ += level.empty ? "\n" : ",\n";
    level.empty = false;
    Indent(indent_ + Step(levels_.size()));
}

void TJsonWriter::BeginObject()
{
    BeforeValue();
    out_ += '{';
    levels_.push_back({true, true});
}

void TJsonWriter::BeginArray()
{
    BeforeValue();
    out_ += '[';
    levels_.push_back({false, true});
}

void TJsonWriter::EndObject()
{
    const bool empty = levels_.back().empty;
    levels_.pop_back();
    if (!empty) {
        out_ += '\n';
        Indent(indent_ + Step(levels_.size()));
    }
    out_ += '}';
}

void TJsonWriter::EndArray()
{
    const bool empty = levels_.back().empty;
    levels_.pop_back();
    if (!empty) {
        out_ += '\n';
        Indent(indent_ + Step(levels_.size()));
    }
    out_ += ']';
}

TJsonWriter& TJsonWriter::Key(std::string_view key)
{
    BeforeValue();
    Quoted(key);
    out_ += ": ";
    afterKey_ = true;
    return *this;
}

void TJsonWriter::Null()
{
    BeforeValue();
    out_ += "null";
}

void TJsonWriter::Bool(bool b)
{
    BeforeValue();
    out_ += b ? "true" : "false";
}

void TJsonWriter::Number(double x)
{
    BeforeValue();
    if (!std::isfinite(x)) {
        out_ += "null";
        return;
    }
    char buf[64];
    const char* end = nlohmann::detail::to_chars(buf, buf + sizeof buf, x);
    out_.append(buf, static_cast<size_t>(end - buf));
}

void TJsonWriter::Integer(long long v)
{
    BeforeValue();
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, r.ptr);
}

void TJsonWriter::Unsigned(unsigned long long v)
{
    BeforeValue();
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, r.ptr);
}

void TJsonWriter::String(std::string_view s)
{
    BeforeValue();
    Quoted(s);
}

void TJsonWriter::Quoted(std::string_view s)
{
    bool plain = true;
    for (const char ch : s) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x20 || b >= 0x80 || ch == '"' || ch == '\\') {
            plain = false;
            break;
        }
    }
    if (plain) {
        out_ += '"';
        out_ += s;
        out_ += '"';
        return;
    }
    // Escapes and UTF-8 checks exactly as the library does them.
    const nlohmann::ordered_json value = std::string(s);
    nlohmann::detail::serializer<nlohmann::ordered_json> serializer(
        nlohmann::detail::output_adapter<char, std::string>(out_), ' ');
    serializer.dump(value, false, false, 0);
}

void TJsonWriter::Value(const nlohmann::ordered_json& value)
{
    BeforeValue();
    nlohmann::detail::serializer<nlohmann::ordered_json> serializer(
        nlohmann::detail::output_adapter<char, std::string>(out_), ' ');
    serializer.dump(value, true, false, 2, indent_ + Step(levels_.size()));
}

} // namespace kivo
