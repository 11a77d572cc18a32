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

class PictureDownloadsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Http.Server->Get("/(.*)\\.png", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(Mutex);
                Requests.push_back(req.path + (req.has_header("If-Modified-Since") ? " conditional" : ""));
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
            res.set_content("PNG" + req.path, "image/png");
        });
        Http.Start();
        Client.Proxy = TProxyParams{};
    }

    test::TTempFolder Root;
    test::TLocalHttpServer Http;
    THttpClient Client;
    std::mutex Mutex;
    std::vector<std::string> Requests;
    std::string Folder = Root / "cache/pictures/";
};

TEST_F(PictureDownloadsTest, FetchesEachPictureKeepsUnchangedOnesAndGoesOnAfterFailures)
{
    WriteFile(Folder + "cached.png", "OLD");
    const std::vector<TPictureJob> jobs = {
        {Http.Url("/a.png"), "a.png"},
        {Http.Url("/missing.png"), "m.png"},
        {Http.Url("/huge.png"), "h.png"},
        {Http.Url("/a.png"), "a.png"},  // listed by a second entry
        {Http.Url("/b.png"), "cached.png"},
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
    EXPECT_EQ(started, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(results[0].Status, THttpStatus::Ok);
    EXPECT_EQ(results[1].Status, THttpStatus::HttpError);
    EXPECT_EQ(results[2].Status, THttpStatus::TooLarge);
    EXPECT_EQ(results[3].Status, THttpStatus::NotModified);
    EXPECT_EQ(results[4].Status, THttpStatus::NotModified);
    EXPECT_EQ(Requests, (std::vector<std::string>{"/a.png", "/missing.png", "/huge.png", "/a.png conditional",
                                                  "/b.png conditional"}));
    EXPECT_EQ(ReadFile(Folder + "a.png"), "PNG/a.png");
    EXPECT_EQ(ReadFile(Folder + "cached.png"), "OLD");
    // Nothing else: no temporary file, nothing of the failed pictures.
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(Folder))
        ++files;
    EXPECT_EQ(files, 2);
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
    EXPECT_EQ(ReadFile(Folder + "a.png"), "PNG/a.png");
    EXPECT_EQ(Requests, std::vector<std::string>{"/a.png"});
}

} // namespace
} // namespace kivo
