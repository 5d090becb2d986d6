#!/usr/bin/env bash
# The Windows build's tests of names beyond ASCII (Cyrillic and CJK), on their own: petran's file
# layer and process, the program's temporary folder and command line, and the processing page.
# Runs inside with-wine.sh.
#   wide-names.sh BUILD-FOLDER
set -euo pipefail
build=$1
status=0
ctest --test-dir "$build" --output-on-failure --no-tests=error \
  -R '^(WindowsFileTest\.AWideNameWorksThroughEveryStep|WideNames\..*|ExtendedPaths\..*)$' || status=1
wine "$build/bin/shell_tests.exe" --gtest_filter='MainWindowTest.TemporaryFolderWithANameInAnyScriptHoldsTheTranslator:ProgramProcess.FileNamedOnTheCommandLineInAnyScriptReachesThePathField' || status=1
wine "$build/bin/com_decom_tests.exe" --gtest_filter='RunsTest.UnicodeNamesBackslashesAndQuotesReachTheTranslatorWhole' || status=1
exit "$status"
