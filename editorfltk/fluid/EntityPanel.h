// EntityPanel: the "Special" page's panel for mesh entities (261 x 672, its fields in a vertical
// scroll area): the mesh file, the invisible flag, the material editor button and the physics
// properties (shape, ghost, mass, surface, damping, factors, the constraint's pivot). build(),
// destroy(), show() and apply() work as in LightPanel.
#pragma once

class EditorWindow;
class KOEntity;

class EntityPanel
{
public:
    static void build(EditorWindow* window);
    static void destroy(EditorWindow* window);
    // "Invisible", "Ghost", "Physics" and "Shape:" only on a full refresh. The Pivot fields are
    // active only while the entity has a physics constraint.
    static void show(EditorWindow* window, KOEntity* entity, bool fullRefresh);
    // The three checks: invisible flag; physics properties deleted when "Physics" is unchecked,
    // created with the engine's defaults when it is checked and there are none; ghost flag.
    static void applyChecks(EditorWindow* window, KOEntity* entity);
    // The physics value fields (and the pivot when there is a constraint); nothing without
    // physics properties.
    static void applyPhysics(EditorWindow* window, KOEntity* entity);
};
