/*
 * Downloads catalogue pictures through THttpClient into a cache folder, one at a time or as a
 * list. PictureOptions builds the request options for both paths, including a check of the first
 * bytes with IsPictureStart, so an answer that is not PNG, JPEG or GIF gives an error text instead
 * of a new cached file. The list path also asks with If-Modified-Since the cached file's time and
 * reports each picture through the optional event callbacks.
 */
#include "net/PictureDownloads.h"

#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>

namespace kivo {
namespace {

THttpOptions PictureOptions()
{
    THttpOptions o;
    o.UserAgent = kPictureUserAgent;
    o.MaxBytes = kPictureMaxBytes;
    o.Headers = {"Accept: image/png, image/jpeg, image/gif"};
    // Answers an empty text when the start is accepted and the refusal reason otherwise.
    o.CheckStart = [](std::string_view start) {
        return IsPictureStart(start) ? std::string()
                                     : std::string("The answer is not a PNG, JPEG or GIF picture; the cached picture is kept");
    };
    return o;
}

} // namespace

bool IsPictureStart(std::string_view start)
{
    static constexpr std::string_view kSignatures[] = {
        std::string_view("\x89PNG\r\n\x1a\n", 8),  // PNG
        std::string_view("\xff\xd8\xff", 3),         // JPEG
        "GIF87a", "GIF89a",                          // GIF
    };
    // substr clips to the input, so a start shorter than a signature compares unequal rather than
    // throwing.
    for (std::string_view signature : kSignatures)
        if (start.substr(0, signature.size()) == signature)
            return true;
    return false;
}

std::vector<THttpResult> DownloadPictures(THttpClient& client, const std::vector<TPictureJob>& jobs,
                                          const std::string& folder, const TPictureDownloadEvents& events)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder))
        throw std::runtime_error("Unable to create directory");
    std::vector<THttpResult> results;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (events.Starting && !events.Starting(i, jobs[i].Address))
            break;
        const std::string target = (std::filesystem::path(folder) / jobs[i].CacheName).string();
        THttpOptions o = PictureOptions();
        struct stat st {};
        // A cached file makes the request conditional on its modification time; with no file the
        // request is unconditional.
        if (::stat(target.c_str(), &st) == 0)
            o.IfModifiedSince = st.st_mtime;
        results.push_back(client.Get(jobs[i].Address, target, o, events.Progress));
        if (events.Finished)
            events.Finished(i, results.back());
        // A cancelled picture still gets its result and Finished call before the loop ends.
        if (results.back().Status == THttpStatus::Cancelled)
            break;
    }
    return results;
}

THttpResult DownloadPicture(THttpClient& client, const std::string& address, const std::string& cacheFile,
                            const THttpProgress& progress)
{
    return client.Get(address, cacheFile, PictureOptions(), progress);
}

} // namespace kivo
