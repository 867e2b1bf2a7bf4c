// The "Project" menu: running the game player on the project, updating the project's player copy
// and publishing.
#include "MenuCallbacks.h"

#include "CallbackContext.h"
#include "DialogUi.h"
#include "EditorWindow.h"
#include "PlayerOutputWindow.h"
#include "PlayerProcess.h"

#include "Editor.h"

#include "KLog.h"
#include "KTools.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>

#include <cstdio>

namespace
{
const char* const SOURCE = "editorfltk/fluid/ProjectCallbacks";
// How long one wait for player output may keep the user interface without event processing.
const int OUTPUT_POLL_MS = 20;
// The running game, while play_game_callback waits for its output; null otherwise.
PlayerProcess* s_player = nullptr;

PublishFunction s_publisher = nullptr;
PublishFunction s_verifier = nullptr;
}

const char* const PLAYER_EXECUTABLE = "KorvanePlayer";

void set_publisher(PublishFunction publisher)
{
    s_publisher = publisher;
}

void set_verifier(PublishFunction verifier)
{
    s_verifier = verifier;
}

std::string player_game_name(const std::string& projectFile)
{
    size_t slash = projectFile.rfind('/');
    std::string name = slash == std::string::npos ? projectFile : projectFile.substr(slash + 1);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

void play_game_callback(Fl_Widget*, void*)
{
    EditorWindow* window = EditorWindow::getInstance();
    DialogUi* ui = CallbackContext::ui();
    if (!window->isProjectOpen())
    {
        ui->alert("Can't run the game: You first have to open a project!");
        return;
    }
    // The output loop processes events, so F5 can arrive again while the player runs.
    if (s_player)
    {
        CallbackContext::log(K_LOG_WARNING, "play_game_callback", SOURCE, __LINE__, "The player is already running");
        return;
    }

    // A cancelled save still runs the game on the level last saved.
    save_level(false);

    std::string executable = window->projectDirectory + PLAYER_EXECUTABLE;
    PlayerProcess player;
    if (!player.start(executable, {player_game_name(window->projectFile), "1024", "768", "0", "1"}))
    {
        CallbackContext::log(K_LOG_ERROR, "play_game_callback", SOURCE, __LINE__, "Could not start player!");
        ui->alert("Could not start player! Make sure that the executable exists and you have rights to start "
                  "it.\nIf it does not exist, try the 'Update player' option in the project menu.");
        return;
    }
    s_player = &player;

    PlayerOutputWindow* output = PlayerOutputWindow::getInstance();
    output->open("Game output - " + player_game_name(window->projectFile), window->mainWindow);
    Fl::check();

    std::string line;
    for (;;)
    {
        // Closing the output window stops the game as "Stop Game" does.
        if (output->isClosed())
            player.stop();
        player.killIfStopOverdue();
        int got = player.readLine(&line, OUTPUT_POLL_MS);
        if (got < 0)
            break;
        if (got > 0)
        {
            output->append(line);
            std::fwrite(line.data(), 1, line.size(), stdout);
        }
        Fl::check();
    }
    std::fflush(stdout);
    player.finish();
    s_player = nullptr;
    CallbackContext::refresh();
}

void stop_game_callback(Fl_Widget*, void*)
{
    // The wait in play_game_callback sends SIGKILL if the game is still there after the grace time.
    if (s_player)
        s_player->stop();
}

void update_player_callback(Fl_Widget*, void*)
{
    EditorWindow* window = EditorWindow::getInstance();
    Editor* editor = CallbackContext::editor();
    if (!window->isProjectOpen() || !editor)
        return;
    // The player and its libraries come from where New Project takes the player: the editor's own
    // folder first (an installed editor runs in its data folder, which holds no player).
    std::string source;
    for (const std::string& directory : editor->getPlayerDirectories())
        if (isFileExist((directory + PLAYER_EXECUTABLE).c_str()))
        {
            source = directory;
            break;
        }
    if (source.empty())
    {
        CallbackContext::ui()->alert(std::string("Could not update the player: ") + PLAYER_EXECUTABLE +
                                     " is in none of the editor's folders");
        return;
    }
    std::vector<std::string> names;
    readDirectory(source.c_str(), &names);
    for (const std::string& name : names)
    {
        const std::string file = source + name;
        if (name.find(".so") != std::string::npos && isFileExist(file.c_str()))
            copyFile(file.c_str(), (window->projectDirectory + name).c_str());
    }
    if (!copyFile((source + PLAYER_EXECUTABLE).c_str(), (window->projectDirectory + PLAYER_EXECUTABLE).c_str()))
        CallbackContext::ui()->alert("Could not copy the player " + source + PLAYER_EXECUTABLE + " into " +
                                     window->projectDirectory);
}

void publish_callback(Fl_Widget*, void*)
{
    Editor* editor = CallbackContext::editor();
    EditorWindow* window = EditorWindow::getInstance();
    DialogUi* ui = CallbackContext::ui();
    if (!window->isProjectOpen() || !editor)
    {
        CallbackContext::log(K_LOG_ERROR, "publish_callback", SOURCE, __LINE__, "No project open!");
        ui->message("Can't publish: You need to create/open a project first!");
        return;
    }
    if (!s_publisher)
    {
        std::string text = "Can't publish: this program has no publisher";
        CallbackContext::log(K_LOG_ERROR, "publish_callback", SOURCE, __LINE__, text);
        ui->alert(text);
        return;
    }
    std::string reason;
    if (s_publisher(editor->getProjectFile(), &reason))
        ui->message("Successfully published project!");
    else
        ui->alert(reason.empty() ? "Could not publish the project " + editor->getProjectFile() : reason);
}

void verify_published_callback(Fl_Widget*, void*)
{
    Editor* editor = CallbackContext::editor();
    EditorWindow* window = EditorWindow::getInstance();
    DialogUi* ui = CallbackContext::ui();
    if (!window->isProjectOpen() || !editor)
    {
        ui->message("Can't verify: You need to create/open a project first!");
        return;
    }
    if (!s_verifier)
    {
        ui->alert("Can't verify: this program has no publisher");
        return;
    }
    std::string report;
    bool verified = s_verifier(editor->getProjectFile(), &report);
    CallbackContext::log(verified ? K_LOG_INFO : K_LOG_ERROR, "verify_published_callback", SOURCE, __LINE__, report);
    if (verified)
        ui->message(report);
    else
        ui->alert(report);
}
