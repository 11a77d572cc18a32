#pragma once
// A report as a PDF file for callers that include no Qt header (kivo-cli, benchmarks).
// Works without a display: when the process has no Qt application yet, one is made on
// the "offscreen" platform.
#include <ctime>
#include <string>

namespace kivo {

class TReportModule;

// Writes every model of the prepared module, one after the other, as one A4 PDF printed
// at `when`; answers its page count. Throws std::runtime_error naming the file on failure.
int WriteModelsPdf(const TReportModule& module, const std::string& path, const std::string& projectName,
                   std::time_t when);

} // namespace kivo
