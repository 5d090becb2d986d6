/*
 * Keeps one program-wide translator path, empty until a caller assigns it.
 */
#include "translator/translator_path.h"

wxFileName& TranslatorPath()
{
    static wxFileName path;
    return path;
}
