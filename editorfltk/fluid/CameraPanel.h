// CameraPanel: the "Special" page's panel for cameras (258 x 660): clear colour, field of view,
// clipping distances, orthographic flag and fog. build(), destroy(), show() and apply() work as
// in LightPanel.
#pragma once

class EditorWindow;
class KOCamera;

class CameraPanel
{
public:
    static void build(EditorWindow* window);
    static void destroy(EditorWindow* window);
    // "Ortho" and "Fog" only on a full refresh.
    static void show(EditorWindow* window, KOCamera* camera, bool fullRefresh);
    // Clear colour, field of view, clipping distances, fog distance.
    static void apply(EditorWindow* window, KOCamera* camera);
    // The orthographic and fog flags.
    static void applyChecks(EditorWindow* window, KOCamera* camera);
};
