#include "petran/run.h"

#include <new>
#include <string>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "e32/error.h"
#include "e32/operations.h"
#include "petran/atomic_file.h"
#include "petran/command_line.h"

namespace petran {
namespace {

void report(std::ostream& err, const std::string& message) { err << "petran: " << message << '\n'; }

bool standardErrorIsTerminal()
{
#ifdef _WIN32
    return _isatty(2) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

e32::Rewritten transform(const Command& command, std::span<const std::uint8_t> image)
{
    switch (command.action) {
    case Action::Compress:
        return e32::changeCompression(image, command.method);
    case Action::Decompress:
        return e32::changeCompression(image, e32::Compression::None);
    case Action::SetHeapSizes:
        return e32::changeHeapSizes(image, command.heapMin, command.heapMax);
    case Action::Help:
    case Action::Dump:
        break;
    }
    throw std::logic_error("not a rewriting command");
}

int execute(const Command& command, std::ostream& out, std::ostream& err)
{
    if (command.action == Action::Help) {
        out << usageText();
        return kSuccess;
    }

    const std::vector<std::uint8_t> image = readFileBounded(command.input, e32::kMaxImageFileSize);
    if (command.action == Action::Dump) {
        const e32::Dump dump = e32::dumpImage(image);
        out << dump.text;
        if (!dump.text.empty() && dump.text.back() != '\n')
            out << '\n';
        return dump.valid ? kSuccess : kInvalidImage;
    }

    // Refuse a file that may not be replaced before doing any work on it.
    const ReplaceTarget target = checkReplaceable(command.output.value_or(command.input));
    e32::Rewritten result;
    try {
        result = transform(command, image);
    } catch (const e32::Error& error) {
        // Name the file: the message is often read in a log, away from the command line.
        report(err, command.input + ": " + error.what());
        return dynamic_cast<const e32::UnsupportedError*>(&error) != nullptr ? kUnsupportedImage : kInvalidImage;
    }
    for (const std::string& warning : result.warnings)
        err << "warning: " << command.input << ": " << warning << '\n';
    replaceFile(target, result.file);
    return kSuccess;
}

} // namespace

int run(std::span<const std::string_view> args, std::ostream& out, std::ostream& err)
{
    try {
        if (args.empty()) {
            err << usageText();
            return kUsageError;
        }
        int status = kSuccess;
        try {
            status = execute(parseCommandLine(args), out, err);
        } catch (const UsageError& error) {
            report(err, error.what());
            // A hint for someone at a terminal; a program reading our errors can't act on it.
            if (standardErrorIsTerminal())
                err << "Run \"petran --help\" for the usage.\n";
            return kUsageError;
        }
        out.flush();
        if (!out) {
            report(err, "cannot write the output");
            return kFileError;
        }
        return status;
    } catch (const FileError& error) {
        report(err, error.what());
        return kFileError;
    } catch (const std::bad_alloc&) {
        report(err, "out of memory");
        return kInternalError;
    } catch (const std::exception& error) {
        report(err, std::string("internal error: ") + error.what());
        return kInternalError;
    } catch (...) {
        report(err, "internal error");
        return kInternalError;
    }
}

} // namespace petran
