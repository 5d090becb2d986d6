#pragma once
// The petran tests use the shared test helpers (tests/support) under their own namespace.
#include <functional>
#include <string>

#include "petran/atomic_file.h"
#include "support/corpus.h"
#include "support/files.h"
#include "support/image_fixture.h"
#include "support/process.h"

namespace petran::test {

using quarnel::test::corpusFile;
using quarnel::test::describe;
using quarnel::test::FileState;
using quarnel::test::FileTime;
using quarnel::test::Fixture;
using quarnel::test::ImageKind;
using quarnel::test::kAddressSanitizer;
using quarnel::test::kNobody;
using quarnel::test::now;
using quarnel::test::ProcessOptions;
using quarnel::test::ProcessResult;
using quarnel::test::readBytes;
using quarnel::test::runProcess;
using quarnel::test::ScratchFolder;
using quarnel::test::setModificationTime;
using quarnel::test::snapshot;
using quarnel::test::writeBytes;

// The message of the FileError that `action` throws, or "(no error)".
inline std::string fileErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const FileError& error) {
        return error.what();
    }
    return "(no error)";
}

} // namespace petran::test
