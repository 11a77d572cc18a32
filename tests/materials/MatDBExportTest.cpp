// Saving user entries into a library of their own: which entries are offered, and what
// the written file holds.
#include "materials/MatDBExport.h"
#include "materials/MaterialEntries.h"
#include "materials/MaterialList.h"
#include "materials/MaterialsDB.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace kivo {
namespace {

// Wraps the given entries in a library document of company "C", carrying the given company
// identifier; the loader tells libraries apart by that identifier.
std::string Library(const std::string& companyId, const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<materials company=\"C\" companyid=\"" + companyId +
           "\" ver=\"4\" crd=\"45000\" verXML=\"2\">\n" + body + "</materials>\n";
}

// One simple material with a single layer and a French name; its thermal and density values are
// fixed, so only the identifiers and name differ between calls.
std::string Simple(const std::string& id, const std::string& layer, const std::string& name)
{
    return "<material id=\"" + id + "\" type=\"simple\"><information group=\"Others\"><names><name lang=\"fr\">" + name +
           "</name></names></information><layers><layer id=\"" + layer +
           "\"><thermal lambda_value=\"0.5\" mu_min=\"5\" mu_max=\"10\" therm_capa=\"0.25\"/><physical density=\"1000\"/>"
           "</layer></layers></material>\n";
}

// A construction of one section holding 0.2 of the given layer; its French name is "Mur" plus the
// first two characters of the identifier.
std::string Construction(const std::string& id, const std::string& layer, bool readOnly)
{
    // readOnly sets the written flag, so the export's forcing of read-only can be told apart from
    // the source value.
    return "<material id=\"" + id + "\" readonly=\"" + (readOnly ? "1" : "0") +
           "\" type=\"construction\"><information wall=\"1\"><names><name lang=\"fr\">Mur " + id.substr(0, 2) +
           "</name></names></information><construction>001[1;0:0.2@" + layer + ";]</construction></material>\n";
}

TEST(MatDBExport, OffersTheUsersEntriesAndWritesReadOnlyCopies)
{
    // A maker library under MCT and a user library under user with the export company identifier;
    // each construction refers to a layer of its own library.
    test::TTempFolder root;
    const std::string maker = "5A5A5A5A-0000-4000-8000-00000000000A";
    test::WriteFile(root / "MCT/Maker.cel",
                    Library(maker, Simple("A1000000-0000-4000-8000-000000000001", "A1100000-0000-4000-8000-000000000001",
                                          "Maker brick") +
                                       Construction("A2000000-0000-4000-8000-000000000002",
                                                    "A1100000-0000-4000-8000-000000000001", true)));
    test::WriteFile(root / "user/MaterialsDBCustom.cel",
                    Library(kExportCompanyId, Simple("B1000000-0000-4000-8000-000000000001",
                                                     "B1100000-0000-4000-8000-000000000001", "My brick") +
                                                  Construction("B2000000-0000-4000-8000-000000000002",
                                                               "B1100000-0000-4000-8000-000000000001", false)));
    TMaterialList list({root / "MCT/", root / "user/", {}});
    std::vector<std::string> errors;
    list.LoadAll(errors);
    // Both libraries must load without error, otherwise the candidate check below would test a
    // partial list.
    ASSERT_TRUE(errors.empty()) << errors.front();

    std::vector<std::string> ids;
    for (const TBasicMaterialDB* e : ExportCandidates(list))
        ids.emplace_back(e->Id());
    // Only the user library's two entries are offered, in file order; the maker's entries,
    // including its read-only construction, are left out.
    EXPECT_EQ(ids, (std::vector<std::string>{"B1000000-0000-4000-8000-000000000001",
                                             "B2000000-0000-4000-8000-000000000002"}));

    const std::string target = root / "out/Shared.cel";
    // Edition 1 and date 46000 are checked back below through ExportedIds and EditionDate.
    ExportLibrary(ExportCandidates(list), target, 1, 46000);
    int edition = -1;
    EXPECT_EQ(ExportedIds(target, edition), ids);
    EXPECT_EQ(edition, 1);
    TMaterialsDB saved(nullptr, false, 2);
    ASSERT_EQ(saved.LoadFromFile(target), mdbOk) << saved.LastError();
    EXPECT_EQ(saved.Company(), kExportCompany);
    EXPECT_EQ(saved.CompanyId(), kExportCompanyId);
    EXPECT_DOUBLE_EQ(saved.EditionDate(), 46000);
    for (int e = 0; e < saved.Count(); ++e)
        EXPECT_TRUE(saved.Entry(e).ReadOnly()) << saved.Entry(e).Id();
    // The entries in the library are unchanged.
    EXPECT_FALSE(list.FindEntry("B2000000-0000-4000-8000-000000000002", false)->ReadOnly());

    // A file that does not exist gives no identifiers and resets the edition to 0, overwriting the
    // 1 read above.
    EXPECT_TRUE(ExportedIds(root / "none.cel", edition).empty());
    EXPECT_EQ(edition, 0);
}

} // namespace
} // namespace kivo
