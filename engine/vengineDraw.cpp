// Drawing the scene: materials, the four unit primitives and the per-frame pass over the
// draw order with frustum culling. Geometry goes out in immediate mode every frame, and
// every item value is read again from the world document, which events change.
#include "engine/vengine.h"

#include "engine/vengineAssets.h"
#include "engine/vengineDocs.h"
#include "xml/xml.h"

#include "render/GLSubset.h"
#include <cmath>

namespace {

constexpr float H = 0.5f; // half the edge of every unit primitive

// An item's placement done on the processor, so that items follow each other without a
// matrix change (the software rasteriser draws what it has and starts anew at every
// change): position A (s v) + t, normal A (v / s). That is what the matrix stack does with
// the same translation, rotations and scale, normals staying unnormalised.
struct TPlacement {
    std::array<float, 9> A{1, 0, 0, 0, 1, 0, 0, 0, 1}; // rotation, rows
    std::array<float, 3> S{1, 1, 1};
    std::array<float, 3> T{0, 0, 0};
};

// What DrawScene knows about the GL state during its pass over the items, so that the items
// do not repeat state changes that change nothing in the picture: for the software
// rasteriser every such change costs about as much as drawing the item.
struct TScenePass {
    bool Active = false;
    // The item being drawn when it is placed on the processor.
    const TPlacement* Placement = nullptr;
    // Texturing on and the texture bound, as ApplyMaterial last left them in this pass.
    bool TextureKnown = false;
    bool TextureOn = false;
    int32_t BoundTexture = -1; // -1: not known
    // Whether front faces are told from back faces at all (culling, two-sided lighting,
    // polygon modes that differ); without that, the cube's winding changes nothing.
    bool FacingMatters = true;
    // The material last set by ApplyMaterial in this pass.
    bool MaterialKnown = false;
    TItemMaterial Material;
    // During the pass the diffuse colour tracks the current colour: a colour is a vertex
    // value, so items that differ only in it follow each other without a material change.
    bool DiffuseByColour = false;
    std::array<float, 4> ColourBefore{1, 1, 1, 1};
};
TScenePass Pass;

bool FacingMatters() {
    GLboolean twoSided = GL_FALSE;
    glGetBooleanv(GL_LIGHT_MODEL_TWO_SIDE, &twoSided);
    GLint modes[2] = {GL_FILL, GL_FILL};
    glGetIntegerv(GL_POLYGON_MODE, modes);
    return glIsEnabled(GL_CULL_FACE) || twoSided || modes[0] != modes[1];
}

// Only where lighting is on: unlit, the colour would show instead of the current colour.
void BeginDiffuseByColour() {
    if (!glIsEnabled(GL_LIGHTING)) return;
    glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    Pass.DiffuseByColour = true;
}

// Leaves the material as the last item set it and the current colour as it was, as if every
// item had set its diffuse colour as a material.
void EndDiffuseByColour() {
    if (!Pass.DiffuseByColour) return;
    glDisable(GL_COLOR_MATERIAL);
    if (Pass.MaterialKnown)
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, Pass.Material.Diffuse.data());
    glColor4fv(Pass.ColourBefore.data());
    Pass.DiffuseByColour = false;
}

// Ends the pass however DrawScene is left.
struct TScenePassScope {
    TScenePassScope() {
        Pass = TScenePass();
        Pass.FacingMatters = FacingMatters();
        Pass.Active = true;
        glGetFloatv(GL_CURRENT_COLOR, Pass.ColourBefore.data());
        BeginDiffuseByColour();
    }
    ~TScenePassScope() {
        EndDiffuseByColour();
        Pass = TScenePass();
    }
    TScenePassScope(const TScenePassScope&) = delete;
    TScenePassScope& operator=(const TScenePassScope&) = delete;
};

// White, as an item without colour is drawn.
const TItemMaterial Plain = {{1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, 1.0f};

void Corner(float nx, float ny, float nz, float s, float t, float x, float y, float z) {
    const TPlacement* p = Pass.Placement;
    if (!p) {
        glNormal3f(nx, ny, nz);
        glTexCoord2f(s, t);
        glVertex3f(x, y, z);
        return;
    }
    const std::array<float, 9>& a = p->A;
    nx /= p->S[0], ny /= p->S[1], nz /= p->S[2];
    glNormal3f(a[0] * nx + a[1] * ny + a[2] * nz, a[3] * nx + a[4] * ny + a[5] * nz,
               a[6] * nx + a[7] * ny + a[8] * nz);
    glTexCoord2f(s, t);
    x *= p->S[0], y *= p->S[1], z *= p->S[2];
    glVertex3f(a[0] * x + a[1] * y + a[2] * z + p->T[0], a[3] * x + a[4] * y + a[5] * z + p->T[1],
               a[6] * x + a[7] * y + a[8] * z + p->T[2]);
}

// Normals equal the positions and are not normalised (GL_NORMALIZE stays off), so lighting
// sees them as they are; texture coordinates follow x and y times the texture scale.
void Vertex(float x, float y, float z) {
    Corner(x, y, z, x * WorldState.TextureScale[0], y * WorldState.TextureScale[1], x, y, z);
}

void Fan(const float (&v)[4][3]) {
    glBegin(GL_TRIANGLE_FAN);
    for (const auto& p : v) Vertex(p[0], p[1], p[2]);
    glEnd();
}

void SetMaterial(const TItemMaterial& m) {
    if (Pass.Active) {
        if (Pass.MaterialKnown && Pass.Material == m) return;
        if (Pass.DiffuseByColour) {
            const bool known = Pass.MaterialKnown;
            const TItemMaterial& was = Pass.Material;
            if (!known || was.Ambient != m.Ambient)
                glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, m.Ambient.data());
            if (!known || was.Specular != m.Specular)
                glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, m.Specular.data());
            if (!known || was.Shininess != m.Shininess)
                glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, m.Shininess);
            if (!known || was.Emission != m.Emission)
                glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, m.Emission.data());
            glColor4fv(m.Diffuse.data());
            Pass.Material = m;
            Pass.MaterialKnown = true;
            return;
        }
        Pass.Material = m;
        Pass.MaterialKnown = true;
    }
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, m.Ambient.data());
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, m.Diffuse.data());
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, m.Specular.data());
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, m.Shininess);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, m.Emission.data());
}

void CylinderCap(float z) {
    glBegin(GL_TRIANGLE_FAN);
    Corner(0.0f, 0.0f, z, 0.0f, 0.0f, 0.0f, 0.0f, z);
    for (int i = 0; i <= CircleSegments; ++i) {
        const int k = i % CircleSegments;
        Vertex(WorldState.CircleX[k], WorldState.CircleY[k], z);
    }
    glEnd();
}

// Product of rows-matrices a b.
std::array<float, 9> Times(const std::array<float, 9>& a, const std::array<float, 9>& b) {
    std::array<float, 9> m{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r * 3 + c] = a[r * 3] * b[c] + a[r * 3 + 1] * b[3 + c] + a[r * 3 + 2] * b[6 + c];
    return m;
}

// A rotation by degrees about axis 0 (x), 1 (y) or 2 (z), as glRotatef builds it.
std::array<float, 9> Rotation(float degrees, int axis) {
    const double radians = degrees * 3.14159265358979323846 / 180.0;
    const auto s = static_cast<float>(std::sin(radians));
    const auto c = static_cast<float>(std::cos(radians));
    if (axis == 0) return {1, 0, 0, 0, c, -s, 0, s, c};
    if (axis == 1) return {c, 0, s, 0, 1, 0, -s, 0, c};
    return {c, -s, 0, s, c, 0, 0, 0, 1};
}

// The same transform as ApplyItemTransform, for placing the item on the processor.
TPlacement ItemPlacement(const TItemRecord& item, int index) {
    TPlacement p;
    p.T = item.Position;
    if (item.HasRotate) {
        const std::array<float, 3>& r = RequireRotate(item, index);
        if (r[2] != 0.0f) p.A = Times(p.A, Rotation(r[2], 2));
        if (r[0] != 0.0f) p.A = Times(p.A, Rotation(r[0], 0));
        if (r[1] != 0.0f) p.A = Times(p.A, Rotation(r[1], 1));
    }
    if (item.HasScale) {
        p.S = RequireScale(item, index);
        for (float& v : p.S) {
            if (v == 0.0f) v = 1.0f;
        }
    }
    return p;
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
    // The model sets its own materials, diffuse colours included.
    const bool byColour = Pass.DiffuseByColour;
    EndDiffuseByColour();
    if (WorldState.EditorViewMode) DrawWireBox(model->BoxMin, model->BoxMax);
    DrawItemMesh(name, !item.AnimationStopped);
    // The model's own materials and textures are in place now.
    Pass.MaterialKnown = false;
    Pass.TextureKnown = false;
    Pass.BoundTexture = -1;
    if (byColour) BeginDiffuseByColour();
}

} // namespace

void BuildCircleTable() {
    for (int i = 0; i < CircleSegments; ++i) {
        const double angle = i * 0.17453292519943295;
        WorldState.CircleX[i] = static_cast<float>(0.5 * std::sin(angle));
        WorldState.CircleY[i] = static_cast<float>(0.5 * std::cos(angle));
    }
}

// Texturing off, or on with the texture bound and repeating.
void SetTexture(int32_t id) {
    const bool on = id != 0;
    if (!Pass.Active || !Pass.TextureKnown || Pass.TextureOn != on) {
        if (on)
            glEnable(GL_TEXTURE_2D);
        else
            glDisable(GL_TEXTURE_2D);
    }
    if (on && (!Pass.Active || Pass.BoundTexture != id)) {
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(id));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }
    if (!Pass.Active) return;
    Pass.TextureKnown = true;
    Pass.TextureOn = on;
    if (on) Pass.BoundTexture = id;
}

void ApplyMaterial() {
    const TXMLNode* world = WorldState.World;
    const int index = WorldState.CurrentItem;
    const TItemRecord* item =
        world && index >= 0 && index < world->ChildCount() ? &ItemRecord(index) : nullptr;
    SetMaterial(item && item->HasColor ? RequireMaterial(*item, index) : Plain);
    SetTexture(WorldState.CurrentTexture);
}

void DrawPlane() {
    ApplyMaterial();
    Fan({{H, H, H}, {-H, H, H}, {-H, -H, H}, {H, -H, H}});
}

void DrawCube() {
    ApplyMaterial();
    // The cube's fans are listed counter-clockwise from outside, unlike the rest of the scene.
    const bool turn = !Pass.Active || Pass.FacingMatters;
    if (turn) glFrontFace(GL_CCW);
    Fan({{H, H, H}, {-H, H, H}, {-H, -H, H}, {H, -H, H}});
    Fan({{H, H, -H}, {H, -H, -H}, {-H, -H, -H}, {-H, H, -H}});
    Fan({{-H, H, H}, {-H, H, -H}, {-H, -H, -H}, {-H, -H, H}});
    Fan({{H, H, H}, {H, -H, H}, {H, -H, -H}, {H, H, -H}});
    Fan({{-H, H, -H}, {-H, H, H}, {H, H, H}, {H, H, -H}});
    Fan({{-H, -H, -H}, {H, -H, -H}, {H, -H, H}, {-H, -H, H}});
    if (turn) glFrontFace(GL_CW);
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
    const TScenePassScope pass;
    int drawn = 0;
    for (const int32_t index : WorldState.DrawOrder) {
        WorldState.CurrentItem = index;
        const TItemRecord& item = ItemRecord(index);
        // A hidden item's sound still follows its document.
        if (item.HasSound && !WorldState.PickWarmUp) FollowItemSound(item, index);

        const TItemType type = RequireType(item, index);
        if (item.Hidden || type == TItemType::Light) continue;
        const std::array<float, 3>& p = RequirePosition(item, index);
        const float radius = static_cast<size_t>(index) < WorldState.Bounds.size()
                                 ? WorldState.Bounds[static_cast<size_t>(index)].Radius
                                 : 1.0f;
        if (!WorldState.Frustum->SphereInFrustum(radius, p[0], p[1], p[2])) continue;

        // Selection needs a name per item, which ends the batch anyway; meshes draw with the
        // matrix stack.
        const bool placed = !WorldState.Selecting && type != TItemType::Mesh;
        TPlacement placement;
        if (placed) {
            placement = ItemPlacement(item, index);
            Pass.Placement = &placement;
        } else {
            glPushMatrix();
            if (WorldState.Selecting) glLoadName(static_cast<GLuint>(RequireId(item, index)));
            ApplyItemTransform(item, index);
        }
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
        if (placed)
            Pass.Placement = nullptr;
        else
            glPopMatrix();
        ++drawn;
    }
    WorldState.ObjectsDrawnText = std::to_string(drawn) + " Objects drawn.";
}
