// libFuzzer target: the ".cel" header scan (ReadFileInfo), which the materials library
// runs on every catalogue at start. Any bytes: an answer, never a crash or an exception.
// A document that loads, written by the writer, scans to its edition number and date.
#include "materials/MaterialsDB.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

const std::string& ScratchPath()
{
    static const std::string path = "/tmp/kivo-fuzz-header-" + std::to_string(::getpid()) + ".cel";
    return path;
}

void WriteScratch(std::string_view bytes)
{
    std::ofstream(ScratchPath(), std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    kivo::TMaterialsDBFileInfo info;
    WriteScratch(bytes);
    (void)kivo::ReadFileInfo(ScratchPath(), info);
    kivo::TMaterialsDB db;
    if (db.LoadFromText(bytes, "fuzz") != 0)
        return 0;
    WriteScratch(db.ComposeDocument());
    if (!kivo::ReadFileInfo(ScratchPath(), info) || info.ver != db.Edition() || info.crd != db.EditionDate()) {
        std::fprintf(stderr, "header scan: %d %.17g against %d %.17g\n", info.ver, info.crd, db.Edition(), db.EditionDate());
        std::abort();
    }
    return 0;
}
