// The model: loading by format, the bounding box, the skeleton and the animation step.
#include "assets/gl3ds.h"

#include "assets/gl3dsRead.h"
#include "common/Errors.h"
#include "xml/Strlib.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace {

// A bone's rotation (x applied first, then y, then z) with its position as translation.
clsMatrix BoneMatrix(const TVector3f& position, const TVector3f& angles) {
    clsMatrix m;
    m.SetRotationRadians(angles[0], angles[1], angles[2]);
    m.SetTranslation(position[0], position[1], position[2]);
    return m;
}

// The keys' value at frame: the first key whose time is not below the frame (or the last
// key) and the one before it give a straight line through both, which also carries on past
// the last key.
TVector3f KeyValue(const std::vector<TKey>& keys, int32_t frame) {
    size_t j = 0;
    while (j + 1 < keys.size() && keys[j].Time < frame) ++j;
    if (j == 0) return keys[0].Value;
    const TKey& a = keys[j - 1];
    const TKey& b = keys[j];
    const int64_t span = int64_t{b.Time} - a.Time;
    // Only past the last key can two keys be out of order or share a time; the later key
    // then holds instead of a division by zero.
    if (span <= 0) return b.Value;
    const float t = static_cast<float>(int64_t{frame} - a.Time) / static_cast<float>(span);
    TVector3f v;
    for (int k = 0; k < 3; ++k) v[k] = a.Value[k] + t * (b.Value[k] - a.Value[k]);
    return v;
}

} // namespace

void RefuseModel(const std::string& why) {
    throw EDamagedData(why);
}

bool InModelRange(float value) {
    return std::isfinite(value) && std::fabs(value) <= MaxModelNumber;
}

void ComputeBoundingBox(TAll3DSMesh& model) {
    model.BoxMin = {0.0f, 0.0f, 0.0f};
    model.BoxMax = {0.0f, 0.0f, 0.0f};
    for (size_t m = 0; m < model.DrawnMeshes(); ++m) {
        const T3DSMesh& mesh = model.Meshes[m];
        for (const uint16_t index : mesh.Indices) {
            const TVector3f& v = mesh.Vertices[index];
            for (int k = 0; k < 3; ++k) {
                model.BoxMin[k] = std::min(model.BoxMin[k], v[k]);
                model.BoxMax[k] = std::max(model.BoxMax[k], v[k]);
            }
        }
    }
}

int32_t TAll3DSMesh::FormatOf(const std::string& entryName) {
    const std::string_view name(entryName);
    const bool text = name.size() >= 4 && LowerCase(name.substr(name.size() - 4)) == ".txt";
    return text ? FormatMilkShape : Format3DS;
}

void TAll3DSMesh::Clear() {
    Meshes.clear();
    Materials.assign(1, T3DSMaterial());
    Bones.clear();
    BoxMin = BoxMax = {0.0f, 0.0f, 0.0f};
    Version = 0;
    MeshCount = MaterialCount = BoneCount = 0;
    FrameCount = CurrentFrame = 0;
}

void TAll3DSMesh::LoadModel(TStream& stream) {
    const int64_t left = stream.Size() - stream.Position();
    std::vector<uint8_t> bytes(static_cast<size_t>(left > 0 ? left : 0));
    bytes.resize(
        static_cast<size_t>(stream.Read(bytes.data(), static_cast<int64_t>(bytes.size()))));
    Clear();
    try {
        if (Format == Format3DS) {
            Name.clear();
            Read3DS(*this, bytes);
        } else if (Format == FormatMilkShape) {
            ReadMilkShape(
                *this, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        }
    } catch (...) {
        Clear();
        throw;
    }
}

void TAll3DSMesh::SetupBones() {
    for (size_t i = 0; i < Bones.size(); ++i) {
        T3DSBone& bone = Bones[i];
        bone.Parent = -1;
        if (!bone.ParentName.empty()) {
            for (size_t p = 0; p < Bones.size(); ++p) {
                if (!SameText(Bones[p].Name, bone.ParentName)) continue;
                // A parent after its child (or the bone itself) would be placed from a
                // matrix not yet made for this step.
                if (p >= i)
                    RefuseModel("bone \"" + bone.Name + "\" names as its parent \"" +
                                bone.ParentName + "\", which does not come before it");
                bone.Parent = static_cast<int32_t>(p);
                break;
            }
        }
        bone.Absolute = BoneMatrix(bone.RestPosition, bone.RestRotation);
        if (bone.Parent >= 0) {
            clsMatrix absolute = Bones[static_cast<size_t>(bone.Parent)].Absolute;
            absolute.Multiply(bone.Absolute);
            bone.Absolute = absolute;
        }
    }
}

void TAll3DSMesh::AdvanceAnimation() {
    // Wider arithmetic: a file may start at the largest frame number there is.
    const int64_t next = int64_t{CurrentFrame} + 1;
    CurrentFrame = next > FrameCount ? 1 : static_cast<int32_t>(next);
    for (T3DSBone& bone : Bones) {
        clsMatrix local = BoneMatrix(bone.RestPosition, bone.RestRotation);
        // A bone without keys of both kinds holds its rest pose.
        if (!bone.PositionKeys.empty() && !bone.RotationKeys.empty())
            local.Multiply(BoneMatrix(KeyValue(bone.PositionKeys, CurrentFrame),
                                      KeyValue(bone.RotationKeys, CurrentFrame)));
        // Parents come before their children (SetupBones), so the parent is already placed
        // for this frame.
        if (bone.Parent >= 0) {
            clsMatrix absolute = Bones[static_cast<size_t>(bone.Parent)].Absolute;
            absolute.Multiply(local);
            bone.Absolute = absolute;
        } else {
            bone.Absolute = local;
        }
    }
}

TVector3f TAll3DSMesh::PlacedVertex(const T3DSMesh& mesh, size_t index) const {
    TVector3f v = mesh.Vertices[index];
    if (!mesh.VertexBones.empty()) {
        const int32_t bone = mesh.VertexBones[index];
        if (bone != -1) {
            const clsMatrix& absolute = Bones[static_cast<size_t>(bone)].Absolute;
            absolute.RotateVector(v.data());
            absolute.TranslateVector(v.data());
        }
    }
    return v;
}

void TAll3DSMesh::PlaceVertices(const T3DSMesh& mesh, std::vector<TVector3f>& placed) const {
    placed.resize(mesh.Vertices.size());
    for (size_t i = 0; i < placed.size(); ++i) placed[i] = PlacedVertex(mesh, i);
}

size_t TAll3DSMesh::DrawnMeshes() const {
    return std::min<size_t>(MeshCount, Meshes.size());
}
