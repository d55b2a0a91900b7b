// Tests of refused permissions under root. Permission bits do not stop root, and CI runs the
// tests as root, so such a test would check nothing there. It starts instead with
//
//     if (testsupport::rerunUnprivileged())
//         return;
//
// Only the standard library, POSIX and GoogleTest: the storage engine's tests use it too.
#pragma once

namespace testsupport {

// Run as root, runs the current test once more in a new process of this test program under
// an unprivileged user ("nobody"), whose temporary folder is one it owns, and returns true:
// the rest of the test belongs to that run. Its failures, with its whole output, fail the
// current test, and so does a run that could not start, drop root's rights or find the
// test. Run as any other user it returns false and the test goes on in this process.
bool rerunUnprivileged();

} // namespace testsupport
