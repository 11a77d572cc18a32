#pragma once
// The desktop program's start: the application object, the main window, the data
// module, the language of the command line, the message loop.
namespace kivo {

// Runs Kivo; answers the process exit code.
//   kivo [--program-folder DIR] [--lang fr|de|en|it]
int RunKivo(int argc, char** argv);

} // namespace kivo
