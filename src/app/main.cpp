// The program's entry: the toolkit's own, creating MyApp.
#include "app/my_app.h"

#ifdef __WXMSW__

wxIMPLEMENT_APP(MyApp);

#else

#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

namespace {

// Names of files are bytes, which desktops write in UTF-8. Without a locale (no LANG, as in
// minimal installs and containers) the C library's character set is ASCII, and the toolkit reads
// a name given on the command line as another character set: the file can't be found. There (and
// where the locale named is not installed) the program runs under C.UTF-8, which every Debian
// system has; any other character set is the user's choice and stays. The toolkit settles its
// character set while it loads, before main, so the program starts itself again under C.UTF-8.
void RestartUnderUtf8WithoutALocale(char** argv)
{
    const bool installed = std::setlocale(LC_ALL, "") != nullptr;
    const bool ascii = !installed || std::strcmp(nl_langinfo(CODESET), "ANSI_X3.4-1968") == 0;
    const bool utf8Installed = ascii && std::setlocale(LC_ALL, "C.UTF-8") != nullptr;
    std::setlocale(LC_ALL, "C"); // as every program starts; the toolkit sets up its own
    if (!utf8Installed)
        return;
    setenv("LC_ALL", "C.UTF-8", 1);
    execv("/proc/self/exe", argv); // returns only where it fails: then on in the locale given
}

} // namespace

wxIMPLEMENT_WX_THEME_SUPPORT
wxIMPLEMENT_APP_NO_MAIN(MyApp);

int main(int argc, char** argv)
{
    RestartUnderUtf8WithoutALocale(argv);
    return wxEntry(argc, argv);
}

#endif
