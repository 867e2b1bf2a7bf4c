/*
 * Tests a published game by copying it to a temporary folder and running the copied player once
 * per level. verify() settles everything that can refuse the check before it creates that folder,
 * then verifyLevel() runs the player and turns its output lines, a timeout or a bad exit status
 * into problems. Levels do not depend on each other: one that fails does not keep the rest from
 * being run. verifyForEditor() wraps verify() and joins its outcome into one text.
 */
#include "KPublishVerifier.h"

#include "KChildProcess.h"
#include "KPublishPaths.h"
#include "KPublishSources.h"

#include "KTools.h"

#include <cstdlib>
#include <sys/stat.h>

namespace
{
const char* const MISSING_PREFIX = "KorvanePlayer: missing file ";
const char* const PLAYER_PREFIX = "KorvanePlayer: ";

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// mkdtemp replaces the X's in place, so pattern then holds the path of the created folder. An
// empty TMPDIR counts as unset, and an empty result means the folder could not be created.
std::string temporaryDirectory()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/korvane-verify-XXXXXX";
    return mkdtemp(&pattern[0]) ? pattern : std::string();
}

// A final newline adds no empty line: "a\nb\n" gives "a" and "b". Empty lines in between are kept.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> found;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        found.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return found;
}

void addProblem(std::vector<KPublishVerifier::Problem>* problems, const std::string& level, const std::string& file,
                const std::string& what)
{
    problems->push_back(KPublishVerifier::Problem{level, file, level + ": " + what});
}

// Runs the copy's player on one level and adds what went wrong.
void verifyLevel(const std::string& game, const std::string& player, const std::string& level,
                 std::vector<KPublishVerifier::Problem>* problems)
{
    KChildProcess::Result run;
    std::string error;
    // When the run itself fails there is no output to read, so its error becomes the level's only
    // problem.
    if (!KChildProcess::run(player, {"--frames", std::to_string(KPublishVerifier::FRAMES), "--level", level}, game,
                            KPublishVerifier::TIMEOUT_SECONDS, &run, &error))
    {
        addProblem(problems, level, std::string(), error);
        return;
    }
    std::string lastMessage;
    for (const std::string& line : lines(run.output))
    {
        // This test must come before the one for PLAYER_PREFIX: a missing file line starts with
        // both prefixes and would otherwise be taken as an ordinary message.
        if (line.compare(0, std::string(MISSING_PREFIX).size(), MISSING_PREFIX) == 0)
        {
            std::string file = line.substr(std::string(MISSING_PREFIX).size());
            addProblem(problems, level, file, "missing file " + file);
        }
        else if (line.compare(0, std::string(PLAYER_PREFIX).size(), PLAYER_PREFIX) == 0)
            lastMessage = line.substr(std::string(PLAYER_PREFIX).size());
    }
    // A timeout is tested first, so that such a run is not also reported by its status. Missing
    // files found above stay in the list either way, so one level can add several problems.
    if (run.timedOut)
        addProblem(problems, level, std::string(),
                   "the game did not end within " + std::to_string(KPublishVerifier::TIMEOUT_SECONDS) + " seconds");
    else if (run.status != 0)
        addProblem(problems, level, std::string(),
                   "the game stopped with status " + std::to_string(run.status) +
                       (lastMessage.empty() ? std::string() : ": " + lastMessage));
}
}

bool KPublishVerifier::verify(const char* projectFile, std::vector<Problem>* problems, std::string* error)
{
    problems->clear();
    if (!KPublishPaths::isPublishable(projectFile))
    {
        *error = std::string("not a project file inside its working directory: ") + (projectFile ? projectFile : "");
        return false;
    }
    std::string workingDirectory = KPublishPaths::workingDirectory(projectFile);
    std::string published = KPublishPaths::publishDirectory(projectFile);
    std::string player = KPublishPaths::playerTarget(projectFile);
    if (!isFileExist(player.c_str()))
    {
        *error = "there is no published game to verify (" + player + "): publish the project first";
        return false;
    }

    std::vector<std::string> files, levels;
    std::string failedFile;
    if (!KPublishSources::list(workingDirectory, "levels", &files, &failedFile, error))
        return false;
    for (const std::string& file : files)
        if (endsWith(file, ".level"))
            levels.push_back(file);
    if (levels.empty())
    {
        *error = "the project has no level to verify in " + workingDirectory + "levels";
        return false;
    }

    std::string temporary = temporaryDirectory();
    if (temporary.empty())
    {
        *error = "could not create a temporary folder to copy the published game to";
        return false;
    }
    std::string game = temporary + "/game";
    // Swaps the leading published directory for the copy's: with "/p/published" and
    // "/p/published/bin", the rest "/bin" is appended to game. This relies on player starting with
    // published.
    std::string copiedPlayer = game + player.substr(published.size());
    struct stat status;
    // The order matters: chmod needs the copied file and the mode that stat has filled in. It
    // gives the copy the original player's permission bits so that it can be run; 07777 masks out
    // the file type.
    bool copied = copyDirectory(published.c_str(), game.c_str()) && stat(player.c_str(), &status) == 0 &&
                  chmod(copiedPlayer.c_str(), status.st_mode & 07777) == 0;
    if (!copied)
        *error = "could not copy " + published + " to " + game;
    else
        for (const std::string& level : levels)
            verifyLevel(game, copiedPlayer, KPublishPaths::entityName(level), problems);
    // Reached after a failed copy as well, so a partial copy is removed too.
    removeDirectory(temporary.c_str());
    return copied;
}

// False covers two cases that only the message tells apart: the check could not be made, or it
// found problems.
bool KPublishVerifier::verifyForEditor(const std::string& projectFile, std::string* message)
{
    std::vector<Problem> problems;
    std::string error;
    if (!verify(projectFile.c_str(), &problems, &error))
    {
        *message = "Could not verify the published game: " + error;
        return false;
    }
    if (problems.empty())
    {
        *message = "The published game loads every file of every level.";
        return true;
    }
    *message = "The published game could not load everything:";
    for (const Problem& problem : problems)
        *message += "\n" + problem.message;
    return false;
}
