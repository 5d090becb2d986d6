#pragma once
// A stand-in for petran that GUI tests run in its place: it does what the environment variable
// QUARNEL_FAKE_TRANSLATOR says, step by step, to the file named by its last argument (the target).
// Steps are separated by ';', each a word or word=value:
//   record=FILE    writes every argument after the program's name to FILE, one line each (UTF-8)
//   pid=FILE       writes its process id to FILE
//   out=TEXT       a line on standard output; err=TEXT the same on standard error
//   errors=N TEXT  N lines "TEXT 1" to "TEXT N" on standard error
//   sleep=MS       waits
//   append=TEXT    appends TEXT to the target
//   remove         removes the target
//   touch=SECONDS  sets the target's modification time to now plus SECONDS (which may be negative)
//   subsecond      moves the target's modification time to 0.9 s after its whole second
//   exit=N         ends with status N (without it the status is 0)
//   run=PROGRAM    runs PROGRAM with the same arguments and ends with its status
// A step that fails ends the fake with status 99 and says why on standard error.
#include <cstdint>
#include <string>
#include <vector>

namespace fake {

inline constexpr char kStepsVariable[] = "QUARNEL_FAKE_TRANSLATOR";

// Does the steps; `arguments` are the command line after the program's name, in UTF-8.
int Run(const std::string& steps, const std::vector<std::string>& arguments);

// What differs between systems (fake_translator_posix.cpp, fake_translator_windows.cpp).
std::uint64_t ProcessId();
// Seconds and nanoseconds since 1970; false when the file can't be reached.
bool ModificationTime(const std::string& path, std::int64_t& seconds, std::int64_t& nanoseconds);
bool SetModificationTime(const std::string& path, std::int64_t seconds, std::int64_t nanoseconds);
// Runs `program` with the arguments this process got and returns its exit status, or -1.
int RunWithOwnArguments(const std::string& program, const std::vector<std::string>& arguments);

} // namespace fake
