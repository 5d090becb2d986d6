#include "petran/run.h"

#include <new>
#include <string>

#include "e32/error.h"
#include "e32/operations.h"
#include "e32/sdk_dump.h"
#include "petran/atomic_file.h"
#include "petran/command_line.h"
#include "petran/message_text.h"
#include "petran/platform.h"
#include "petran/test_pause.h"

namespace petran {
namespace {

// Names are quoted and escaped where messages are made; escaping the whole line as well keeps
// anything that slipped through from reaching the terminal raw.
void report(std::ostream& err, const std::string& message)
{
    err << "petran: " << escapeControls(message) << '\n';
}

void warn(std::ostream& err, const std::string& name, const std::string& warning)
{
    err << "warning: " << shown(name) << ": " << escapeControls(warning) << '\n';
}

e32::Rewritten transform(const Command& command, std::span<const std::uint8_t> image)
{
    if (command.action != Action::Rewrite)
        throw std::logic_error("not a rewriting command");
    return e32::rewriteImage(image, command.changes);
}

int execute(const Command& command, std::ostream& out, std::ostream& err)
{
    if (command.action == Action::Help) {
        out << usageText();
        return kSuccess;
    }

    if (command.action == Action::Dump) {
        const FileBytes image = readFileBounded(command.input, e32::kMaxImageFileSize);
        const e32::DumpResult dump =
            command.ownReport ? e32::dumpImage(image, out, command.dumpSections)
                              : e32::printDump(image, escapeControls(command.input), command.dumpSections, out);
        return dump.valid ? kSuccess : dump.unsupported ? kUnsupportedImage : kInvalidImage;
    }

    // Refuse a file that may not be replaced before doing any work on it, and wait for any other
    // run on it to finish, so two runs never interleave.
    ReplaceTarget target = checkReplaceable(command.output.value_or(command.input));
    std::vector<std::string> notes;
    const TargetLock lock = lockTarget(target, notes);
    for (const std::string& note : notes)
        report(err, note);
    FileIdentity read;
    const FileBytes image = readFileBounded(command.input, e32::kMaxImageFileSize, &read);
    if (!command.output && !(read == *target.expected))
        throw FileChangedError(quoted(command.input) + " was changed by another program while petran started on it; "
                                                       "nothing was written");
    e32::Rewritten result;
    try {
        result = transform(command, image);
    } catch (const e32::Error& error) {
        // Name the file: the message is often read in a log, away from the command line.
        report(err, shown(command.input) + ": " + error.what());
        if (dynamic_cast<const e32::RequestError*>(&error) != nullptr)
            return kUsageError;
        return dynamic_cast<const e32::UnsupportedError*>(&error) != nullptr ? kUnsupportedImage : kInvalidImage;
    }
    for (const std::string& warning : result.warnings)
        warn(err, command.input, warning);
    // What -v prints is written before the file is replaced: an output that can't take it fails
    // the run while the file is still untouched, as the status then says.
    if (command.verbose) {
        e32::printDump(result.file, escapeControls(command.output.value_or(command.input)), command.dumpSections, out);
        if (!out.flush())
            throw FileError("cannot write the output; the file is left as it was");
    }
    for (const std::string& note : replaceFile(target, result.file, kFileError))
        warn(err, command.input, note);
    pauseForTests(TestPause::Rewritten);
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
            if (platform::standardErrorIsTerminal())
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
