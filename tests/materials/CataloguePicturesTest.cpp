// Catalogue documents: the kind and extension of a document, the cache name of a
// picture, and which pictures of a loaded library are fetched in which language.
#include "helpers/Digests.h"
#include "materials/CatalogueDocuments.h"
#include "materials/MaterialList.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace kivo {
namespace {

TEST(CatalogueDocuments, KindAndExtensionFromMimeTypeOrAddress)
{
    struct TCase {
        const char* Mime;
        const char* Address;
        int Kind;
        const char* Extension;
    };
    const TCase cases[] = {
        {"IMAGE/JPEG ", "http://x/a", kDocumentPicture, ".jpg"},
        {"image/jfif", "", kDocumentPicture, ".jpg"},
        {"image/gif", "a.png", kDocumentPicture, ".gif"},
        {" image/png", "", kDocumentPicture, ".png"},
        {"application/PDF", "x.doc", kDocumentPdf, ".pdf"},
        {"text/html", "http://x/photo.png", kDocumentOther, ".png"},  // not a picture
        {"", "http://x.org/dir/file", kDocumentOther, ".org/dir/file"},  // "/" does not stop
        {"", "C:\\a.b\\file", kDocumentOther, ""},
        {"", "http://host", kDocumentOther, ""},
        {"", "  doc.txt  ", kDocumentOther, ".txt"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Mime) + " " + c.Address);
        const TDocumentKind k = DocumentKind(c.Mime, c.Address);
        EXPECT_EQ(k.Kind, c.Kind);
        EXPECT_EQ(k.Extension, c.Extension);
    }
}

std::string Btk(const std::string& id, const std::string& webinfos)
{
    return "<material id=\"" + id + "\" readonly=\"1\" type=\"btk\"><information wall=\"1\"><names><name lang=\"fr\">" +
           id.substr(0, 4) + "</name></names><webinfos>" + webinfos +
           "</webinfos></information><variations><variation id=\"" + id.substr(0, 30) +
           "999999\"><vthermal U_value_with=\"0.2\"/></variation></variations></material>\n";
}

TEST(CatalogueDocuments, PicturesOfTheLibraryInOrderForTheLanguage)
{
    test::TTempFolder root;
    const std::string a = "AAAAAAAA-0000-4000-8000-000000000001";
    const std::string b = "BBBBBBBB-0000-4000-8000-000000000002";
    const std::string c = "CCCCCCCC-0000-4000-8000-000000000003";
    test::WriteFile(root / "MCT/Pictures.cel",
                    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<materials company=\"P\" "
                    "companyid=\"12345678-0000-4000-8000-000000000009\" ver=\"1\" crd=\"45000\" verXML=\"2\">\n" +
                        Btk(a, "<webinfo mime=\"image/jpeg\" href=\"http://h/a.jpg\"/>"
                               "<webinfo lang=\"de\" mime=\"image/png\" href=\"http://h/a-de.png\"/>"
                               "<webinfo lang=\"FR\" mime=\"image/png\" href=\"http://h/a-fr.png\"/>"
                               "<webinfo mime=\"application/pdf\" href=\"http://h/a.pdf\"/>") +
                        Btk(b, "<webinfo mime=\"text/plain\" href=\"http://h/b.png\"/>") +
                        Btk(c, "<webinfo mime=\"image/gif\" href=\"http://h/a.jpg\"/>") + "</materials>\n");
    TMaterialList list({root / "MCT/", {}, {}});
    std::vector<std::string> errors;
    list.LoadAll(errors);
    ASSERT_TRUE(errors.empty()) << errors.front();

    struct TCase {
        const char* Lang;
        std::vector<std::string> Ids;
        std::vector<std::string> Addresses;
    };
    const TCase cases[] = {
        {"fr", {}, {"http://h/a.jpg", "http://h/a-fr.png", "http://h/a.jpg"}},
        {"de", {}, {"http://h/a.jpg", "http://h/a-de.png", "http://h/a.jpg"}},
        {"it", {}, {"http://h/a.jpg", "http://h/a.jpg"}},
        {"fr", {"cccccccc-0000-4000-8000-000000000003"}, {"http://h/a.jpg"}},
        {"fr", {b}, {}},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.Lang);
        std::vector<std::string> addresses;
        for (const TCataloguePicture& p : CollectCataloguePictures(list, t.Lang, t.Ids))
            addresses.push_back(p.Address);
        EXPECT_EQ(addresses, t.Addresses);
    }
    const auto pictures = CollectCataloguePictures(list, "fr");
    EXPECT_EQ(pictures[0].CacheName, MD5Text("http://h/a.jpg", 1) + ".jpg");
    EXPECT_EQ(pictures[2].CacheName, MD5Text("http://h/a.jpg", 1) + ".gif");
    EXPECT_EQ(pictures[2].EntryId, c);
}

} // namespace
} // namespace kivo
