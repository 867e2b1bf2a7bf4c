// DialogUi: the one interface every file chooser and every message, alert and question box of
// the user interface goes through. It extends the editor core's EditorUi (so the core's alerts
// reach the user the same way) with the file chooser. FltkEditorUi shows FLTK's dialogs; tests
// supply their own answers and chosen paths.
//
// Ownership: the main window (or a test) owns the instance and hands it to EditorWindow::ui and
// Editor::setUi.
#pragma once

#include "EditorUi.h"

#include <FL/Fl_Color_Chooser.H>

#include <string>

class DialogUi : public EditorUi
{
public:
    // A file chooser with a title, a filter (FLTK pattern syntax; several patterns separated by
    // line feeds) and a start directory (empty for the chooser's own choice), in open-file mode
    // unless save is true. Returns the chosen path; empty when the user cancelled or the chooser
    // failed.
    virtual std::string chooseFile(const std::string& title, const std::string& filter,
                                   const std::string& directory, bool save) = 0;
    // FLTK's colour chooser titled title on r, g, b (0 to 1, default mode); false (values
    // unchanged) when cancelled.
    virtual bool chooseColor(const std::string& title, double* r, double* g, double* b)
    {
        return fl_color_chooser(title.c_str(), *r, *g, *b) != 0;
    }
};
