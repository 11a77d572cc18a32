#include "upgrade/Updater.h"

#include "upgrade/PackageSignature.h"
#include "archive/Zip.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace kivo {

namespace {

struct TPlaced {
    fs::path Target;
    fs::path Backup;  // empty when there was no old file
};

} // namespace

TInstallResult InstallPackage(const std::string& package, const std::string& programFolder,
                              const std::vector<std::string>& trustedKeys, const TUpdateLog& log)
{
    auto say = [&](const std::string& s) {
        if (log)
            log(s);
    };
    TInstallResult result;
    TSignatureCheck check = VerifyFile(package, trustedKeys);
    if (!check.Valid()) {
        result.Message = check.Message;
        return result;
    }
    const fs::path root = fs::path(programFolder);
    const fs::path staging = root / ".kivo-update-new", backup = root / ".kivo-update-old";
    std::error_code ec;
    fs::remove_all(staging, ec);
    fs::remove_all(backup, ec);
    TZipFile zip;
    std::vector<std::string> names;
    try {
        zip.OpenArchive(package);
        zip.CheckSafe();
        zip.ExtractAll(staging.string());
        for (int i = 0; i < zip.Count(); ++i)
            if (!zip.Entry(i).IsDirectory)
                names.push_back(fs::path(zip.Entry(i).Name).lexically_normal().generic_string());
    } catch (const std::exception& e) {
        fs::remove_all(staging, ec);
        result.Message = std::string("the package cannot be extracted: ") + e.what();
        return result;
    }
    std::sort(names.begin(), names.end());
    std::vector<TPlaced> placed;
    std::string failure;
    for (const std::string& name : names) {
        TPlaced p{root / name, {}};
        std::error_code e;
        fs::create_directories(p.Target.parent_path(), e);
        if (!e && fs::exists(fs::symlink_status(p.Target))) {
            p.Backup = backup / name;
            fs::create_directories(p.Backup.parent_path(), e);
            if (!e)
                fs::rename(p.Target, p.Backup, e);
        }
        if (e) {
            failure = name + ": " + e.message();
            break;
        }
        fs::rename(staging / name, p.Target, e);
        if (e) {
            if (!p.Backup.empty())
                fs::rename(p.Backup, p.Target, ec);
            failure = name + ": " + e.message();
            break;
        }
        placed.push_back(p);
        say("installed " + name);
    }
    if (!failure.empty()) {
        for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
            fs::remove(it->Target, ec);
            if (!it->Backup.empty())
                fs::rename(it->Backup, it->Target, ec);
        }
        fs::remove_all(staging, ec);
        fs::remove_all(backup, ec);
        result.Message = "the upgrade failed and was rolled back: " + failure;
        say(result.Message);
        return result;
    }
    fs::remove_all(staging, ec);
    fs::remove_all(backup, ec);
    result.Ok = true;
    result.Installed = names;
    result.Message = std::to_string(names.size()) + " files installed";
    return result;
}

bool WaitForUpgradeLock(const std::string& lockFile, int timeoutSeconds)
{
    int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    bool taken = false;
    while (!(taken = ::flock(fd, LOCK_EX | LOCK_NB) == 0) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::close(fd);  // released at once: only the waiting mattered
    return taken;
}

int StartDetachedProcess(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    return rc;
}

bool StartDetached(const std::string& program, const std::vector<std::string>& arguments)
{
    return StartDetachedProcess(program, arguments) == 0;
}

int RunUpdater(const std::vector<std::string>& arguments, const TUpdateLog& log, bool restart, int lockTimeoutSeconds)
{
    if (arguments.size() < 3) {
        log("usage: kivo-update LOCKFILE PROGRAM WORKFOLDER [EXTRA-KEYS]");
        return 2;
    }
    const std::string& lockFile = arguments[0];
    const std::string& program = arguments[1];
    std::string work = arguments[2];
    if (!work.empty() && work.back() != '/')
        work += '/';
    const std::string keys = arguments.size() > 3 ? arguments[3] : std::string();
    log("waiting for the program to exit");
    if (!WaitForUpgradeLock(lockFile, lockTimeoutSeconds)) {
        log("the program did not exit; nothing was changed");
        return 1;
    }
    const std::string folder = fs::path(program).parent_path().string();
    TInstallResult r = InstallPackage(work + "update.bin", folder, TrustedUpgradeKeys(keys), log);
    log(r.Message);
    std::error_code ec;
    fs::remove(work + "update.bin", ec);
    fs::remove(work + "update.bin.sig", ec);
    if (restart && !StartDetached(program, {}))
        log("cannot restart " + program);
    return r.Ok ? 0 : 1;
}

} // namespace kivo
