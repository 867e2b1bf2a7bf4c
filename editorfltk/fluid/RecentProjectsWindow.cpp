/*
 * Builds a window with one button for each recent project and opens the project whose button is
 * clicked. The paths travel in an Offer hung on the window as user data, while a button carries
 * just its index into them. offer() creates both, and closeOffer(), reached from both callbacks,
 * frees the Offer and leaves the window to FLTK for deletion.
 */
#include "RecentProjectsWindow.h"

#include "EditorWindow.h"
#include "MenuCallbacks.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>

#include <cstdint>

namespace
{
const int WIDTH = 520;
const int ROW = 30;

// The project file paths the buttons open; the window's user data.
struct Offer
{
    std::vector<std::string> projects;
};

void closeOffer(Fl_Window* window)
{
    window->hide();
    delete static_cast<Offer*>(window->user_data());
    window->user_data(nullptr);
    // The deletion is deferred because this runs inside a callback of the window or of one of its
    // buttons.
    Fl::delete_widget(window);
}

void close_callback(Fl_Widget* widget, void*)
{
    // The close box passes the window itself, the Close button passes the button, whose window is
    // the one to close.
    Fl_Window* window = widget->as_window() ? widget->as_window() : widget->window();
    closeOffer(window);
}

void project_callback(Fl_Widget* widget, void* data)
{
    Fl_Window* window = widget->window();
    const Offer* offer = static_cast<const Offer*>(window->user_data());
    size_t index = static_cast<size_t>(reinterpret_cast<intptr_t>(data));
    // The path is copied, not referenced, since closeOffer() frees the list before the project is
    // opened.
    std::string path = offer && index < offer->projects.size() ? offer->projects[index] : std::string();
    closeOffer(window);
    open_recent_project(path);
}

// "name — folder" of a project file path.
std::string buttonLabel(const std::string& path)
{
    // "/games/demo/one.prj" gives "one.prj   (/games/demo)"; a path without a slash gets empty
    // brackets.
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    std::string label = name + "   (" + folder + ")";
    // '@' starts a symbol in FLTK labels.
    std::string escaped;
    for (char c : label)
    {
        escaped += c;
        if (c == '@')
            escaped += '@';
    }
    return escaped;
}
}

Fl_Window* RecentProjectsWindow::offer(const std::vector<std::string>& projects)
{
    if (projects.empty())
        return nullptr;
    Fl_Group* previous = Fl_Group::current();
    Fl_Group::current(nullptr);
    // 50 pixels for the title and 45 for Close around the rows: three projects give 50 + 90 + 45 =
    // 185.
    const int height = 50 + ROW * (int)projects.size() + 45;
    Fl_Double_Window* window = new Fl_Double_Window(WIDTH, height, "Recent projects");
    Offer* offer = new Offer{projects};
    window->user_data(offer);
    // Set without a data argument, which would replace the Offer stored as user data.
    window->callback(close_callback);
    Fl_Box* title = new Fl_Box(10, 10, WIDTH - 20, 30, "Open a recent project:");
    title->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    title->labelfont(FL_BOLD);
    for (size_t i = 0; i < projects.size(); ++i)
    {
        Fl_Button* button = new Fl_Button(10, 45 + ROW * (int)i, WIDTH - 20, ROW - 4);
        button->copy_label(buttonLabel(projects[i]).c_str());
        button->copy_tooltip(projects[i].c_str());
        button->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
        button->callback(project_callback, reinterpret_cast<void*>(static_cast<intptr_t>(i)));
    }
    Fl_Button* close = new Fl_Button(WIDTH - 110, height - 38, 100, 28, "Close");
    close->callback(close_callback);
    window->end();
    Fl_Group::current(previous);

    // Centred over the main window, kept above it.
    if (Fl_Window* main = EditorWindow::getInstance()->mainWindow)
        window->position(main->x() + (main->w() - WIDTH) / 2, main->y() + main->h() / 4);
    window->set_non_modal();
    window->show();
    return window;
}
