#pragma once
#include <wx/app.h>

class Okno;

// The application: builds and shows the main window; the toolkit does the rest.
class MyApp : public wxApp {
public:
    // Never parses the command line (the base's OnInit would): arguments are ignored.
    bool OnInit() override;
};

// The start-up of the main window: build it, give it the icon, centre and show it, and make it
// the application's top window.
Okno* OpenMainWindow(wxApp& app);
