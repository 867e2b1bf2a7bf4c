// CallbackContext: what every menu and tool-bar callback needs: the editor (when it exists), the
// dialog interface, the log call, the list refresh and the viewport and tree redraws.
//
// Ownership: nothing; it only reaches the Editor singleton and EditorWindow.
#pragma once

#include <string>

class DialogUi;
class Editor;

class CallbackContext
{
public:
    // Null before the viewport's first draw built the editor.
    static Editor* editor();
    // EditorWindow's dialog interface; a logging stand-in while none is set, never null.
    static DialogUi* ui();
    // Logs text at level with the routine, source path and line.
    static void log(int level, const char* function, const char* source, int line, const std::string& text);
    static void refresh();
    static void redrawViewport();
    static void redrawTree();
};
