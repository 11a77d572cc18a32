#pragma once
// A materials-database service on 127.0.0.1 for update and picture tests: it serves
// the producer index, the manufacturers' libraries and pictures from maps that a test
// fills (path -> bytes), and small library texts to serve.
#include "support/LocalHttpServer.h"

#include <map>
#include <mutex>
#include <string>

namespace kivo::test {

// A manufacturer's library with one homogeneous material named `material`.
inline std::string MakerLibrary(const std::string& companyId, int version, double date, const std::string& material,
                                const std::string& materialId = "0A0A0A0A-0000-4000-8000-000000000001")
{
    return "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<materials company=\"Maker\" companyid=\"" + companyId +
           "\" ver=\"" + std::to_string(version) + "\" crd=\"" + std::to_string(date) +
           "\" verXML=\"2\">\n<material id=\"" + materialId +
           "\" readonly=\"1\" type=\"simple\"><information group=\"Insulation\" wall=\"1\"><names><name lang=\"fr\">" +
           material + "</name><name lang=\"en\">" + material +
           "</name></names></information><layers><layer id=\"0B0B0B0B-0000-4000-8000-000000000001\">"
           "<thermal lambda_value=\"0.035\" mu_min=\"1\" mu_max=\"1\" therm_capa=\"0.28\"/><physical density=\"30\"/>"
           "</layer></layers></material>\n</materials>\n";
}

class TMaterialsService {
public:
    TMaterialsService()
    {
        Http.Server->Get("/(.*)", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(Mutex);
            ++Hits[req.path];
            // Nothing changes while a test runs: a conditional request is always answered 304.
            if (req.has_header("If-Modified-Since")) {
                res.status = 304;
                return;
            }
            const auto it = Files.find(req.path);
            if (it == Files.end()) {
                res.status = 404;
                return;
            }
            res.set_content(it->second, "application/octet-stream");
        });
        Http.Start();
    }
    void Put(const std::string& path, const std::string& bytes)
    {
        std::lock_guard lock(Mutex);
        Files[path] = bytes;
    }
    int HitsOf(const std::string& path)
    {
        std::lock_guard lock(Mutex);
        return Hits[path];
    }
    // An index entry of the company, its library served under /libs/<file>.
    static std::string IndexEntry(const std::string& id, const std::string& name, double date, int version,
                                  const std::string& href)
    {
        return "<company id=\"" + id + "\" name=\"" + name + "\" KnownCRD=\"" + std::to_string(date) +
               "\" KnownVersion=\"" + std::to_string(version) + "\" href=\"" + href + "\">" + name + " library</company>";
    }
    void PutIndex(const std::string& companies)
    {
        Put("/download/ProducerIndex.xml", "<?xml version=\"1.0\"?>\n<MaterialsDBIndex verXML=\"1\">" + companies +
                                               "</MaterialsDBIndex>\n");
    }
    std::string Url(const std::string& path = "/") const { return Http.Url(path); }

    TLocalHttpServer Http;

private:
    std::mutex Mutex;
    std::map<std::string, std::string> Files;
    std::map<std::string, int> Hits;
};

} // namespace kivo::test
