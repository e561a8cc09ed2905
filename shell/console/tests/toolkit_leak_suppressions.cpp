// Built into sanitizer builds only. Libraries beneath the toolkit keep
// caches for the life of the process and never free them; only those are
// named, so a leak of ours is still reported.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n"
           "leak:g_malloc\n";
}
