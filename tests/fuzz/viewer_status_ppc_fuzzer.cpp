// The handheld build of the status renderer's harness: the same source, built against the handheld's renderer.
#include "tests/fuzz/viewer_status_fuzzer.cpp"
