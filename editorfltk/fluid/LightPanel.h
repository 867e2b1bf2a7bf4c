// LightPanel: the "Special" page's panel for lights (258 x 714): radius, colour, intensity, spot
// and shadow settings. build() makes the panel window inside the page and points EditorWindow's
// light fields at it; destroy() hides it, hands it to FLTK's deferred deletion and nulls those
// pointers. show() fills the fields from a light; apply() writes them into one.
#pragma once

class EditorWindow;
class KOLight;

class LightPanel
{
public:
    // Builds the panel when it does not exist yet.
    static void build(EditorWindow* window);
    static void destroy(EditorWindow* window);
    // Check boxes only on a full refresh.
    static void show(EditorWindow* window, KOLight* light, bool fullRefresh);
    // Radius, colour, intensity; the spot angle clamped to 0..180 while "Spot" is checked (180
    // otherwise); the exponent clamped to 0..1; bias, blur; the quality truncated toward zero.
    static void apply(EditorWindow* window, KOLight* light);
    // The "Spot" and "Shadows" checks: spot angle and shadow flag, as their callback does.
    static void applyChecks(EditorWindow* window, KOLight* light);
};
