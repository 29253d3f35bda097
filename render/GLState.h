// The part of OpenGL 1.1 the kit draws with, done on the processor: the matrix stacks, the
// current vertex attributes, per-vertex lighting with one light, and selection. What it turns
// into pixels is left to a back end: triangles and lines already in clip space, with their
// lit colour and texture coordinates. The browser has no OpenGL 1.1, only a shader API; the
// desktop never uses this class.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

using TVec4 = std::array<float, 4>;
// Column-major, as OpenGL keeps its matrices.
using TMat4 = std::array<float, 16>;

// One vertex as the back end draws it.
struct TGLVertex {
    TVec4 Clip;
    TVec4 Colour;
    float S = 0.0f, T = 0.0f;
};

// Geometry sharing one texture state, in drawing order.
struct TGLBatch {
    bool Lines = false;
    bool Textured = false;
    uint32_t Texture = 0;
    std::vector<TGLVertex> Vertices;
};

class TGLState {
public:
    TGLState();

    // Matrices (modes are GL_MODELVIEW and GL_PROJECTION).
    void MatrixMode(uint32_t mode);
    uint32_t CurrentMatrixMode() const { return Mode; }
    void LoadIdentity();
    void LoadMatrix(const TMat4& m);
    void MultMatrix(const TMat4& m);
    void PushMatrix();
    void PopMatrix();
    void Translate(float x, float y, float z);
    void Rotate(float degrees, float x, float y, float z);
    void Scale(float x, float y, float z);
    void Ortho(double l, double r, double b, double t, double n, double f);
    void Perspective(double fovy, double aspect, double n, double f);
    void PickMatrix(double x, double y, double w, double h, const int32_t viewport[4]);
    const TMat4& ModelView() const { return ModelViewStack.back(); }
    const TMat4& Projection() const { return ProjectionStack.back(); }

    // Vertex attributes and primitives.
    void Colour(float r, float g, float b, float a);
    const TVec4& CurrentColour() const { return Current; }
    void Normal(float x, float y, float z) { CurrentNormal = {x, y, z, 0.0f}; }
    void TexCoord(float s, float t) { CurrentS = s, CurrentT = t; }
    void Begin(uint32_t mode);
    void Vertex(float x, float y, float z);
    void End();

    // Capabilities this class implements (lighting, light 0, colour material, texturing,
    // face culling as a flag only); the caller passes every other one on.
    static bool Handles(uint32_t cap);
    void SetEnabled(uint32_t cap, bool on);
    bool IsEnabled(uint32_t cap) const;
    void BindTexture(uint32_t id) { Texture = id; }

    void Light(uint32_t pname, const float* v);
    void Material(uint32_t pname, const float* v);
    void ColourMaterial(uint32_t face, uint32_t mode);

    // Selection: hit records as OpenGL writes them (names count, minimum and maximum depth
    // scaled to 32 bits, the names).
    void SelectBuffer(int32_t size, uint32_t* buffer);
    // Returns what glRenderMode returns: the hit count when leaving selection, -1 on overflow.
    int32_t RenderMode(uint32_t mode);
    bool Selecting() const { return Select; }
    void InitNames();
    void PushName(uint32_t name);
    void PopName();
    void LoadName(uint32_t name);

    // The geometry drawn since the last take, in batches; the back end draws and clears it.
    std::vector<TGLBatch>& Pending() { return Batches; }
    bool HasPending() const { return !Batches.empty(); }

private:
    TMat4& Top();
    void MatricesChanged() { NormalMatrixValid = false; }
    TVec4 Lit(const TVec4& eye, const TVec4& normal) const;
    void Emit(const std::vector<TGLVertex>& v, const std::vector<uint16_t>& order, bool lines);
    void SelectPrimitive(const TGLVertex* v, int count);
    void WriteHitRecord();

    uint32_t Mode;
    std::vector<TMat4> ModelViewStack, ProjectionStack;
    std::array<float, 9> NormalMatrix{};
    bool NormalMatrixValid = false;

    TVec4 Current{1.0f, 1.0f, 1.0f, 1.0f};
    TVec4 CurrentNormal{0.0f, 0.0f, 1.0f, 0.0f};
    float CurrentS = 0.0f, CurrentT = 0.0f;
    uint32_t Primitive = 0;
    bool InPrimitive = false;
    std::vector<TGLVertex> Corners;
    std::vector<uint16_t> Order;

    bool Lighting = false, Light0 = false, ColourMaterialOn = false, Texturing = false,
         CullFace = false;
    uint32_t Texture = 0;
    uint32_t ColourMaterialMode;
    TVec4 LightPosition{0.0f, 0.0f, 1.0f, 0.0f}, LightAmbient{0.0f, 0.0f, 0.0f, 1.0f},
        LightDiffuse{1.0f, 1.0f, 1.0f, 1.0f}, LightSpecular{1.0f, 1.0f, 1.0f, 1.0f};
    TVec4 ModelAmbient{0.2f, 0.2f, 0.2f, 1.0f};
    TVec4 MatAmbient{0.2f, 0.2f, 0.2f, 1.0f}, MatDiffuse{0.8f, 0.8f, 0.8f, 1.0f},
        MatSpecular{0.0f, 0.0f, 0.0f, 1.0f}, MatEmission{0.0f, 0.0f, 0.0f, 1.0f};
    float MatShininess = 0.0f;

    bool Select = false;
    uint32_t* SelectData = nullptr;
    int32_t SelectSize = 0, SelectUsed = 0, HitRecords = 0;
    bool SelectOverflow = false, Hit = false;
    float HitMin = 1.0f, HitMax = 0.0f;
    std::vector<uint32_t> Names;

    std::vector<TGLBatch> Batches;
};
