// Linked into sanitizer builds of the tests and fuzzers: leaks that belong to system
// libraries, not to this project, are not reported.
extern "C" const char* __lsan_default_suppressions() {
    // Fontconfig keeps its caches until the process ends.
    return "leak:libfontconfig\n";
}
