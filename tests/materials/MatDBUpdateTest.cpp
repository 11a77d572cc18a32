// Which library editions replace the installed ones, and how their dates read.
#include "materials/MatDBUpdate.h"
#include "materials/Material.h"

#include <gtest/gtest.h>

namespace kivo {
namespace {

using namespace std::chrono;

double Day(int y, unsigned m, unsigned d) { return DateToDayNumber(sys_days{year{y} / month{m} / day{d}}); }

TEST(MatDBUpdate, NewerMeansHigherVersionOrSameVersionLater)
{
    const double installed = Day(2010, 5, 1);
    struct TCase {
        int Version;
        double Date;
        bool Newer;
    };
    const TCase cases[] = {
        {3, Day(2010, 6, 1), true},   // same version, later
        {2, Day(2010, 6, 1), false},  // older version, whatever the date
        {3, installed, false},
        {4, Day(2009, 1, 1), true},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(IsNewer(c.Version, c.Date, 3, installed), c.Newer) << c.Version << " " << c.Date;
    // Nothing installed: any published library is newer.
    EXPECT_TRUE(IsNewer(0, Day(2001, 1, 1), 0, 0));
}

TEST(MatDBUpdate, DatesAndIndexAddress)
{
    EXPECT_EQ(UpdateDateText(Day(2010, 6, 1) + 0.75), "2010.06.01");
    EXPECT_EQ(UpdateDateText(Day(2000, 1, 1)), "2000.01.01");
    EXPECT_EQ(UpdateDateText(Day(1999, 12, 31)), "---");
    EXPECT_EQ(ProducerIndexUrl("http://h:8/svc"), "http://h:8/svc/download/ProducerIndex.xml");
    EXPECT_EQ(ProducerIndexUrl("http://h/"), "http://h/download/ProducerIndex.xml");

    const auto files = ParseProducerIndex("<MaterialsDBIndex verXML=\"1\">\n<company id=\"{5A5A5A5A-0000-4000-8000-00000000000A}\" "
                                          "KnownCRD=\"40330.5\" href=\" http://h/a.cel \"> Text </company></MaterialsDBIndex>");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].Name, "???");
    EXPECT_EQ(files[0].RemoteVersion, 0);
    EXPECT_DOUBLE_EQ(files[0].RemoteDate, 40330.5);
    EXPECT_EQ(files[0].Address, "http://h/a.cel");
    EXPECT_EQ(files[0].Description, "Text");
}

} // namespace
} // namespace kivo
