// The report's page layout: every band inside the content area of its page, no two bands
// overlapping, a band and those it keeps with it on the same page; and the PDF written.
#include "reports/MatModels.h"
#include "reports/ReportPages.h"
#include "reports/ReportTemplate.h"

#include "climates/Meteo.h"
#include "materials/MaterialEntries.h"
#include "materials/MaterialList.h"

#include "QtApplication.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <fstream>
#include <map>

namespace kivo {
namespace {

TEST(ReportPages, BandsStayInsideTheirPageAndWithWhatTheyKeep)
{
    ASSERT_TRUE(test::QtApplicationReady());
    TMaterialList library;
    std::vector<std::string> errors;
    library.LoadAll(TMaterialFolders{std::string(KIVO_FIXTURES) + "/reports/", "", ""}, errors);
    ASSERT_TRUE(errors.empty());
    TMeteo climate;
    climate.Name = "Coldtown";
    climate.Country = "CH";
    for (size_t m = 1; m <= 12; ++m) {
        climate.Data.TeMth[m] = climate.Data.HumTeMth[m] = m < 4 || m > 10 ? -5 : 12;
        climate.Data.HumRelHum[m] = 0.8;
    }
    TCalcOptions options;
    SetDefaults(options, &climate);
    TMatModels models(library.Lookup());
    // Enough models for several pages: walls with two sections and condensation, a
    // wall with incomplete data, a catalogue variation.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(models.AddEntryModel(*library.FindEntry("C0000000-0000-0000-0000-000000000001", false), "", options));
    ASSERT_TRUE(models.AddEntryModel(*library.FindEntry("C0000000-0000-0000-0000-000000000002", false), "", options));
    ASSERT_TRUE(models.AddEntryModel(*library.FindEntry("B0000000-0000-0000-0000-000000000001", false), "CH", options));
    const TReportTemplate texts;
    const TReportDocument document(models, texts, TReportHeader{});
    ASSERT_GE(document.PageCount(), 3);

    std::map<int, int> pageOfBand;
    for (int page = 0; page < document.PageCount(); ++page) {
        const auto bands = document.Placements(page);
        ASSERT_FALSE(bands.empty()) << "page " << page;
        int bottom = TReportDocument::ContentTop(page);
        for (const auto& b : bands) {
            EXPECT_GE(b.Y, bottom) << "band " << b.Band << " overlaps the one above it on page " << page;
            bottom = b.Y + b.Height;
            EXPECT_LE(bottom, kContentBottom) << "band " << b.Band << " runs into the footer on page " << page;
            pageOfBand[b.Band] = page;
        }
    }
    for (int page = 0; page < document.PageCount(); ++page) {
        for (const auto& b : document.Placements(page)) {
            for (int k = 1; k <= b.KeepWithNext; ++k) {
                if (pageOfBand.count(b.Band + k) != 0) {
                    EXPECT_EQ(pageOfBand[b.Band + k], page) << "band " << b.Band << " lost band " << b.Band + k;
                }
            }
        }
    }

    QTemporaryDir dir;
    const std::string pdf = dir.filePath(QStringLiteral("r.pdf")).toStdString();
    std::string error;
    ASSERT_TRUE(WriteReportPdf(document, pdf, error)) << error;
    std::ifstream in(pdf, std::ios::binary);
    std::string head(5, '\0');
    in.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");
}

// A long compound in a narrow column is cut into hyphenated pieces that each fit; short
// words and the text itself stay as they were.
TEST(ReportPages, LongWordsBreakToFitTheirColumn)
{
    ASSERT_TRUE(test::QtApplicationReady());
    QFont font;
    font.setPixelSize(30);
    const QFontMetricsF metrics(font);
    const int width = static_cast<int>(metrics.horizontalAdvance(QStringLiteral("Steildach mit")));
    for (const QString& text : {QStringLiteral("Steildach mit Zwischensparrendämmung"),
                               QStringLiteral("Bruchsteinmauerwerk"), QStringLiteral("Wand 😀😀😀😀😀😀😀😀😀😀😀😀"),
                               QStringLiteral("Ok")}) {
        const QString broken = BreakLongWords(text, font, width);
        for (const QString& line : broken.split(QLatin1Char('\n')))
            for (const QString& word : line.split(QLatin1Char(' ')))
                EXPECT_LE(metrics.horizontalAdvance(word), width) << broken.toStdString();
        QString joined = broken;
        joined.remove(QStringLiteral("-\n"));
        EXPECT_EQ(joined, text);
        EXPECT_FALSE(broken.contains(QRegularExpression(QStringLiteral("[\\x{D800}-\\x{DBFF}]-"))));
    }
    EXPECT_EQ(BreakLongWords(QStringLiteral("Steildach mit"), font, width), QStringLiteral("Steildach mit"));
}

} // namespace
} // namespace kivo
