// kivo-update: started by Kivo once an upgrade package is downloaded and verified.
//   kivo-update LOCKFILE PROGRAM WORKFOLDER [EXTRA-KEYS]
// Waits for Kivo to exit (it holds LOCKFILE), installs WORKFOLDER/update.bin into the
// folder of PROGRAM after verifying its signature again, and restarts PROGRAM. Its log
// goes to WORKFOLDER/kivo-update.log and to the standard error.
#include "upgrade/Updater.h"

#include <ctime>
#include <fstream>
#include <iostream>

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::ofstream file;
    if (args.size() >= 3)
        file.open(args[2] + "/kivo-update.log", std::ios::app);
    auto log = [&](const std::string& line) {
        std::time_t now = std::time(nullptr);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y.%m.%d %H:%M:%S ", std::localtime(&now));
        std::cerr << line << "\n";
        if (file)
            file << stamp << line << "\n" << std::flush;
    };
    return kivo::RunUpdater(args, log);
}
