// The bulk and single picture downloads against a local server: which requests are
// conditional, what stays in the cache after each answer, and that one failed picture
// does not stop the others.
#include "net/PictureDownloads.h"

#include "support/LocalHttpServer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

namespace kivo {
namespace {

using test::ReadFile;
using test::WriteFile;

// The signature of a PNG file; the test pictures are that and their path.
const std::string kPng("\x89PNG\r\n\x1a\n", 8);

class PictureDownloadsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Http.Server->Get("/(.*)\\.png", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(Mutex);
                Requests.push_back(req.path + (req.has_header("If-Modified-Since") ? " conditional" : ""));
                Accepts.push_back(req.get_header_value("Accept"));
            }
            if (req.path == "/portal.png") {  // a captive portal: its page for any address, status 200
                res.set_content("<html><body>Sign in to the network</body></html>", "text/html");
                return;
            }
            if (req.path == "/huge.png") {
                res.set_chunked_content_provider("image/png", [](size_t offset, httplib::DataSink& sink) {
                    static const std::string block(1 << 16, 'p');
                    if (offset > kPictureMaxBytes + block.size())
                        sink.done();
                    else
                        sink.write(block.data(), block.size());
                    return true;
                });
                return;
            }
            if (req.path == "/missing.png") {
                res.status = 404;
                return;
            }
            if (req.has_header("If-Modified-Since")) {
                res.status = 304;
                return;
            }
            res.set_content(kPng + req.path, "image/png");
        });
        Http.Start();
        Client.Proxy = TProxyParams{};
    }

    test::TTempFolder Root;
    test::TLocalHttpServer Http;
    THttpClient Client;
    std::mutex Mutex;
    std::vector<std::string> Requests;
    std::vector<std::string> Accepts;
    std::string Folder = Root / "cache/pictures/";
};

TEST_F(PictureDownloadsTest, FetchesEachPictureKeepsUnchangedOnesAndGoesOnAfterFailures)
{
    WriteFile(Folder + "cached.png", "OLD");
    WriteFile(Folder + "portal.png", "OLD PORTAL");
    const std::vector<TPictureJob> jobs = {
        {Http.Url("/a.png"), "a.png"},
        {Http.Url("/missing.png"), "m.png"},
        {Http.Url("/huge.png"), "h.png"},
        {Http.Url("/a.png"), "a.png"},  // listed by a second entry
        {Http.Url("/b.png"), "cached.png"},
        {Http.Url("/portal.png"), "portal.png"},
        {Http.Url("/portal.png"), "new.png"},
    };
    std::vector<std::size_t> started;
    TPictureDownloadEvents events;
    events.Starting = [&](std::size_t i, const std::string& address) {
        EXPECT_EQ(address, jobs[i].Address);
        started.push_back(i);
        return true;
    };
    const auto results = DownloadPictures(Client, jobs, Folder, events);

    ASSERT_EQ(results.size(), jobs.size());
    EXPECT_EQ(started, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(results[0].Status, THttpStatus::Ok);
    EXPECT_EQ(results[1].Status, THttpStatus::HttpError);
    EXPECT_EQ(results[2].Status, THttpStatus::TooLarge);
    EXPECT_EQ(results[3].Status, THttpStatus::NotModified);
    EXPECT_EQ(results[4].Status, THttpStatus::NotModified);
    EXPECT_EQ(results[5].Status, THttpStatus::BadContent);  // an HTML page is no picture
    EXPECT_EQ(results[6].Status, THttpStatus::BadContent);
    EXPECT_NE(results[5].Error.find("not a PNG, JPEG or GIF picture"), std::string::npos) << results[5].Error;
    EXPECT_EQ(Requests, (std::vector<std::string>{"/a.png", "/missing.png", "/huge.png", "/a.png conditional",
                                                  "/b.png conditional", "/portal.png conditional", "/portal.png"}));
    for (const std::string& accept : Accepts)  // pictures are asked for, not pages
        EXPECT_EQ(accept, "image/png, image/jpeg, image/gif");
    EXPECT_EQ(ReadFile(Folder + "a.png"), kPng + "/a.png");
    EXPECT_EQ(ReadFile(Folder + "cached.png"), "OLD");
    EXPECT_EQ(ReadFile(Folder + "portal.png"), "OLD PORTAL");
    // Nothing else: no temporary file, nothing of the failed pictures.
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(Folder))
        ++files;
    EXPECT_EQ(files, 3);
}

TEST_F(PictureDownloadsTest, StoppingEndsTheLoopBeforeTheNextPicture)
{
    const std::vector<TPictureJob> jobs = {{Http.Url("/a.png"), "a.png"}, {Http.Url("/b.png"), "b.png"}};
    TPictureDownloadEvents events;
    events.Starting = [](std::size_t i, const std::string&) { return i == 0; };
    EXPECT_EQ(DownloadPictures(Client, jobs, Folder, events).size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(Folder + "b.png"));

    WriteFile(Root / "file", "x");
    EXPECT_THROW(DownloadPictures(Client, jobs, Root / "file/sub/"), std::runtime_error);
}

TEST_F(PictureDownloadsTest, TheSinglePictureIsFetchedUnconditionally)
{
    WriteFile(Folder + "a.png", "OLD");
    const THttpResult r = DownloadPicture(Client, Http.Url("/a.png"), Folder + "a.png");
    EXPECT_TRUE(r.Ok()) << r.Error;
    EXPECT_EQ(ReadFile(Folder + "a.png"), kPng + "/a.png");
    EXPECT_EQ(DownloadPicture(Client, Http.Url("/portal.png"), Folder + "a.png").Status, THttpStatus::BadContent);
    EXPECT_EQ(ReadFile(Folder + "a.png"), kPng + "/a.png");
    EXPECT_EQ(Requests, (std::vector<std::string>{"/a.png", "/portal.png"}));
}

// The signatures taken and some near misses.
TEST(PictureStart, OnlyPngJpegAndGifSignaturesPass)
{
    const std::pair<std::string, bool> cases[] = {
        {kPng + "IHDR", true},
        {std::string("\xff\xd8\xff\xe0", 4), true},
        {"GIF89a...", true},
        {"GIF87a", true},
        {"<!DOCTYPE html>", false},
        {"<html>", false},
        {std::string("\x89PNG\r\n", 6), false},  // cut short
        {"GIF88a", false},
        {"", false},
    };
    for (const auto& [start, picture] : cases)
        EXPECT_EQ(IsPictureStart(start), picture) << start;
}

} // namespace
} // namespace kivo
