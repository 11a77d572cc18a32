#pragma once
// Validation of a materials database file against a document type definition (the
// public definition of the format), for "library check --dtd": manufacturers and users
// check that their files are valid for other readers of the format.
#include <string>
#include <vector>

namespace kivo {

// One kind of validity message with the number of places it was found and the first line.
struct TDtdFinding {
    std::string Message;
    int Count = 0;
    int FirstLine = 0;
};

// Validates `file` against the definition in `dtdPath` without fetching anything
// named by the file itself (no network, no external entities). Answers the findings
// grouped by message, in order of first appearance; empty when the file is valid.
// Throws std::runtime_error when the definition or the file cannot be read.
std::vector<TDtdFinding> ValidateAgainstDtd(const std::string& file, const std::string& dtdPath);

} // namespace kivo
