#pragma once
// Catalogue pictures fetched into the picture cache: the bulk download of a list of
// pictures and the download of one picture. Every picture goes through the HTTP client,
// so an interrupted transfer never leaves a half-written picture in the cache.
#include "net/HttpClient.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

// The user agent of picture downloads (some catalogue servers answer browsers only).
inline constexpr const char* kPictureUserAgent = "Mozilla/5.0 (compatible; Kivo)";
// The largest picture taken, in bytes.
inline constexpr std::uint64_t kPictureMaxBytes = 20ull << 20;

// True when the bytes start like a picture the program shows: PNG, JPEG or GIF. Every
// picture download is checked with it, so that a page a captive portal or a server's
// error handler sends with status 200 never replaces a cached picture.
bool IsPictureStart(std::string_view start);

// One picture of a bulk download.
struct TPictureJob {
    std::string Address;    // as stored in the catalogue
    std::string CacheName;  // file name in the cache folder
};

// What a bulk download tells its window.
struct TPictureDownloadEvents {
    // Before picture `index` (0-based): false stops the loop before it.
    std::function<bool(std::size_t index, const std::string& address)> Starting;
    // Bytes of the current picture; false cancels it (and the loop stops).
    THttpProgress Progress;
    // After picture `index` with its outcome.
    std::function<void(std::size_t index, const THttpResult& result)> Finished;
};

// Fetches the pictures in order into `folder` (created with its parents; throws
// std::runtime_error "Unable to create directory" when that fails). A cached picture is
// asked for with If-Modified-Since its file time and kept when the server answers 304,
// anything but 200, or a body that is not a picture (BadContent); a failed picture does
// not stop the others. Answers the outcome
// of each picture tried (fewer than the jobs when stopped).
std::vector<THttpResult> DownloadPictures(THttpClient& client, const std::vector<TPictureJob>& jobs,
                                          const std::string& folder, const TPictureDownloadEvents& events = {});

// Fetches one picture into its cache file unconditionally (the folder is created); the
// old file is replaced only by a complete new one. Answers the outcome.
THttpResult DownloadPicture(THttpClient& client, const std::string& address, const std::string& cacheFile,
                            const THttpProgress& progress = {});

} // namespace kivo
