// fontconfig keeps what its one-time initialisation allocates until the
// process ends, unreachable from any pointer LeakSanitizer can see; the
// amount is fixed, whatever the number of fonts made. Ignore it, and only it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
