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
void ApplyItemTransform(const TElementReader& item, float x, float y, float z) {
    glTranslatef(x, y, z);
    if (item.Has("rotate")) {
        const float rx = item.Float("rotate/x");
        const float ry = item.Float("rotate/y");
        const float rz = item.Float("rotate/z");
        if (rz != 0.0f) glRotatef(rz, 0.0f, 0.0f, 1.0f);
        if (rx != 0.0f) glRotatef(rx, 1.0f, 0.0f, 0.0f);
        if (ry != 0.0f) glRotatef(ry, 0.0f, 1.0f, 0.0f);
    }
    if (item.Has("scale")) {
        float s[3] = {item.Float("scale/x"), item.Float("scale/y"), item.Float("scale/z")};
        for (float& v : s) {
            if (v == 0.0f) v = 1.0f;
        }
        glScalef(s[0], s[1], s[2]);
    }
}

void DrawTexturedPrimitive(const TElementReader& item, void (*draw)()) {
    if (item.Has("texture")) {
        // The id is the one InitTexturesAndObjects wrote; a view drawn before that has none.
        WorldState.CurrentTexture = item.Has("texture/bitmapid") ? item.Int("texture/bitmapid") : 0;
        WorldState.TextureScale = {1.0f, 1.0f, 1.0f};
        item.FloatIf("texture/scale/x", WorldState.TextureScale[0]);
        item.FloatIf("texture/scale/y", WorldState.TextureScale[1]);
        item.FloatIf("texture/scale/z", WorldState.TextureScale[2]);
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

void DrawMeshItem(const TElementReader& item) {
    const std::string name = item.Text("meshname");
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
    if (world && index >= 0 && index < world->ChildCount() &&
        world->ChildAt(index)->FindChild("color")) {
        const TElementReader item = WorldItem(index);
        auto channel = [&item](const char* part, const char* name) {
            return static_cast<float>(item.Int(std::string("color/") + part + "/" + name)) / 255.0f;
        };
        SetMaterial(GL_AMBIENT, channel("ambient", "red"), channel("ambient", "green"),
                    channel("ambient", "blue"), 1.0f);
        SetMaterial(GL_DIFFUSE, channel("diffuse", "red"), channel("diffuse", "green"),
                    channel("diffuse", "blue"), channel("diffuse", "alpha"));
        SetMaterial(GL_SPECULAR, channel("specular", "red"), channel("specular", "green"),
                    channel("specular", "blue"), 1.0f);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS,
                    static_cast<float>(item.Int("color/shininess")) / 255.0f);
        SetMaterial(GL_EMISSION, channel("emission", "red"), channel("emission", "green"),
                    channel("emission", "blue"), 1.0f);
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
        const TElementReader item = WorldItem(index);
        std::string sound;
        // A hidden item's sound still follows its document.
        if (item.TextIf("sound/name", sound) && sound != "none.wav") FollowItemSound(item);

        const std::string type = item.Text("type");
        std::string visible;
        if ((item.TextIf("visible", visible) && visible == "false") || type == "light") continue;
        const float x = item.Float("position/x");
        const float y = item.Float("position/y");
        const float z = item.Float("position/z");
        const float radius = static_cast<size_t>(index) < WorldState.Bounds.size()
                                 ? WorldState.Bounds[static_cast<size_t>(index)].Radius
                                 : 1.0f;
        if (!WorldState.Frustum->SphereInFrustum(radius, x, y, z)) continue;

        glPushMatrix();
        if (WorldState.Selecting) glLoadName(static_cast<GLuint>(item.Int("id")));
        ApplyItemTransform(item, x, y, z);
        if (type == "Plane")
            DrawTexturedPrimitive(item, DrawPlane);
        else if (type == "Cube")
            DrawTexturedPrimitive(item, DrawCube);
        else if (type == "Pyramid")
            DrawTexturedPrimitive(item, DrawPyramid);
        else if (type == "Cylinder")
            DrawTexturedPrimitive(item, DrawCylinder);
        // A trigger is an invisible box for collision; only the editor shows it.
        else if (type == "Trigger" && WorldState.EditorViewMode)
            DrawTexturedPrimitive(item, DrawCube);
        else if (type == "Mesh3ds")
            DrawMeshItem(item);
        WorldState.StatusText = WorldState.GameDescription;
        glPopMatrix();
        if (WorldState.EditorViewMode) DrawCube();
        ++drawn;
    }
    WorldState.ObjectsDrawnText = std::to_string(drawn) + " Objects drawn.";
}
