// The MilkShape 3D ASCII reader. The text is a list of lines: a heading line ("Meshes: 3")
// opens a section that takes the lines after it by count, and anything between sections is
// passed over. Within a line, values are separated by blanks or commas, and a double-quoted
// value is taken whole. Numbers use a decimal point in any locale.
//
// Every count is checked against the lines that remain and every index against what it
// indexes, and any fault refuses the model with the line's number.
#include "assets/gl3dsRead.h"

#include "xml/Strlib.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// The text's lines, split at CR LF, LF or CR; a final line break ends the last line rather
// than starting an empty one.
class TLines {
public:
    explicit TLines(std::string_view text) : Text(text) {
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n' ||
                (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
                ++Total;
        }
        if (!text.empty() && text.back() != '\n' && text.back() != '\r') ++Total;
    }

    size_t Count() const { return Total; }
    size_t Done() const { return Index; }
    size_t Left() const { return Total - Index; }
    // The next line, which must exist.
    std::string_view Next() {
        size_t end = Pos;
        while (end < Text.size() && Text[end] != '\r' && Text[end] != '\n') ++end;
        const std::string_view line = Text.substr(Pos, end - Pos);
        Pos = end;
        if (Pos < Text.size() && Text[Pos] == '\r') ++Pos;
        if (Pos < Text.size() && Text[Pos] == '\n') ++Pos;
        ++Index;
        return line;
    }

private:
    std::string_view Text;
    size_t Pos = 0;
    size_t Index = 0;
    size_t Total = 0;
};

bool IsSeparator(char c) {
    return c == ' ' || c == '\t' || c == ',';
}

std::string WithoutQuotes(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (const char c : s)
        if (c != '"') out += c;
    return out;
}

class TMilkShapeReader {
public:
    TMilkShapeReader(TAll3DSMesh& model, std::string_view text) : M(model), L(text) {}

    void Read() {
        while (L.Left() > 0) {
            // The text's last line is never a heading: a section there would have no lines.
            const bool last = L.Left() == 1;
            const std::string_view line = L.Next();
            if (last) break;
            if (line.starts_with("Frames: "))
                M.FrameCount = HeadingNumber(line, "Frames: ");
            else if (line.starts_with("Frame: "))
                M.CurrentFrame = HeadingNumber(line, "Frame: ");
            else if (line.starts_with("Meshes: "))
                ReadMeshes(SectionCount(line, "Meshes: "));
            else if (line.starts_with("Materials: "))
                ReadMaterials(SectionCount(line, "Materials: "));
            else if (line.starts_with("Bones: "))
                ReadBones(SectionCount(line, "Bones: "));
        }
        Finish();
    }

private:
    TAll3DSMesh& M;
    TLines L;
    size_t LineNumber = 0; // of the line read last, from 1
    std::vector<std::string_view> Items;
    std::vector<int32_t> MeshMaterials; // each mesh's material index, checked at the end

    [[noreturn]] void Refuse(const std::string& why) const {
        RefuseModel("line " + IntToStr(static_cast<int64_t>(LineNumber)) + ": " + why);
    }

    std::string_view Line(const std::string& what) {
        if (L.Left() == 0) {
            LineNumber = L.Count();
            Refuse("the text ends before " + what);
        }
        LineNumber = L.Done() + 1;
        return L.Next();
    }

    // Splits line into Items; refuses it with fewer than needed.
    void Split(std::string_view line, size_t needed, const std::string& what) {
        Items.clear();
        size_t i = 0;
        while (i < line.size()) {
            if (IsSeparator(line[i])) {
                ++i;
            } else if (line[i] == '"') {
                const size_t close = line.find('"', i + 1);
                const size_t end = close == std::string_view::npos ? line.size() : close;
                Items.push_back(line.substr(i + 1, end - i - 1));
                i = end + 1;
            } else {
                const size_t start = i;
                while (i < line.size() && !IsSeparator(line[i]) && line[i] != '"') ++i;
                Items.push_back(line.substr(start, i - start));
            }
        }
        if (Items.size() < needed)
            Refuse(what + " needs " + IntToStr(static_cast<int64_t>(needed)) +
                   " values, the line has " + IntToStr(static_cast<int64_t>(Items.size())));
    }

    int32_t Int(std::string_view text, const std::string& what) const {
        int32_t value = 0;
        if (!TryStrToInt(text, value))
            Refuse(what + ": '" + std::string(text) + "' is not a whole number");
        return value;
    }

    float Float(std::string_view text, const std::string& what) const {
        double value = 0;
        if (!TryStrToFloat(text, value))
            Refuse(what + ": '" + std::string(text) + "' is not a number");
        const auto f = static_cast<float>(value);
        if (!InModelRange(f)) Refuse(what + ": " + std::string(text) + " is out of range");
        return f;
    }

    TVector3f Vector(size_t first, const std::string& what) const {
        return {Float(Items[first], what), Float(Items[first + 1], what),
                Float(Items[first + 2], what)};
    }

    int32_t HeadingNumber(std::string_view line, std::string_view heading) {
        LineNumber = L.Done();
        return Int(Trim(line.substr(heading.size())),
                   std::string(heading.substr(0, heading.size() - 2)));
    }

    // A section's count: not negative, not beyond the limit, and not more than the lines
    // left could hold.
    size_t SectionCount(std::string_view line, std::string_view heading) {
        const int32_t n = HeadingNumber(line, heading);
        const std::string what(heading.substr(0, heading.size() - 2));
        if (n < 0) Refuse(what + ": a negative count");
        if (static_cast<uint32_t>(n) > MaxModelParts)
            Refuse(what + ": more than " + IntToStr(MaxModelParts));
        if (static_cast<size_t>(n) > L.Left())
            Refuse(what + ": " + IntToStr(n) + " do not fit into the " +
                   IntToStr(static_cast<int64_t>(L.Left())) + " lines left");
        return static_cast<size_t>(n);
    }

    // A count line inside a section, checked like a section's; limit bounds it further.
    size_t ListCount(const std::string& what, int64_t limit) {
        const std::string_view line = Line("the count of " + what);
        const int32_t n = Int(Trim(line), "the count of " + what);
        if (n < 0) Refuse(what + ": a negative count");
        if (n > limit) Refuse(what + ": more than " + IntToStr(limit));
        if (static_cast<size_t>(n) > L.Left())
            Refuse(what + ": " + IntToStr(n) + " do not fit into the " +
                   IntToStr(static_cast<int64_t>(L.Left())) + " lines left");
        return static_cast<size_t>(n);
    }

    void ReadMeshes(size_t count) {
        M.Meshes.clear();
        MeshMaterials.clear();
        for (size_t i = 0; i < count; ++i) ReadMesh("mesh " + IntToStr(static_cast<int64_t>(i)));
        M.MeshCount = static_cast<uint32_t>(count);
    }

    void ReadMesh(const std::string& what) {
        T3DSMesh mesh;
        const std::string head = WithoutQuotes(Line(what));
        // The name ends at the first blank; the material index is the line's last value,
        // after the name and the flags.
        mesh.Name = head.substr(0, head.find(' '));
        Split(head, 3, what);
        const int32_t material = Int(Items.back(), what + ": the material index");
        if (material < -1) Refuse(what + ": material index " + IntToStr(material));
        mesh.MaterialNames = {material == -1 ? std::string() : IntToStr(material)};
        const std::string named = "mesh \"" + mesh.Name + "\"";

        // What each line is, for messages: made once per list, not once per line.
        const std::string vertex = "a vertex of " + named;
        const size_t vertices = ListCount(named + "'s vertices", MaxMeshVertices);
        for (size_t v = 0; v < vertices; ++v) {
            Split(Line(vertex), 7, vertex);
            mesh.Vertices.push_back(Vector(1, vertex));
            mesh.TexCoords.push_back({Float(Items[4], vertex), 1.0f - Float(Items[5], vertex)});
            const int32_t bone = Int(Items[6], vertex);
            if (bone < -1) Refuse(vertex + " names bone " + IntToStr(bone));
            mesh.VertexBones.push_back(bone);
        }
        const std::string normal = "a normal of " + named;
        const size_t normals = ListCount(named + "'s normals", MaxMeshVertices);
        for (size_t n = 0; n < normals; ++n) {
            Split(Line(normal), 3, normal);
            mesh.Normals.push_back(Vector(0, normal));
        }
        const std::string triangle = "a triangle of " + named;
        const std::string corner = triangle + ": vertex", cornerNormal = triangle + ": normal";
        const size_t triangles = ListCount(named + "'s triangles", INT32_MAX / 3);
        for (size_t t = 0; t < triangles; ++t) {
            Split(Line(triangle), 7, triangle);
            for (size_t k = 1; k <= 3; ++k)
                mesh.Indices.push_back(Index(Items[k], vertices, corner));
            for (size_t k = 4; k <= 6; ++k)
                mesh.NormalIndices.push_back(Index(Items[k], normals, cornerNormal));
        }
        mesh.VertexCount = static_cast<int32_t>(vertices);
        mesh.IndexCount = static_cast<int32_t>(mesh.Indices.size());
        // material + 1 fits: the index is checked against the materials at the end, and
        // until then kept within the part limit.
        if (material >= static_cast<int32_t>(MaxModelParts))
            Refuse(what + ": material index " + IntToStr(material));
        mesh.FaceMaterials.assign(triangles, static_cast<int16_t>(material + 1));
        M.Meshes.push_back(std::move(mesh));
        MeshMaterials.push_back(material);
    }

    uint16_t Index(std::string_view text, size_t count, const std::string& what) const {
        const int32_t i = Int(text, what);
        if (i < 0 || static_cast<size_t>(i) >= count)
            Refuse(what + " " + IntToStr(i) + " of " + IntToStr(static_cast<int64_t>(count)));
        return static_cast<uint16_t>(i);
    }

    void ReadMaterials(size_t count) {
        M.Materials.assign(1, T3DSMaterial());
        for (size_t i = 0; i < count; ++i) {
            const std::string what = "material " + IntToStr(static_cast<int64_t>(i));
            T3DSMaterial m;
            m.Name = WithoutQuotes(Line(what));
            for (TVector3f* colour : {&m.Ambient, &m.Diffuse, &m.Specular}) {
                Split(Line("a colour of " + what), 3, "a colour of " + what);
                *colour = Vector(0, "a colour of " + what);
            }
            m.AmbientFlag = m.DiffuseFlag = m.SpecularFlag = true;
            // Emissive colour, shininess and transparency are not used.
            for (int skip = 0; skip < 3; ++skip) Line("the rest of " + what);
            m.MapFile = WithoutQuotes(Line("the colour map of " + what));
            m.HasTextureMap = !m.MapFile.empty();
            Line("the alpha map of " + what);
            M.Materials.push_back(std::move(m));
        }
        M.MaterialCount = static_cast<uint32_t>(count);
    }

    void ReadBones(size_t count) {
        M.Bones.clear();
        for (size_t i = 0; i < count; ++i) {
            const std::string what = "bone " + IntToStr(static_cast<int64_t>(i));
            T3DSBone b;
            b.Name = WithoutQuotes(Line(what));
            b.ParentName = WithoutQuotes(Line("the parent of " + what));
            Split(Line("the rest pose of " + what), 7, "the rest pose of " + what);
            b.RestPosition = Vector(1, "the rest pose of " + what);
            b.RestRotation = Vector(4, "the rest pose of " + what);
            ReadKeys(b.PositionKeys, "position keys of bone \"" + b.Name + "\"");
            ReadKeys(b.RotationKeys, "rotation keys of bone \"" + b.Name + "\"");
            M.Bones.push_back(std::move(b));
        }
        M.BoneCount = static_cast<uint32_t>(count);
    }

    void ReadKeys(std::vector<TKey>& keys, const std::string& what) {
        const size_t n = ListCount(what, INT32_MAX);
        for (size_t k = 0; k < n; ++k) {
            Split(Line(what), 4, what);
            TKey key;
            // MilkShape writes times as decimals; the frame is the nearest whole number,
            // halves going to the even one. The range check keeps it well inside int32.
            key.Time = static_cast<int32_t>(HalfToEven(Float(Items[0], what)));
            key.Value = Vector(1, what);
            keys.push_back(key);
        }
    }

    static double HalfToEven(double x) {
        const double down = std::floor(x);
        const double rest = x - down;
        if (rest > 0.5 || (rest == 0.5 && std::fmod(down, 2.0) != 0.0)) return down + 1.0;
        return down;
    }

    // After the last line: indices that point past what came later in the file, the box
    // (in model space), the skeleton, and every bound vertex moved into its bone's space.
    void Finish() {
        for (size_t m = 0; m < M.Meshes.size(); ++m) {
            T3DSMesh& mesh = M.Meshes[m];
            if (MeshMaterials[m] >= static_cast<int32_t>(M.MaterialCount))
                RefuseModel("mesh \"" + mesh.Name + "\" uses material " +
                            IntToStr(MeshMaterials[m]) + " of " + IntToStr(M.MaterialCount));
            for (int32_t& bone : mesh.VertexBones) {
                // Without bones the model is static, whatever its vertices say.
                if (M.Bones.empty())
                    bone = -1;
                else if (bone >= static_cast<int32_t>(M.Bones.size()))
                    RefuseModel("a vertex of mesh \"" + mesh.Name + "\" is bound to bone " +
                                IntToStr(bone) + " of " +
                                IntToStr(static_cast<int64_t>(M.Bones.size())));
            }
        }
        ComputeBoundingBox(M);
        M.SetupBones();
        for (T3DSMesh& mesh : M.Meshes) {
            for (size_t v = 0; v < mesh.Vertices.size(); ++v) {
                const int32_t bone = mesh.VertexBones[v];
                if (bone == -1) continue;
                const clsMatrix& absolute = M.Bones[static_cast<size_t>(bone)].Absolute;
                absolute.InverseTranslateVector(mesh.Vertices[v].data());
                absolute.InverseRotateVector(mesh.Vertices[v].data());
            }
        }
    }
};

} // namespace

void ReadMilkShape(TAll3DSMesh& model, std::string_view text) {
    TMilkShapeReader(model, text).Read();
}
