// Under AddressSanitizer: the GL driver is loaded and unloaded with dlopen, so at exit the leak checker sees
// the driver's own allocations without a module to blame and reports them. Our code's leaks are covered by the
// unit tests, which never touch GL; here the leak report is switched off. Without ASan this symbol is unused.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
