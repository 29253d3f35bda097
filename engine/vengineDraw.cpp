// Drawing the scene: materials, the four unit primitives and the per-frame pass over the
// draw order with frustum culling. Geometry goes out in immediate mode every frame, and
// every item value is read again from the world document, which events change.
#include "engine/vengine.h"

#include "engine/vengineAssets.h"
#include "engine/vengineDocs.h"
#include "xml/xml.h"

#include <GL/gl.h>
#include <cmath>

namespace {

constexpr float H = 0.5f; // half the edge of every unit primitive

// Normals equal the positions and are not normalised (GL_NORMALIZE stays off), so lighting
// sees them as they are; texture coordinates follow x and y times the texture scale.
void Vertex(float x, float y, float z) {
    glNormal3f(x, y, z);
    glTexCoord2f(x * WorldState.TextureScale[0], y * WorldState.TextureScale[1]);
    glVertex3f(x, y, z);
}

void Fan(const float (&v)[4][3]) {
    glBegin(GL_TRIANGLE_FAN);
    for (const auto& p : v) Vertex(p[0], p[1], p[2]);
    glEnd();
}

void SetMaterial(GLenum which, float r, float g, float b, float a) {
    const GLfloat value[4] = {r, g, b, a};
    glMaterialfv(GL_FRONT_AND_BACK, which, value);
}

void CylinderCap(float z) {
    glBegin(GL_TRIANGLE_FAN);
    glNormal3f(0.0f, 0.0f, z);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(0.0f, 0.0f, z);
    for (int i = 0; i <= CircleSegments; ++i) {
        const int k = i % CircleSegments;
        Vertex(WorldState.CircleX[k], WorldState.CircleY[k], z);
    }
    glEnd();
}

// Rotation z, then x, then y; components of exactly 0 issue no call.
void ApplyItemTransform(const TItemRecord& item, int index) {
    const std::array<float, 3>& p = item.Position;
    glTranslatef(p[0], p[1], p[2]);
    if (item.HasRotate) {
        const std::array<float, 3>& r = RequireRotate(item, index);
        if (r[2] != 0.0f) glRotatef(r[2], 0.0f, 0.0f, 1.0f);
        if (r[0] != 0.0f) glRotatef(r[0], 1.0f, 0.0f, 0.0f);
        if (r[1] != 0.0f) glRotatef(r[1], 0.0f, 1.0f, 0.0f);
    }
    if (item.HasScale) {
        std::array<float, 3> s = RequireScale(item, index);
        for (float& v : s) {
            if (v == 0.0f) v = 1.0f;
        }
        glScalef(s[0], s[1], s[2]);
    }
}

void DrawTexturedPrimitive(const TItemRecord& item, int index, void (*draw)()) {
    if (item.HasTexture) {
        // The id is the one InitTexturesAndObjects wrote; a view drawn before that has none.
        WorldState.CurrentTexture = RequireBitmapId(item, index);
        WorldState.TextureScale = RequireTextureScale(item, index);
    }
    draw();
    WorldState.CurrentTexture = 0;
}

// The model's box as a wireframe: the two rectangles at its least and greatest z, then the
// four edges between them.
void DrawWireBox(const TVector3f& lo, const TVector3f& hi) {
    for (const float z : {lo[2], hi[2]}) {
        glBegin(GL_LINE_LOOP);
        glVertex3f(lo[0], lo[1], z);
        glVertex3f(hi[0], lo[1], z);
        glVertex3f(hi[0], hi[1], z);
        glVertex3f(lo[0], hi[1], z);
        glEnd();
    }
    glBegin(GL_LINES);
    for (const float x : {lo[0], hi[0]}) {
        for (const float y : {lo[1], hi[1]}) {
            glVertex3f(x, y, lo[2]);
            glVertex3f(x, y, hi[2]);
        }
    }
    glEnd();
}

void DrawMeshItem(const TItemRecord& item, int index) {
    const std::string& name = RequireMeshName(item, index);
    const TAll3DSMesh* model = CachedMesh(name);
    if (!model) return;
    // The item's own colour, untextured: what the model's faces without a material show,
    // instead of whatever the item drawn before left behind.
    ApplyMaterial();
    if (WorldState.EditorViewMode) DrawWireBox(model->BoxMin, model->BoxMax);
    DrawItemMesh(name);
}

} // namespace

void BuildCircleTable() {
    for (int i = 0; i < CircleSegments; ++i) {
        const double angle = i * 0.17453292519943295;
        WorldState.CircleX[i] = static_cast<float>(0.5 * std::sin(angle));
        WorldState.CircleY[i] = static_cast<float>(0.5 * std::cos(angle));
    }
}

void ApplyMaterial() {
    glDisable(GL_TEXTURE_2D);
    const TXMLNode* world = WorldState.World;
    const int index = WorldState.CurrentItem;
    const TItemRecord* item =
        world && index >= 0 && index < world->ChildCount() ? &ItemRecord(index) : nullptr;
    if (item && item->HasColor) {
        const TItemMaterial& m = RequireMaterial(*item, index);
        SetMaterial(GL_AMBIENT, m.Ambient[0], m.Ambient[1], m.Ambient[2], 1.0f);
        SetMaterial(GL_DIFFUSE, m.Diffuse[0], m.Diffuse[1], m.Diffuse[2], m.Diffuse[3]);
        SetMaterial(GL_SPECULAR, m.Specular[0], m.Specular[1], m.Specular[2], 1.0f);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, m.Shininess);
        SetMaterial(GL_EMISSION, m.Emission[0], m.Emission[1], m.Emission[2], 1.0f);
    } else {
        SetMaterial(GL_AMBIENT, 1.0f, 1.0f, 1.0f, 1.0f);
        SetMaterial(GL_DIFFUSE, 1.0f, 1.0f, 1.0f, 1.0f);
        SetMaterial(GL_SPECULAR, 0.0f, 0.0f, 0.0f, 1.0f);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 1.0f);
        SetMaterial(GL_EMISSION, 0.0f, 0.0f, 0.0f, 1.0f);
    }
    if (WorldState.CurrentTexture != 0) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(WorldState.CurrentTexture));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }
}

void DrawPlane() {
    ApplyMaterial();
    Fan({{H, H, H}, {-H, H, H}, {-H, -H, H}, {H, -H, H}});
}

void DrawCube() {
    ApplyMaterial();
    // The cube's fans are listed counter-clockwise from outside, unlike the rest of the scene.
    glFrontFace(GL_CCW);
    Fan({{H, H, H}, {-H, H, H}, {-H, -H, H}, {H, -H, H}});
    Fan({{H, H, -H}, {H, -H, -H}, {-H, -H, -H}, {-H, H, -H}});
    Fan({{-H, H, H}, {-H, H, -H}, {-H, -H, -H}, {-H, -H, H}});
    Fan({{H, H, H}, {H, -H, H}, {H, -H, -H}, {H, H, -H}});
    Fan({{-H, H, -H}, {-H, H, H}, {H, H, H}, {H, H, -H}});
    Fan({{-H, -H, -H}, {H, -H, -H}, {H, -H, H}, {-H, -H, H}});
    glFrontFace(GL_CW);
}

void DrawPyramid() {
    ApplyMaterial();
    glBegin(GL_TRIANGLE_FAN);
    Vertex(0.0f, H, 0.0f);
    Vertex(-H, -H, -H);
    Vertex(H, -H, -H);
    Vertex(H, -H, H);
    Vertex(-H, -H, H);
    Vertex(-H, -H, -H);
    glEnd();
    Fan({{-H, -H, -H}, {H, -H, -H}, {H, -H, H}, {-H, -H, H}});
}

void DrawCylinder() {
    ApplyMaterial();
    glBegin(GL_TRIANGLE_STRIP);
    for (int i = 0; i <= CircleSegments; ++i) {
        const int k = i % CircleSegments;
        Vertex(WorldState.CircleX[k], WorldState.CircleY[k], -H);
        Vertex(WorldState.CircleX[k], WorldState.CircleY[k], H);
    }
    glEnd();
    CylinderCap(H);
    CylinderCap(-H);
}

void DrawScene() {
    PlaceSoundListener();
    if (!WorldState.Frustum) WorldState.Frustum = std::make_unique<TFrustum>();
    WorldState.Frustum->Update();
    int drawn = 0;
    for (const int32_t index : WorldState.DrawOrder) {
        WorldState.CurrentItem = index;
        const TItemRecord& item = ItemRecord(index);
        // A hidden item's sound still follows its document.
        if (item.HasSound) FollowItemSound(item, index);

        const TItemType type = RequireType(item, index);
        if (item.Hidden || type == TItemType::Light) continue;
        const std::array<float, 3>& p = RequirePosition(item, index);
        const float radius = static_cast<size_t>(index) < WorldState.Bounds.size()
                                 ? WorldState.Bounds[static_cast<size_t>(index)].Radius
                                 : 1.0f;
        if (!WorldState.Frustum->SphereInFrustum(radius, p[0], p[1], p[2])) continue;

        glPushMatrix();
        if (WorldState.Selecting) glLoadName(static_cast<GLuint>(RequireId(item, index)));
        ApplyItemTransform(item, index);
        switch (type) {
        case TItemType::Plane: DrawTexturedPrimitive(item, index, DrawPlane); break;
        case TItemType::Cube: DrawTexturedPrimitive(item, index, DrawCube); break;
        case TItemType::Pyramid: DrawTexturedPrimitive(item, index, DrawPyramid); break;
        case TItemType::Cylinder: DrawTexturedPrimitive(item, index, DrawCylinder); break;
        // A trigger is an invisible box for collision; only the editor shows it.
        case TItemType::Trigger:
            if (WorldState.EditorViewMode) DrawTexturedPrimitive(item, index, DrawCube);
            break;
        case TItemType::Mesh: DrawMeshItem(item, index); break;
        default: break;
        }
        if (drawn == 0) WorldState.StatusText = WorldState.GameDescription;
        glPopMatrix();
        if (WorldState.EditorViewMode) DrawCube();
        ++drawn;
    }
    WorldState.ObjectsDrawnText = std::to_string(drawn) + " Objects drawn.";
}
