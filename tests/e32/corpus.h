#pragma once
// The e32 tests use the shared corpus helpers (tests/support) under their own namespace.
#include "support/corpus.h"

namespace e32::test {

using quarnel::test::corpusAvailable;
using quarnel::test::corpusDir;
using quarnel::test::corpusEntries;
using quarnel::test::CorpusEntry;
using quarnel::test::isKnownBad;
using quarnel::test::validVImages;

} // namespace e32::test

#define SKIP_WITHOUT_CORPUS() SKIP_OR_FAIL_WITHOUT_CORPUS()
