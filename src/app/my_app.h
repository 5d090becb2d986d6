#pragma once
#include <wx/app.h>
#include <wx/arrstr.h>

class Okno;

// The application: builds and shows the main window; the toolkit does the rest.
class MyApp : public wxApp {
public:
    // Never parses the command line (the base's OnInit would): the only argument it looks at is
    // a file to open.
    bool OnInit() override;
};

// The start-up of the main window: build it, give it the icon, centre and show it, and make it
// the application's top window.
Okno* OpenMainWindow(wxApp& app);

// `quarnel [FILE]`: the first argument after the program's name goes into the path field as if
// that file had been dropped there; any further argument is ignored, and nothing is ever refused.
void TakeFileFromCommandLine(Okno& window, const wxArrayString& arguments);
