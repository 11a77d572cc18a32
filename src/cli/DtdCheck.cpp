#include "cli/DtdCheck.h"

#include <libxml/parser.h>
#include <libxml/valid.h>
#include <libxml/xmlerror.h>

#include <memory>
#include <stdexcept>

namespace kivo {
namespace {

struct TCollector {
    std::vector<TDtdFinding> Findings;
};

// Messages of libxml2 name the element or attribute; the same message at many places is
// counted once per text.
void Collect(void* data, xmlErrorPtr error)
{
    if (error == nullptr || error->message == nullptr)
        return;
    auto* c = static_cast<TCollector*>(data);
    std::string message = error->message;
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    // "got (material material ...)" lists every child: the start says enough.
    constexpr std::size_t kLongest = 200;
    if (message.size() > kLongest)
        message = message.substr(0, kLongest) + "...";
    for (TDtdFinding& f : c->Findings)
        if (f.Message == message) {
            ++f.Count;
            return;
        }
    c->Findings.push_back({message, 1, error->line});
}

struct TDocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct TDtdFree {
    void operator()(xmlDtd* d) const { xmlFreeDtd(d); }
};
struct TValidFree {
    void operator()(xmlValidCtxt* v) const { xmlFreeValidCtxt(v); }
};

// Restores libxml2's error handler when the validation ends, also by an exception.
class TErrorScope {
public:
    explicit TErrorScope(TCollector& c) { xmlSetStructuredErrorFunc(&c, &Collect); }
    ~TErrorScope() { xmlSetStructuredErrorFunc(nullptr, nullptr); }
    TErrorScope(const TErrorScope&) = delete;
    TErrorScope& operator=(const TErrorScope&) = delete;
};

} // namespace

std::vector<TDtdFinding> ValidateAgainstDtd(const std::string& file, const std::string& dtdPath)
{
    TCollector collector;
    TErrorScope scope(collector);
    std::unique_ptr<xmlDtd, TDtdFree> dtd(xmlParseDTD(nullptr, reinterpret_cast<const xmlChar*>(dtdPath.c_str())));
    if (!dtd)
        throw std::runtime_error("Unable to read the document type definition " + dtdPath);
    // The file's own DOCTYPE names the definition by a web address: never fetched.
    std::unique_ptr<xmlDoc, TDocFree> doc(xmlReadFile(file.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOWARNING));
    if (!doc)
        throw std::runtime_error("Unable to read " + file + " as XML");
    collector.Findings.clear(); // reading messages are the reader's business, not validity
    std::unique_ptr<xmlValidCtxt, TValidFree> valid(xmlNewValidCtxt());
    if (!valid)
        throw std::runtime_error("Out of memory validating " + file);
    xmlValidateDtd(valid.get(), doc.get(), dtd.get());
    return collector.Findings;
}

} // namespace kivo
