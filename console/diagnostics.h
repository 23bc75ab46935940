// The one-line messages the console writes on stderr, each led by the program's name.
#pragma once

#include <string>
#include <string_view>

namespace console {

// The name that leads every line below ("name: ..."), set once by the program before any host
// runs. Until then the lines have no name before them.
void SetProgramName(std::string_view name);
const std::string& ProgramName();

// "name: what\n", for a host that writes the line itself (e.g. from its way out).
std::string FailureLine(std::string_view what);
// Writes FailureLine(what) on stderr, at once.
void ReportFailure(std::string_view what);

}  // namespace console
