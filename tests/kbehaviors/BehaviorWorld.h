// A one-scene level plugged into the engine for the behaviour tests, with a real Bullet world, a
// game that is not running until the test begins it, and a system context whose working directory
// is a scratch directory (behaviour scripts are written there).
#pragma once

#include "KBulletContext.h"
#include "KEngine.h"
#include "KGame.h"
#include "KLevel.h"
#include "KLog.h"
#include "KScene.h"
#include "KSystemContext.h"
#include "TestSupport.h"

#include <string>
#include <vector>

class ScratchSystemContext : public KSystemContext
{
public:
    void getScreenSize(unsigned int* width, unsigned int* height) const override
    {
        *width = 640;
        *height = 480;
    }
    void setCursorPosition(int, int) override {}
    void hideCursor() override {}
    void showCursor() override {}
    const char* getWorkingDirectory() const override { return directory.c_str(); }
    unsigned int getSystemTick() const override { return tick; }

    std::string directory;
    unsigned int tick = 0;
};

class BehaviorWorld
{
public:
    BehaviorWorld()
    {
        KLog::setCapture(&log);
        KLog::setPrintLevel(0);
        system.directory = dir.path();
        KEngine* engine = KEngine::getInstance();
        engine->setSystemContext(&system);
        engine->setPhysicsContext(&physics);
        engine->setLevel(&level);
        engine->setGame(&game);
        scene = level.addNewScene();
        scene->setName("Scene");
    }
    ~BehaviorWorld()
    {
        KEngine* engine = KEngine::getInstance();
        game.end();
        scene->clearPhysics();
        level.clear();
        engine->setGame(nullptr);
        engine->setLevel(nullptr);
        engine->setPhysicsContext(nullptr);
        engine->setSystemContext(nullptr);
        KLog::setCapture(nullptr);
        KLog::setPrintLevel(K_LOG_INFO);
    }

    // Lines logged since the last call at the given level, each text followed by "\n".
    std::string take(int level)
    {
        std::string text;
        for (const KLogLine& line : log)
            if (line.level == level)
                text += line.text + "\n";
        log.clear();
        return text;
    }

    ScratchSystemContext system;
    KBulletContext physics;
    ktest::ScratchDir dir;
    KLevel level;
    KGame game;
    KScene* scene = nullptr;
    std::vector<KLogLine> log;
};
