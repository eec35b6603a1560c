/* Preloaded into every process of the sanitizer run (`make sanitize`): a library, once loaded,
 * stays mapped until the process exits.
 *
 * The GL loader dlopens Mesa's driver and dlcloses it when the window closes. The driver's
 * globals go with it, so the heap blocks they still point to look leaked at exit, and their
 * allocation frames lie in memory that is no longer mapped: LeakSanitizer prints them as
 * "<unknown module>", which no suppression by library name can match. Kept mapped, that
 * memory is reachable again, and a block that is really lost is reported with the name of the
 * library that allocated it, so tests/sanitize/lsan.supp can judge it like any other. */
int dlclose(void* handle) {
    (void)handle;
    return 0;
}
