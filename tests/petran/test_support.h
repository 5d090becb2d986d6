#pragma once
// The petran tests use the shared test helpers (tests/support) under their own namespace.
#include "support/corpus.h"
#include "support/files.h"
#include "support/image_fixture.h"
#include "support/process.h"

namespace petran::test {

using quarnel::test::corpusFile;
using quarnel::test::describe;
using quarnel::test::FileState;
using quarnel::test::Fixture;
using quarnel::test::ImageKind;
using quarnel::test::isLater;
using quarnel::test::kAddressSanitizer;
using quarnel::test::kNobody;
using quarnel::test::ProcessOptions;
using quarnel::test::ProcessResult;
using quarnel::test::readBytes;
using quarnel::test::runProcess;
using quarnel::test::sameTime;
using quarnel::test::ScratchFolder;
using quarnel::test::setModificationTime;
using quarnel::test::snapshot;
using quarnel::test::writeBytes;

} // namespace petran::test
