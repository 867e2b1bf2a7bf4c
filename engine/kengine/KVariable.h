// KVariable: the descriptor through which a behaviour exposes one of its editable values: a kind,
// a name and the address of the value inside the behaviour. The descriptor owns nothing; the name
// and the value belong to the behaviour and stay valid while its variable list is unchanged.
#pragma once

// Variable kinds, fixed by number (level files and the script API use the codes).
enum K_VARIABLE_TYPE : int
{
    K_VARIABLE_NULL = 0,
    K_VARIABLE_BOOL = 1,        // bool
    K_VARIABLE_INT = 2,         // int
    K_VARIABLE_UINT = 3,        // unsigned int
    K_VARIABLE_FLOAT = 4,       // float
    K_VARIABLE_STRING = 5,      // KString
    K_VARIABLE_VEC2 = 6,        // KVector2
    K_VARIABLE_VEC3 = 7,        // KVector3
    K_VARIABLE_VEC4 = 8,        // KVector4
    K_VARIABLE_QUAT = 9,        // KQuaternion
    K_VARIABLE_TEXTURE_REF = 10 // KTextureRef* (the address of the pointer)
};

class KVariable
{
public:
    // The empty descriptor: kind K_VARIABLE_NULL, name "NULL", no address.
    KVariable() = default;
    KVariable(const char* name, void* pointer, K_VARIABLE_TYPE type)
        : m_name(name ? name : "NULL"), m_type(type), m_pointer(pointer) {}

    // Never null.
    const char* getName() const { return m_name; }
    K_VARIABLE_TYPE getType() const { return m_type; }
    // Null for the empty descriptor.
    void* getPointer() const { return m_pointer; }

private:
    const char* m_name = "NULL";
    K_VARIABLE_TYPE m_type = K_VARIABLE_NULL;
    void* m_pointer = nullptr;
};
