// The program's entry: the toolkit's own, creating MyApp.
#include "app/my_app.h"

wxIMPLEMENT_APP(MyApp);
