// KInput: the editor's input service: 129 named keys with the four-state cycle idle, pressed,
// held, released; 27 named axes (only "MOUSE_WHEEL" is reset by flush); named integer
// properties; ten touch slots. Only the create operations add names; unknown names change
// nothing and read as idle or 0. The context owns its maps; flushAxes points into axes, whose
// nodes never move.
#pragma once

#include "KInputContext.h"
#include "KVector2.h"

#include <map>
#include <string>
#include <vector>

class KInput : public KInputContext
{
public:
    KInput();
    ~KInput() override {}

    void createKey(const char* name) override;
    void createAxis(const char* name, bool flush) override;
    void createProperty(const char* name) override;
    void downKey(const char* name) override;
    void upKey(const char* name) override;
    void setAxis(const char* name, float value) override;
    void setProperty(const char* name, int value) override;
    bool isKeyPressed(const char* name) const override;
    bool onKeyDown(const char* name) const override;
    bool onKeyUp(const char* name) const override;
    float getAxis(const char* name) const override;
    int getProperty(const char* name) const override;
    void beginTouch(unsigned int touchId, const KVector2& touchPoint) override;
    void updateTouch(unsigned int touchId, const KVector2& touchPoint) override;
    void endTouch(unsigned int touchId, const KVector2& touchPoint) override;
    void cancelTouch(unsigned int touchId, const KVector2& touchPoint) override;
    KVector2 getTouchPosition(unsigned int touchId) const override;
    KVector2 getLastTouchPosition(unsigned int touchId) const override;
    K_TOUCH_PHASE getTouchPhase(unsigned int touchId) const override;
    void flush() override;

    // Every pressed or held key becomes released (the viewport lost the focus, so no key-up
    // will come for them).
    void releaseAllKeys();

    unsigned int getKeysNumber() const { return (unsigned int)m_keys.size(); }
    unsigned int getAxesNumber() const { return (unsigned int)m_axes.size(); }
    // -1 for an unknown key.
    int getKeyState(const char* name) const;

private:
    struct Touch
    {
        int phase = K_TOUCH_NONE;
        KVector2 position;
        KVector2 lastPosition;
    };
    void moveTouch(unsigned int touchId, const KVector2& touchPoint, int phase);

    std::map<std::string, int> m_keys;
    std::map<std::string, float> m_axes;
    std::map<std::string, int> m_properties;
    std::map<unsigned int, Touch> m_touches;
    std::vector<float*> m_flushAxes;
};
