#pragma once
// Shell completion of kivo-cli, generated from the command definitions themselves so
// that it follows every new command and option.
#include <string>

namespace CLI {
class App;
}

namespace kivo {

// A bash script that completes the commands, subcommands and options of app (the name
// is the program's, "kivo-cli"); words that are none of them complete as file names.
std::string BashCompletion(const CLI::App& app, const std::string& program);

} // namespace kivo
