// SoundPanel: the "Special" page's panel for sound objects (258 x 720): the sound file, looping,
// pitch, gain, radius, rolloff and the relative flag. build(), destroy(), show() and apply()
// work as in LightPanel.
#pragma once

class EditorWindow;
class KOSound;

class SoundPanel
{
public:
    static void build(EditorWindow* window);
    static void destroy(EditorWindow* window);
    // "Loop" and "Relative" only on a full refresh.
    static void show(EditorWindow* window, KOSound* sound, bool fullRefresh);
    // Every field and both checks, through the sound's setters.
    static void apply(EditorWindow* window, KOSound* sound);
};
