// KSkinData: the skinning table of a submesh: one KSkinPoint per influenced vertex. Vertices
// without a point are not moved by skinning. The submesh owns its skin data; the skin data owns
// its points.
#pragma once

#include <memory>

class KSkinPoint;

class KSkinData
{
public:
    KSkinData();
    ~KSkinData();
    KSkinData(const KSkinData&) = delete;
    KSkinData& operator=(const KSkinData&) = delete;

    // Frees the points and makes count fresh ones (vertex 0, no links); returns them (null, and
    // no points, for 0 or when memory cannot be had).
    KSkinPoint* allocPoints(unsigned int count);
    void clearPoints();
    unsigned int getPointsNumber() const { return m_pointsNumber; }
    // The array of getPointsNumber() points; null when there is none.
    KSkinPoint* getPoints() const { return m_points.get(); }
    // Null when index is out of range.
    KSkinPoint* getPoint(unsigned int index) const;

private:
    unsigned int m_pointsNumber = 0;
    std::unique_ptr<KSkinPoint[]> m_points;
};
