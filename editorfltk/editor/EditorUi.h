// EditorUi: what the editor core asks of its user interface: alerts and questions, the main
// window's title, redrawing and making current the viewport, and rebuilding the scene tree.
// The core never talks to widgets directly; the main window implements this interface and hands
// it to Editor::setUi. The base class is complete on its own: it logs alerts and messages,
// answers every question with "no" and ignores the window requests (tests replace it).
//
// Ownership: whoever calls Editor::setUi keeps the object and must outlive the editor's use of it.
#pragma once

#include <string>

class EditorUi
{
public:
    virtual ~EditorUi() {}

    // A problem the user must see (a failed save, a missing data file).
    virtual void alert(const std::string& text);
    // Plain information.
    virtual void message(const std::string& text);
    // A yes/no question; true for yes.
    virtual bool ask(const std::string& question);

    // Copies the editor's title to the main window.
    virtual void setTitle(const std::string& title) {}
    // Asks for a new viewport frame.
    virtual void redrawViewport() {}
    // Makes the viewport's GL context current (the editor tears its GL services down at exit);
    // false when there is none any more.
    virtual bool makeViewportCurrent() { return false; }
    // Rebuilds the scene tree and scene menu after the level's scenes or objects changed.
    virtual void rebuildSceneTree() {}
};
