// Sanitizer builds of the window tests: libraries beneath the toolkit
// (fontconfig, dbus, glib) keep caches for the life of the process and
// never free them. Only those libraries are named, so a leak of ours is
// still reported.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n"
           // glib is built without frame pointers: its blocks show no
           // caller beyond g_malloc.
           "leak:g_malloc\n";
}
