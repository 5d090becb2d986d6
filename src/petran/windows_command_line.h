#pragma once
// The one command line that CreateProcess takes for an argument vector, written so that the C
// runtime's parser (and CommandLineToArgvW) gives back exactly those arguments in the new
// program, whatever blanks, quotes or backslashes they hold.
#include <string>
#include <vector>

namespace petran {

// arguments[0] is the program, which Windows reads by a rule of its own: quoted, its backslashes
// as they are (a path holds no quote).
std::wstring windowsCommandLine(const std::vector<std::wstring>& arguments);

} // namespace petran
