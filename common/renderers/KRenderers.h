// KRenderers: the creation routines the engine's renderer manager takes for the two scene
// renderers, and the rule that decides which of them a GL version can run. Each created
// renderer belongs to the caller, who ends it with destroy().
#pragma once

class KRenderer;
class KRendererManager;

// New renderers, for KRendererManager::addRenderer. The standard renderer needs a current GL
// context of version 2 or more (it compiles its programs when built).
KRenderer* createFixedRenderer();
KRenderer* createStandardRenderer();

// The leading integer of a GL_VERSION text ("4.5 (Compatibility Profile) Mesa ..." gives 4);
// 0 for null or a text that does not start with a number.
int parseGLMajorVersion(const char* versionText);

// Registers "StandardRenderer" first when glMajor is 2 or more, then "FixedRenderer" always.
// Null manager does nothing.
void registerRenderers(KRendererManager* manager, int glMajor);
