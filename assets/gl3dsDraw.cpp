// Drawing a model with OpenGL 1.1: triangle by triangle in file order, switching material
// state only where a triangle's material differs from the one before it, every bound vertex
// moved by its bone's current placement. Drawing leaves the last material, the bound texture
// and the texturing switch as they are, for whatever is drawn next.
#include "assets/gl3ds.h"

#include "render/GLSubset.h"

namespace {

TMeshDrawPath Path = TMeshDrawPath::MaterialRuns;

// Reused from mesh to mesh and frame to frame, so drawing allocates nothing once warm.
std::vector<TVector3f> Placed;
std::vector<int32_t> VertexNormal;
std::vector<GLfloat> Arrays; // per vertex: texture coordinate, normal, position

void SetFrontMaterial(GLenum which, const TVector3f& c) {
    const GLfloat value[4] = {c[0], c[1], c[2], 1.0f};
    glMaterialfv(GL_FRONT, which, value);
}

// The triangles from first up to the next whose material differs; the material is applied
// when it differs from current. A mesh without materials is one run that applies nothing.
int32_t NextRun(const TAll3DSMesh& model, const T3DSMesh& mesh, int32_t first, int16_t& current) {
    const int32_t count = mesh.TriangleCount();
    if (!mesh.HasMaterials()) return count;
    const int16_t m = mesh.FaceMaterials[static_cast<size_t>(first)];
    if (m != current) {
        current = m;
        if (m != 0) model.Materials[static_cast<size_t>(m)].ApplyMaterial();
    }
    int32_t end = first + 1;
    while (end < count && mesh.FaceMaterials[static_cast<size_t>(end)] == m) ++end;
    return end;
}

// The reference: one immediate-mode primitive per triangle, each corner skinned as it is
// sent.
void DrawPerTriangle(const TAll3DSMesh& model, const T3DSMesh& mesh) {
    int16_t current = 0;
    for (int32_t first = 0; first < mesh.TriangleCount();) {
        const int32_t end = NextRun(model, mesh, first, current);
        for (int32_t t = first; t < end; ++t) {
            glBegin(GL_TRIANGLES);
            for (size_t k = 0; k < 3; ++k) {
                const size_t corner = static_cast<size_t>(t) * 3 + k;
                const uint16_t index = mesh.Indices[corner];
                glNormal3fv(mesh.Normals[mesh.NormalIndices[corner]].data());
                const TTexCoord& uv = mesh.TexCoords[index];
                glTexCoord2f(uv.U, uv.V);
                glVertex3fv(model.PlacedVertex(mesh, index).data());
            }
            glEnd();
        }
        first = end;
    }
}

// Whether every corner that uses a vertex also uses the same normal (always so in 3DS
// models, where normals are per vertex); VertexNormal then holds each vertex's normal index,
// -1 for a vertex no triangle uses.
bool NormalsPerVertex(const T3DSMesh& mesh) {
    VertexNormal.assign(mesh.Vertices.size(), -1);
    for (size_t c = 0; c < mesh.Indices.size(); ++c) {
        int32_t& normal = VertexNormal[mesh.Indices[c]];
        if (normal == -1)
            normal = mesh.NormalIndices[c];
        else if (normal != mesh.NormalIndices[c])
            return false;
    }
    return true;
}

void PutVertex(GLfloat*& out, const TTexCoord& uv, const TVector3f& n, const TVector3f& v) {
    *out++ = uv.U;
    *out++ = uv.V;
    *out++ = n[0];
    *out++ = n[1];
    *out++ = n[2];
    *out++ = v[0];
    *out++ = v[1];
    *out++ = v[2];
}

// The same triangles in the same order from vertex arrays, each run of one material a single
// draw call. Each vertex is skinned once; where normals are per vertex, each also goes through
// GL's vertex stage once and the triangles index it, otherwise every corner is its own vertex.
void DrawMaterialRuns(const TAll3DSMesh& model, const T3DSMesh& mesh) {
    model.PlaceVertices(mesh, Placed);
    const bool indexed = NormalsPerVertex(mesh);
    const size_t count = indexed ? mesh.Vertices.size() : mesh.Indices.size();
    Arrays.resize(count * 8);
    GLfloat* out = Arrays.data();
    const TVector3f none{};
    for (size_t i = 0; i < count; ++i) {
        if (indexed) {
            const int32_t n = VertexNormal[i];
            PutVertex(out, mesh.TexCoords[i], n < 0 ? none : mesh.Normals[static_cast<size_t>(n)],
                      Placed[i]);
        } else {
            const uint16_t v = mesh.Indices[i];
            PutVertex(out, mesh.TexCoords[v], mesh.Normals[mesh.NormalIndices[i]], Placed[v]);
        }
    }
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glInterleavedArrays(GL_T2F_N3F_V3F, 0, Arrays.data());
    int16_t current = 0;
    for (int32_t first = 0; first < mesh.TriangleCount();) {
        const int32_t end = NextRun(model, mesh, first, current);
        if (indexed)
            glDrawElements(GL_TRIANGLES, (end - first) * 3, GL_UNSIGNED_SHORT,
                           mesh.Indices.data() + static_cast<size_t>(first) * 3);
        else
            glDrawArrays(GL_TRIANGLES, first * 3, (end - first) * 3);
        first = end;
    }
    glPopClientAttrib();
}

} // namespace

void SetMeshDrawPath(TMeshDrawPath path) {
    Path = path;
}

TMeshDrawPath MeshDrawPath() {
    return Path;
}

void T3DSMaterial::ApplyMaterial() const {
    glDisable(GL_TEXTURE_2D);
    SetFrontMaterial(GL_AMBIENT, AmbientFlag ? Ambient : Diffuse);
    SetFrontMaterial(GL_DIFFUSE, Diffuse);
    SetFrontMaterial(GL_SPECULAR, Specular);
    glMaterialf(GL_FRONT, GL_SHININESS, 1.0f);
    SetFrontMaterial(GL_EMISSION, {0.0f, 0.0f, 0.0f});
    // A texture that did not load leaves the material untextured.
    if (HasTextureMap && TextureId != 0) {
        glBindTexture(GL_TEXTURE_2D, TextureId);
        glEnable(GL_TEXTURE_2D);
    }
}

void TAll3DSMesh::DrawModel() const {
    glPushMatrix();
    for (size_t m = 0; m < DrawnMeshes(); ++m) DrawMesh(Meshes[m]);
    glPopMatrix();
}

void TAll3DSMesh::DrawMesh(const T3DSMesh& mesh) const {
    glPushMatrix();
    if (Path == TMeshDrawPath::PerTriangle)
        DrawPerTriangle(*this, mesh);
    else
        DrawMaterialRuns(*this, mesh);
    glPopMatrix();
}
