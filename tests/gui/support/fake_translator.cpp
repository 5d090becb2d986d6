/*
 * Reads a list of steps and carries them out in order on the file named by the last argument. Run
 * splits the text on ';' and each step on its first '=', then acts on that step before reading the
 * next. Any failure throws: the local helpers throw themselves, and a false result from the
 * per-system functions is turned into a throw. The catch then reports the failure and ends with
 * status 99. Status 0 means every step ran; exit and run end the list early with their own status.
 */
#include "fake_translator.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace fake {
namespace {

std::filesystem::path Path(const std::string& utf8)
{
    // Going through u8string makes std::filesystem read the bytes as UTF-8 rather than in the
    // system's narrow encoding, so non-ASCII names reach the right file on Windows.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

void Line(std::FILE* stream, const std::string& text)
{
    std::fputs((text + "\n").c_str(), stream);
    // Each line is flushed at once, so its reader gets it even if a later step sleeps or the
    // process is replaced by execv, which would drop unflushed buffers.
    std::fflush(stream);
}

void Write(const std::string& file, const std::string& text, std::ios::openmode mode)
{
    // Binary mode keeps the text byte for byte, with no newline translation on Windows; `mode`
    // adds either truncation or appending.
    std::ofstream out(Path(file), std::ios::binary | mode);
    out << text;
    // Checked after the write, so a failure to open and a failure to write both throw.
    if (!out)
        throw std::runtime_error("cannot write " + file);
}

} // namespace

int Run(const std::string& steps, const std::vector<std::string>& arguments)
{
    const std::string target = arguments.empty() ? std::string() : arguments.back();
    try {
        std::size_t start = 0;
        // Using `<=` reads the last step, after the final ';'. For "out=a;exit=3", the steps are
        // "out=a" (0 to 5), then "exit=3" (6 to 12), and the loop stops at 13. An empty list or a
        // trailing ';' gives an empty step, which is skipped.
        while (start <= steps.size()) {
            std::size_t end = steps.find(';', start);
            if (end == std::string::npos)
                end = steps.size();
            const std::string step = steps.substr(start, end - start);
            start = end + 1;
            const std::size_t equals = step.find('=');
            const std::string word = step.substr(0, equals);
            // Only the first '=' splits the step, so a value may contain more '=' signs.
            const std::string value = equals == std::string::npos ? std::string() : step.substr(equals + 1);
            if (word.empty())
                continue;
            if (word == "record") {
                std::string lines;
                for (const std::string& argument : arguments)
                    lines += argument + '\n';
                Write(value, lines, std::ios::trunc);
            } else if (word == "pid") {
                Write(value, std::to_string(ProcessId()), std::ios::trunc);
            } else if (word == "out") {
                Line(stdout, value);
            } else if (word == "err") {
                Line(stderr, value);
            } else if (word == "errors") {
                // For "3 boom", blank is 1 and count is 3, which gives "boom 1" to "boom 3". A
                // count that is not a number makes stoi throw, which ends with status 99.
                const std::size_t blank = value.find(' ');
                const int count = std::stoi(value.substr(0, blank));
                for (int i = 1; i <= count; ++i)
                    Line(stderr, value.substr(blank + 1) + ' ' + std::to_string(i));
            } else if (word == "sleep") {
                std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(value)));
            } else if (word == "append") {
                Write(target, value, std::ios::app);
            } else if (word == "remove") {
                std::filesystem::remove(Path(target));
            } else if (word == "touch") {
                const auto now = std::chrono::system_clock::now().time_since_epoch();
                const std::int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(now).count();
                if (!SetModificationTime(target, seconds + std::stoll(value), 0))
                    throw std::runtime_error("cannot set the time of " + target);
            } else if (word == "subsecond") {
                std::int64_t seconds = 0, nanoseconds = 0;
                if (!ModificationTime(target, seconds, nanoseconds) ||
                    !SetModificationTime(target, seconds, 900'000'000))
                    throw std::runtime_error("cannot set the time of " + target);
            } else if (word == "exit") {
                // Returning here means that any steps after exit are never run.
                return std::stoi(value);
            } else if (word == "run") {
                return RunWithOwnArguments(value, arguments);
            } else {
                // An unknown word throws rather than being skipped, so a misspelt step shows up as
                // status 99.
                throw std::runtime_error("unknown step \"" + word + "\"");
            }
        }
    } catch (const std::exception& problem) {
        Line(stderr, std::string("fake translator: ") + problem.what());
        return 99;
    }
    return 0;
}

} // namespace fake
