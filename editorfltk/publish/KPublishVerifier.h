// KPublishVerifier: checks a published game the way a player of it would meet it. The folder
// "published" is copied to a fresh temporary folder (so nothing of the project is within reach),
// and that copy's player is run headless (--frames) once per level of the project's "levels"
// folder (--level). Each file a run could not find (the player's "missing file" lines) is a
// problem naming the level and the file; a run that does not end well is a problem naming the
// level and the player's last message. The temporary folder is removed afterwards. Needs the
// display the player opens its window on (DISPLAY; xvfb-run for a machine without a screen).
// Stateless apart from the frames per level.
#pragma once

#include <string>
#include <vector>

class KPublishVerifier
{
public:
    struct Problem
    {
        // The level's entity name ("levels/main.level").
        std::string level;
        // The file the game could not load, relative to the game's folder; empty when the run
        // itself failed.
        std::string file;
        // One line: "levels/main.level: missing file scripts/helper.lua".
        std::string message;
    };

    static constexpr unsigned int FRAMES = 5;
    static constexpr int TIMEOUT_SECONDS = 120;

    // Verifies the published game of the project file. False, with the reason in error, when it
    // cannot be verified at all (no published game, no levels, the copy fails); problems is then
    // empty. True otherwise, with every problem found (none: the game loads every file).
    static bool verify(const char* projectFile, std::vector<Problem>* problems, std::string* error);

    // For the editor's "Verify published game": true when the game loads every file; message is
    // the text to show (the problems one per line, or the reason it could not be verified).
    static bool verifyForEditor(const std::string& projectFile, std::string* message);
};
