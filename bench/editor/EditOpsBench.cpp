// Select All and Undo in the editor (the menu callbacks, then the frame they ask for: scene tree,
// pages and viewport) on a level of 10,000 entities sharing one mesh, all out of view, against the
// limit: the undo snapshot write of the same level alone (xmlLevelSave without the disk sync),
// goal 2x each. Also the growth of each from 10,000 to 100,000 entities (goal 12x; the limit's
// own growth is reported as limit_growth). Ratios are median over median. Needs an X display:
// bench/run.sh runs it under Xvfb when there is none.
#include <epoxy/gl.h>

#include <benchmark/benchmark.h>

#include "BenchMeshes.h"
#include "BenchProcess.h"
#include "BenchSupport.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>

#include "Editor.h"
#include "EditorWindowState.h"
#include "FltkEditorUi.h"
#include "MainWindow.h"
#include "MenuCallbacks.h"
#include "PanelCallbacks.h"

#include "KLevel.h"
#include "KLevelFile.h"
#include "KMesh.h"
#include "KMeshFile.h"
#include "KOEntity.h"
#include "KScene.h"
#include "KSubMesh.h"

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using kbench::median;
using kbench::seconds;
using kbench::selfDirectory;

struct Times
{
    double selectAll = 0.0, undo = 0.0, snapshot = 0.0;
};

// The editor's main window, shown once; null without a display.
Editor* editorWindow()
{
    static Editor* editor = nullptr;
    static bool tried = false;
    if (tried)
        return editor;
    tried = true;
    setenv("ALSOFT_DRIVERS", "null", 0);
    // The helper meshes live beside the editor program in the build tree's bin/.
    if (chdir((selfDirectory() + "/../bin").c_str()) != 0)
        return nullptr;
    static FltkEditorUi ui;
    Fl_Double_Window* window = MainWindow::build(&ui);
    if (!Fl::visual(FL_RGB))
        return nullptr;
    window->show();
    for (int i = 0; i < 500 && !EditorWindowState::getInstance()->viewportInitialised; ++i)
        Fl::wait(0.02);
    if (EditorWindowState::getInstance()->viewportInitialised)
        editor = Editor::getExisting();
    return editor;
}

// A cube mesh file, so that an undo reads the entities' mesh back as a level load does.
void writeCube(const std::string& path)
{
    KMesh* mesh = kbench::makeCubeMesh();
    xmlMeshSave(path.c_str(), mesh);
    mesh->destroy();
}

// The frame the callbacks asked for, drawn.
void drawPending()
{
    Fl::flush();
    Fl::check();
}

Times measure(Editor* editor, unsigned int count, int rounds)
{
    editor->newLevel();
    KScene* scene = editor->getLevel()->getCurrentScene();
    const char* tmp = getenv("TMPDIR");
    std::string base = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/korvane-editops-" + std::to_string(getpid());
    std::string path = base + ".level", meshPath = base + ".mesh";
    writeCube(meshPath);
    KMeshRef* cube = editor->getLevel()->loadMesh(meshPath.c_str());
    for (unsigned int i = 0; i < count; i++)
    {
        KOEntity* entity = scene->addNewEntity(cube);
        entity->setName(("Entity" + std::to_string(i)).c_str());
        // Far outside the editor camera's view.
        entity->setPosition(KVector3(50000.0f + (float)(i % 100) * 10.0f, (float)(i / 100 % 100) * 10.0f,
                                     (float)(i / 10000) * 10.0f));
    }
    scene->updateObjectsMatrices();
    // The history starts at the whole level, as after opening it.
    editor->resetUndo();
    refresh_lists();
    drawPending();

    std::vector<double> selectAll, undo, snapshot;
    for (int r = 0; r < rounds; r++)
    {
        snapshot.push_back(seconds([&] { xmlLevelSave(editor->getLevel(), path.c_str(), false); }));

        editor->clearSelection();
        selectAll.push_back(seconds([&] {
            select_all_callback(nullptr, nullptr);
            drawPending();
        }));

        // A change to undo: one object moved, recorded once done as the editor records changes.
        scene = editor->getLevel()->getCurrentScene();
        KObject3d* moved = scene->getObjectByIndex((unsigned int)r % scene->getObjectsNumber());
        moved->setPosition(moved->getPosition() + KVector3(1.0f, 0.0f, 0.0f));
        editor->recordChange();
        undo.push_back(seconds([&] {
            undo_callback(nullptr, nullptr);
            drawPending();
        }));
    }
    unlink(path.c_str());
    unlink(meshPath.c_str());
    editor->newLevel();
    editor->resetUndo();
    refresh_lists();
    return Times{median(selectAll), median(undo), median(snapshot)};
}

// Each size measured once per run, shared by the benchmarks below.
const Times* timesFor(unsigned int count)
{
    static Times small, large;
    static bool haveSmall = false, haveLarge = false;
    Editor* editor = editorWindow();
    if (!editor)
        return nullptr;
    if (count <= 10000)
    {
        if (!haveSmall)
            small = measure(editor, 10000, 9);
        haveSmall = true;
        return &small;
    }
    if (!haveLarge)
        large = measure(editor, 100000, 3);
    haveLarge = true;
    return &large;
}

void report(benchmark::State& state, double value, double limit, double goal, const char* limitName)
{
    for (auto _ : state)
        state.SetIterationTime(value);
    state.counters["ratio"] = limit > 0.0 ? value / limit : 0.0;
    state.counters["goal"] = goal;
    state.counters[limitName] = limit * 1e3;
}

void BM_SelectAll10kAgainstSnapshot(benchmark::State& state)
{
    const Times* t = timesFor(10000);
    if (!t)
        return state.SkipWithError("no X display with OpenGL: run under xvfb-run");
    report(state, t->selectAll, t->snapshot, 2.0, "limit_ms");
}

void BM_Undo10kAgainstSnapshot(benchmark::State& state)
{
    const Times* t = timesFor(10000);
    if (!t)
        return state.SkipWithError("no X display with OpenGL: run under xvfb-run");
    report(state, t->undo, t->snapshot, 2.0, "limit_ms");
}

void BM_SelectAllGrowth10kTo100k(benchmark::State& state)
{
    const Times* s = timesFor(10000);
    const Times* l = timesFor(100000);
    if (!s || !l)
        return state.SkipWithError("no X display with OpenGL: run under xvfb-run");
    report(state, l->selectAll / s->selectAll, 1.0, 12.0, "unused");
    state.counters.erase("unused");
    state.counters["limit_growth"] = s->snapshot > 0.0 ? l->snapshot / s->snapshot : 0.0;
}

void BM_UndoGrowth10kTo100k(benchmark::State& state)
{
    const Times* s = timesFor(10000);
    const Times* l = timesFor(100000);
    if (!s || !l)
        return state.SkipWithError("no X display with OpenGL: run under xvfb-run");
    report(state, l->undo / s->undo, 1.0, 12.0, "unused");
    state.counters.erase("unused");
    state.counters["limit_growth"] = s->snapshot > 0.0 ? l->snapshot / s->snapshot : 0.0;
}

} // namespace

BENCHMARK(BM_SelectAll10kAgainstSnapshot)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Undo10kAgainstSnapshot)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SelectAllGrowth10kTo100k)->UseManualTime()->Iterations(1);
BENCHMARK(BM_UndoGrowth10kTo100k)->UseManualTime()->Iterations(1);
