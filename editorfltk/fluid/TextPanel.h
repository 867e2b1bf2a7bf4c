// TextPanel: the "Special" page's panel for text objects (261 x 720): the text (edited in the
// one shared text buffer of EditorWindow, created on first need and kept for the run), the font
// file, size, alignment and colour. build(), destroy(), show() and apply() work as in LightPanel.
#pragma once

class EditorWindow;
class KOText;

class TextPanel
{
public:
    static void build(EditorWindow* window);
    static void destroy(EditorWindow* window);
    // The buffer's content and "Font:" only on a full refresh.
    static void show(EditorWindow* window, KOText* text, bool fullRefresh);
    // Text, size and colour (the font is loaded by the callback).
    static void apply(EditorWindow* window, KOText* text);
};
