#include "KEngine.h"

#include "KFileTools.h"
#include "KGame.h"
#include "KLevel.h"
#include "KLog.h"
#include "KSystemContext.h"
#include "KTools.h"

KEngine* KEngine::getInstance()
{
    // Never destroyed: objects ended during static destruction (a level, a scene) may still ask
    // for the engine.
    static KEngine* engine = new KEngine();
    return engine;
}

std::string KEngine::getFullFilename(const char* filename) const
{
    if (!filename)
        return std::string();
    if (!filename[0] || filename[0] == '/' || !m_systemContext)
        return filename;
    const char* directory = m_systemContext->getWorkingDirectory();
    if (!directory || !directory[0])
        return filename;
    return getGlobalFilename(std::string(directory), std::string(filename));
}

// A level file may be a loose file or an entity of the mounted package: asking K_fopen covers
// both, since the package's hook answers first.
static bool canOpenFile(const std::string& path)
{
    if (path.empty() || isDirectory(path.c_str()))
        return false;
    KFile* file = K_fopen(path.c_str(), "rb");
    if (!file)
        return false;
    K_fclose(file);
    return true;
}

bool KEngine::doesLevelExist(const char* filename) const
{
    return canOpenFile(getFullFilename(filename));
}

bool KEngine::loadLevel(const char* filename)
{
    std::string path = getFullFilename(filename);
    if (!m_level || !canOpenFile(path))
    {
        KLOG(K_LOG_WARNING, "KEngine::loadLevel", "engine/kengine/KEngine", "cannot load level %s",
             path.c_str());
        return false;
    }

    bool running = m_game && m_game->isRunning();
    if (running)
        m_game->onEndScene();
    bool loaded = m_levelLoader.loadData(path.c_str(), m_level);
    if (running)
        m_game->onBeginScene();
    return loaded;
}

void KEngine::requestLoadLevel(const char* filename)
{
    m_requestedLevel.set(filename);
}

void KEngine::updateRequests()
{
    if (!isLevelRequested())
        return;
    // The request is taken first, so a level whose scene asks for a level again while it begins
    // makes a new request for the next frame instead of being lost.
    std::string filename = m_requestedLevel.getSafeString();
    m_requestedLevel.clear();
    loadLevel(filename.c_str());
}
