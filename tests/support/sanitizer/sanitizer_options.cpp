// Linked into the test programs of a sanitizer build only (FOTARIUM_SANITIZE): Qt is built
// without frame pointers, so only the slow unwinder gives the whole allocation stacks that the
// LeakSanitizer suppressions match. The server keeps the fast one: its password hashing
// allocates on every round, and whole stacks there would make each login take seconds.
extern "C" const char *__asan_default_options()
{
    return "fast_unwind_on_malloc=0:malloc_context_size=40";
}
