// RecentProjectsWindow: the offer of recent projects when the editor starts without one. A small
// non-modal window above the main window lists the recent projects (File > Open Recent's list)
// as buttons; a click opens that project (open_recent_project) and closes the offer; "Close"
// keeps the new, empty project. Being non-modal, it never stops the main window from working.
//
// Ownership: the window deletes itself when it closes.
#pragma once

#include <string>
#include <vector>

class Fl_Window;

class RecentProjectsWindow
{
public:
    // Shows the offer over the main window when projects is not empty; returns the window, or null
    // when there was nothing to offer.
    static Fl_Window* offer(const std::vector<std::string>& projects);
};
