#pragma once
// Errors of the E32 library. Every message is written for the user of the tool: it says what is
// wrong with the file in plain words and is printed as it stands.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace e32 {

// Base of every error the library reports.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The input is not a well-formed image (bad header, out-of-range field, corrupt compressed data).
class FormatError : public Error {
public:
    using Error::Error;
};

// The input is an image, but of a kind or with a feature this tool does not handle.
class UnsupportedError : public Error {
public:
    using Error::Error;
};

// The image is sound, but the change asked for cannot be made to it (a UID1 that contradicts the
// DLL flag, a size out of range).
class RequestError : public Error {
public:
    using Error::Error;
};

// Runs the header rules `check` on a header changed as asked. The file passed them before, so a
// failure now is the request's, not the file's: it is refused, and nothing is written.
template <typename Check>
void checkChangedHeader(std::span<const std::uint8_t> file, Check check)
{
    try {
        check(file);
    } catch (const Error& error) {
        throw RequestError(std::string("The changed header would not be valid, so nothing was written: ") +
                           error.what());
    }
}

// For the checks that refuse a malformed file with a message.
[[noreturn]] inline void fail(const std::string& message)
{
    throw FormatError(message);
}

} // namespace e32
