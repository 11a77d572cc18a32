#pragma once
// One Qt application for the test program, on the offscreen platform (fonts need it). It is
// made before the first test and deleted after the last, before the program's static
// objects go, which Qt's own clean-up relies on.
namespace kivo::test {

// True once the application exists (made by the test environment).
bool QtApplicationReady();

} // namespace kivo::test
