// Level reader on arbitrary bytes, then the writer on whatever it built; the reference reader of
// the project check on the same bytes.
#include "FuzzTempFile.h"

#include "KBehavior.h"
#include "KEngine.h"
#include "KFileReferences.h"
#include "KLevel.h"
#include "KLevelFile.h"
#include "KString.h"
#include "KVariable.h"
#include "KVector3.h"

#include <string>

namespace {

// A behaviour whose string variable changes its variable list, as script behaviours do.
class FuzzBehavior : public KBehavior
{
public:
    explicit FuzzBehavior(KObject3d* owner) : KBehavior(owner) {}
    const char* getName() override { return "Fuzz"; }
    KBehavior* getCopy(KObject3d* owner) override { return new FuzzBehavior(owner); }
    void update() override {}
    // The count depends on the label's length: a label of 4 or more characters adds "extra" and
    // the count goes from 4 to 5. Setting variable 0 can therefore change the number of variables,
    // so a count taken before that write may be stale after it.
    unsigned int getVariablesNumber() override { return m_label.getLength() > 3 ? 5 : 4; }
    KVariable getVariable(unsigned int id) override
    {
        switch (id)
        {
        case 0: return KVariable("label", &m_label, K_VARIABLE_STRING);
        case 1: return KVariable("count", &m_count, K_VARIABLE_UINT);
        case 2: return KVariable("vector", &m_vector, K_VARIABLE_VEC3);
        case 3: return KVariable("texture", &m_texture, K_VARIABLE_TEXTURE_REF);
        case 4: return KVariable("extra", &m_extra, K_VARIABLE_FLOAT);
        // Ids above 4 give the empty descriptor. Id 4 is answered even while the count is 4.
        default: return KVariable();
        }
    }
    static KBehavior* create(KObject3d* owner) { return new FuzzBehavior(owner); }

private:
    KString m_label;
    unsigned int m_count = 0;
    KVector3 m_vector;
    KTextureRef* m_texture = nullptr;
    float m_extra = 0.0f;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool registered = false;
    if (!registered)
    {
        // The engine instance outlives a run, so one registration per process is enough for the
        // "Fuzz" name to be known in later runs.
        KEngine::getInstance()->getBehaviorManager()->addBehavior("Fuzz", 0, FuzzBehavior::create);
        registered = true;
    }
    FuzzTempFile input("in.level", data, size);
    KLevel level;
    if (xmlLevelLoad(input.path(), &level, true))
    {
        FuzzTempFile output("out.level", nullptr, 0);
        xmlLevelSave(&level, output.path());
    }
    // This part runs whether or not the level loaded, as it reads the input file again by itself.
    // Its results are not checked.
    std::vector<KFileReference> references;
    std::string error;
    KFileReferences::readLevel(input.path(), "/project/", &references, &error);
    return 0;
}
