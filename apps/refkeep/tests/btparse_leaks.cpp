// btparse keeps a one-byte copy per post-processed value that it never
// frees (bt_postprocess_value); the leak checker of the sanitizer builds
// is told about it here, so that leaks of our own still fail the tests.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:bt_postprocess_value\n";
}
