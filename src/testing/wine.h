#pragma once
// Whether the test program runs under Wine, for the cases that cannot run there: each of
// them skips itself with its reason, where it stands,
//     if (kliche::testfiles::underWine()) GTEST_SKIP() << "why";
// so that the reason is read beside the case and printed in the run's log.

namespace kliche::testfiles {

// Asked of the running system, not of the build: a Windows build run on Windows runs
// every case.
bool underWine();

} // namespace kliche::testfiles
