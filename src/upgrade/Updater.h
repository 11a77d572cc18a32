#pragma once
// The work of kivo-update: wait for Kivo to exit, install a verified package into the
// program folder, restart Kivo.
//
// Installing: the package's signature is verified again, every entry is checked, the
// whole package is extracted into a staging folder inside the program folder, then
// each file is put in place by rename, the file it replaces moved first into a backup
// folder. Any failure moves every new file out and every old file back (roll back),
// so the program folder is either wholly the old one or wholly the new one; the backup
// is removed only once every new file is in place.
#include <functional>
#include <string>
#include <vector>

namespace kivo {

struct TInstallResult {
    bool Ok = false;
    std::string Message;
    std::vector<std::string> Installed;  // entry names put in place
};

using TUpdateLog = std::function<void(const std::string&)>;

TInstallResult InstallPackage(const std::string& package, const std::string& programFolder,
                              const std::vector<std::string>& trustedKeys, const TUpdateLog& log = {});

// Waits until the lock file can be taken (the upgrading program has exited); false
// after the timeout.
bool WaitForUpgradeLock(const std::string& lockFile, int timeoutSeconds);

// Starts a program detached (its own session); false when it cannot be started.
bool StartDetached(const std::string& program, const std::vector<std::string>& arguments);
// The same answering posix_spawn's error number (0: started).
int StartDetachedProcess(const std::string& program, const std::vector<std::string>& arguments);

// kivo-update's whole run from its arguments (lock file, program to restart, work
// folder, extra trusted keys); answers the exit code. Restart can be turned off for tests.
int RunUpdater(const std::vector<std::string>& arguments, const TUpdateLog& log, bool restart = true,
               int lockTimeoutSeconds = 120);

} // namespace kivo
