// What the sanitizers are told about the text libraries under the layer.
//
// ThreadSanitizer: Pango matches fonts on threads of its own (in its FreeType
// backend, with fontconfig), which synchronise through GLib's futex-based
// locks that it cannot see, so reports inside those two libraries are theirs.
// Races in our own code and in the rest of Pango are still reported.
//
// LeakSanitizer: Pango and fontconfig keep font sets, patterns and fonts in
// caches for the process, some of them no longer referenced once replaced;
// their allocations (made through GLib) are not leaks of ours. HarfBuzz
// objects, which the layer owns itself, stay checked.

extern "C" char const* __tsan_default_suppressions()
{
    return "race:libpangoft2-1.0.so\n"
           "race:libfontconfig.so\n";
}

extern "C" char const* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libpango-1.0.so\n"
           "leak:libpangoft2-1.0.so\n"
           "leak:libpangocairo-1.0.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n";
}
