// AboutBox: builds the "About" window (356 x 310): the editor's logo, its name, its motto and its
// version "0.1".
//
// Ownership: build() returns a new window the caller owns (about_callback hands it to FLTK's
// deferred deletion when it is closed); the logo image is shared by every box and lives for the
// whole run.
#pragma once

class Fl_Double_Window;

class AboutBox
{
public:
    static Fl_Double_Window* build();
    // The version text of the box.
    static const char* VERSION;
};
