// The program's terminate handler. libstdc++'s default one writes the type of
// an uncaught exception, demangled, to the standard error stream, which a GUI
// program has not got; replacing it keeps the demangler (about 50 KB) out of
// the installer. An uncaught exception still ends the program the same way.
#include <cstdlib>

namespace __gnu_cxx
{
void __verbose_terminate_handler()
{
    std::abort();
}
} // namespace __gnu_cxx
