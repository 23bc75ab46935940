// The program's name before the console's messages on stderr.
#include "diagnostics.h"

#include <cstdio>

namespace console {

namespace {

// Set before any host runs, read only after: no lock.
std::string& Name() {
  // Never destroyed: a host's other thread may still write a line while the process ends.
  static auto* name = new std::string();
  return *name;
}

}  // namespace

void SetProgramName(std::string_view name) { Name() = name; }

const std::string& ProgramName() { return Name(); }

std::string FailureLine(std::string_view what) {
  std::string line = Name().empty() ? std::string() : Name() + ": ";
  line += what;
  line += '\n';
  return line;
}

void ReportFailure(std::string_view what) {
  const std::string line = FailureLine(what);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace console
