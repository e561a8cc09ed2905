// Built into sanitizer builds only. Libraries beneath the window toolkit
// (fontconfig, dbus, glib) keep caches for the life of the process and
// never free them; the leak checker would report those at every exit of
// the program and hide leaks of our own. Only those libraries are named,
// so a leak of ours made inside a toolkit callback is still reported.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n"
           // glib is built without frame pointers: its blocks show no
           // caller beyond g_malloc, and we never call it ourselves.
           "leak:g_malloc\n";
}
