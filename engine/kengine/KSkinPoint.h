// KSkinPoint: the bone influences of one vertex: its index in the submesh and a list of (bone
// index in the armature, weight) links. Up to four links are stored inside the point (no
// allocation, close together for skinning); more are allocated. The point owns its links.
#pragma once

class KSkinPoint
{
public:
    static constexpr unsigned int LOCAL_LINKS = 4;

    KSkinPoint() = default;
    ~KSkinPoint() { clearBonesLinks(); }
    KSkinPoint(const KSkinPoint&) = delete;
    KSkinPoint& operator=(const KSkinPoint&) = delete;

    unsigned int getVertexId() const { return m_vertexId; }
    void setVertexId(unsigned int vertexId) { m_vertexId = vertexId; }

    // Replaces the links by count links of bone 0 and weight 0 (none when memory cannot be had).
    void allocateBonesLinks(unsigned int count);
    void clearBonesLinks();
    unsigned int getBonesNumber() const { return m_bonesNumber; }
    // Arrays of getBonesNumber() values; null when there are no links.
    unsigned short* getBonesIds() { return m_bonesNumber ? m_bonesIds : nullptr; }
    const unsigned short* getBonesIds() const { return m_bonesNumber ? m_bonesIds : nullptr; }
    float* getWeights() { return m_bonesNumber ? m_weights : nullptr; }
    const float* getWeights() const { return m_bonesNumber ? m_weights : nullptr; }

private:
    unsigned int m_vertexId = 0;
    unsigned int m_bonesNumber = 0;
    unsigned short* m_bonesIds = m_localIds;
    float* m_weights = m_localWeights;
    unsigned short m_localIds[LOCAL_LINKS] = {};
    float m_localWeights[LOCAL_LINKS] = {};
};
