// Memory btparse keeps that the sanitizer builds' leak checker is told
// about, so that leaks of our own still fail the tests:
//   - a one-byte copy per post-processed value (bt_postprocess_value);
//   - the half-built tree of an entry the parser gave up on: the load
//     jumps out of the parser, which offers no way to free it.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:bt_postprocess_value\n"
           "leak:zzastnew\n"
           "leak:zzsubchild\n"
           "leak:zzsubroot\n";
}
