// Child processes on Windows: CreateProcessW, with the output read through pipes.
#include "support/process.h"

#include <stdexcept>
#include <thread>

#include "support/win32.h"

namespace quarnel::test {

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options)
{
    if (options.user || options.addressLimit || options.fileSizeLimit)
        throw std::runtime_error("a user or limits for a child process are POSIX only");
    win32::Pipe out = win32::makePipe();
    win32::Pipe err = win32::makePipe();
    win32::ChildOptions child;
    child.output = out.write.get();
    child.error = err.write.get();
    const win32::Child started = win32::startProcess(program, args, child);
    out.write.reset();
    err.write.reset();

    // Both pipes at once, so that a child filling one is never stuck while the other is read.
    ProcessResult result;
    std::thread errors([&] { result.err = win32::readAll(err.read.get()); });
    result.out = win32::readAll(out.read.get());
    errors.join();
    result.status = static_cast<int>(win32::waitForExit(started.process.get()));
    return result;
}

} // namespace quarnel::test
