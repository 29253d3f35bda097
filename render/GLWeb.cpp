/*
 * Carries out the OpenGL 1.1 and GLU calls that GLWebNames.h renames, on top of WebGL 2. Geometry,
 * matrix, lighting and name calls go to one shared TGLState, which gathers lit clip-space batches.
 * Flush draws those batches with a single pass-through shader. Flush runs before clears and before
 * blend, depth, viewport, scissor and texture changes, so gathered geometry is drawn under the
 * state it was sent in. Display lists store calls as closures through VRW_RECORD and replay them
 * later. Attribute pushes, vertex arrays, selection and texture uploads are emulated or translated
 * before reaching WebGL.
 */
#include "render/GLWeb.h"

#include "render/GLState.h"
#include "render/GLSubset.h"

// The real WebGL entry points this file passes work on to (the names above are ours).
#undef glEnable
#undef glDisable
#undef glIsEnabled
#undef glGetIntegerv
#undef glGetFloatv
#undef glGetBooleanv
#undef glClear
#undef glClearColor
#undef glViewport
#undef glScissor
#undef glBlendFunc
#undef glDepthFunc
#undef glDepthMask
#undef glFrontFace
#undef glCullFace
#undef glBindTexture
#undef glGenTextures
#undef glDeleteTextures
#undef glTexParameteri
#undef glTexImage2D
#undef glPixelStorei
#undef glReadPixels
#undef glFlush
#undef glFinish
#undef glDrawArrays
#undef glGetError
#include <GLES3/gl3.h>

#include <cstring>
#include <functional>
#include <map>
#include <vector>

namespace {

// The single state machine that every Vgl call shares, built on first use.
TGLState& S() {
    static TGLState state;
    return state;
}

// Display lists hold the calls made while compiling; calling a list makes them again.
struct TLists {
    std::map<GLuint, std::vector<std::function<void()>>> Recorded;
    // Next is the first unallocated list id. Id 0 is never handed out, so Compiling 0 means no
    // list is being compiled.
    GLuint Next = 1, Compiling = 0, Base = 0;
    std::vector<std::function<void()>> Current;
};
TLists& Lists() {
    static TLists lists;
    return lists;
}

// While a list compiles, the call is captured by value as a closure that re-enters the same Vgl
// function, and nothing runs now. On replay Compiling is 0, so the closure performs the call.
#define VRW_RECORD(call)                                                                          \
    if (Lists().Compiling != 0) {                                                                 \
        Lists().Current.push_back([=] { call; });                                                 \
        return;                                                                                   \
    }

// The one shader: the vertices arrive lit and in clip space; it only textures them.
const char* VertexShader = R"(#version 300 es
in vec4 aClip;
in vec4 aColour;
in vec2 aTex;
out vec4 vColour;
out vec2 vTex;
void main() {
    vColour = aColour;
    vTex = aTex;
    gl_Position = aClip;
})";

// Textured fragments are the texel times the vertex colour. Any fragment with alpha at or below
// uAlphaRef is discarded.
const char* FragmentShader = R"(#version 300 es
precision mediump float;
in vec4 vColour;
in vec2 vTex;
uniform sampler2D uTexture;
uniform bool uTextured;
uniform float uAlphaRef;
out vec4 outColour;
void main() {
    vec4 c = uTextured ? texture(uTexture, vTex) * vColour : vColour;
    if (c.a <= uAlphaRef) discard;
    outColour = c;
})";

struct TProgram {
    GLuint Program = 0, Buffer = 0;
    // Uniform and attribute locations, looked up once after linking and -1 until then.
    GLint Textured = -1, AlphaRef = -1, Texture = -1;
    GLint Clip = -1, Colour = -1, Tex = -1;
    // Stand in for GL_ALPHA_TEST and glAlphaFunc, which WebGL lacks. Flush turns them into
    // uAlphaRef.
    bool AlphaTest = false;
    float AlphaValue = 0.0f;
};
TProgram& Program() {
    static TProgram program;
    return program;
}

GLuint Compile(GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

void EnsureProgram() {
    TProgram& p = Program();
    // Built on the first Flush that has something to draw, so a current WebGL context must exist
    // by then.
    if (p.Program != 0) return;
    p.Program = glCreateProgram();
    glAttachShader(p.Program, Compile(GL_VERTEX_SHADER, VertexShader));
    glAttachShader(p.Program, Compile(GL_FRAGMENT_SHADER, FragmentShader));
    glLinkProgram(p.Program);
    p.Clip = glGetAttribLocation(p.Program, "aClip");
    p.Colour = glGetAttribLocation(p.Program, "aColour");
    p.Tex = glGetAttribLocation(p.Program, "aTex");
    p.Textured = glGetUniformLocation(p.Program, "uTextured");
    p.AlphaRef = glGetUniformLocation(p.Program, "uAlphaRef");
    p.Texture = glGetUniformLocation(p.Program, "uTexture");
    glGenBuffers(1, &p.Buffer);
}

// The texture the caller last bound. Flush binds batch textures while drawing and rebinds this one
// afterwards, so uploads and parameter calls still reach the caller's texture.
GLuint BoundTexture = 0;

// Draws what the state machine has gathered; called before anything that changes what
// drawing means (clears, blending, depth, viewport, texture contents) and before the swap.
void Flush() {
    std::vector<TGLBatch>& batches = S().Pending();
    if (batches.empty()) return;
    EnsureProgram();
    TProgram& p = Program();
    glUseProgram(p.Program);
    glBindBuffer(GL_ARRAY_BUFFER, p.Buffer);
    // All three attributes read one interleaved TGLVertex array. The stride is the struct size and
    // each pointer is a member's offset.
    const GLsizei stride = sizeof(TGLVertex);
    glEnableVertexAttribArray(static_cast<GLuint>(p.Clip));
    glEnableVertexAttribArray(static_cast<GLuint>(p.Colour));
    glEnableVertexAttribArray(static_cast<GLuint>(p.Tex));
    glUniform1i(p.Texture, 0);
    // Without alpha test, a fragment is only dropped below zero alpha, which none has.
    glUniform1f(p.AlphaRef, p.AlphaTest ? p.AlphaValue : -1.0f);
    for (const TGLBatch& batch : batches) {
        if (batch.Vertices.empty()) continue;
        // Each batch replaces the whole buffer and is drawn at once, as GL_LINES pairs or
        // GL_TRIANGLES triples matching what End emitted.
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(batch.Vertices.size() * sizeof(TGLVertex)),
                     batch.Vertices.data(), GL_STREAM_DRAW);
        glVertexAttribPointer(static_cast<GLuint>(p.Clip), 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offsetof(TGLVertex, Clip)));
        glVertexAttribPointer(static_cast<GLuint>(p.Colour), 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offsetof(TGLVertex, Colour)));
        glVertexAttribPointer(static_cast<GLuint>(p.Tex), 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offsetof(TGLVertex, S)));
        glUniform1i(p.Textured, batch.Textured ? 1 : 0);
        // Untextured batches leave whatever texture is bound, because uTextured 0 makes the shader
        // ignore it.
        if (batch.Textured) glBindTexture(GL_TEXTURE_2D, batch.Texture);
        glDrawArrays(batch.Lines ? GL_LINES : GL_TRIANGLES, 0,
                     static_cast<GLsizei>(batch.Vertices.size()));
    }
    glBindTexture(GL_TEXTURE_2D, BoundTexture);
    // Clearing the batches marks them drawn, so they are never drawn twice.
    batches.clear();
}

// glPushAttrib(GL_ENABLE_BIT) and the current colour: what the kit saves and restores.
struct TSavedAttrib {
    // Only GL_CURRENT_BIT is read from the mask on pop. The enables are saved whatever the mask
    // holds.
    GLbitfield Mask;
    std::vector<std::pair<GLenum, bool>> Enables;
    TVec4 Colour;
};
std::vector<TSavedAttrib>& AttribStack() {
    static std::vector<TSavedAttrib> stack;
    return stack;
}
// Saved on every push and compared on pop. These are the capabilities TGLState keeps, plus alpha
// test and three that WebGL keeps.
constexpr GLenum SavedCaps[] = {GL_LIGHTING,   GL_LIGHT0,     GL_COLOR_MATERIAL, GL_TEXTURE_2D,
                                GL_CULL_FACE,  GL_ALPHA_TEST, GL_BLEND,          GL_DEPTH_TEST,
                                GL_SCISSOR_TEST};

struct TClientArrays {
    const float* Interleaved = nullptr;
    // Stride counted in floats, not bytes.
    GLsizei Stride = 0;
};
TClientArrays& Arrays() {
    static TClientArrays arrays;
    return arrays;
}

void ArrayVertex(GLint i) {
    const TClientArrays& a = Arrays();
    if (!a.Interleaved) return;
    // Each element is T2F_N3F_V3F: s and t, then the normal, then the position. Texture coordinate
    // and normal are set first because Vertex reads the current values.
    const float* v = a.Interleaved + static_cast<size_t>(i) * static_cast<size_t>(a.Stride);
    S().TexCoord(v[0], v[1]);
    S().Normal(v[2], v[3], v[4]);
    S().Vertex(v[5], v[6], v[7]);
}

} // namespace

// Draws whatever is still pending before the frame is shown.
void GLWebFinishFrame() {
    Flush();
}

// Immediate mode.
void VglBegin(GLenum mode) {
    VRW_RECORD(VglBegin(mode));
    S().Begin(mode);
}
void VglEnd() {
    VRW_RECORD(VglEnd());
    S().End();
}
void VglVertex2i(GLint x, GLint y) {
    VRW_RECORD(VglVertex2i(x, y));
    S().Vertex(static_cast<float>(x), static_cast<float>(y), 0.0f);
}
void VglVertex2f(GLfloat x, GLfloat y) {
    VRW_RECORD(VglVertex2f(x, y));
    S().Vertex(x, y, 0.0f);
}
void VglVertex3f(GLfloat x, GLfloat y, GLfloat z) {
    VRW_RECORD(VglVertex3f(x, y, z));
    S().Vertex(x, y, z);
}
void VglVertex3fv(const GLfloat* v) {
    // Passes the values on, so a list records the numbers themselves, not the array.
    VglVertex3f(v[0], v[1], v[2]);
}
void VglNormal3f(GLfloat x, GLfloat y, GLfloat z) {
    VRW_RECORD(VglNormal3f(x, y, z));
    S().Normal(x, y, z);
}
void VglNormal3fv(const GLfloat* v) {
    VglNormal3f(v[0], v[1], v[2]);
}
void VglTexCoord2f(GLfloat s, GLfloat t) {
    VRW_RECORD(VglTexCoord2f(s, t));
    S().TexCoord(s, t);
}
void VglTexCoord2d(GLdouble s, GLdouble t) {
    VglTexCoord2f(static_cast<float>(s), static_cast<float>(t));
}
void VglColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
    VRW_RECORD(VglColor4f(r, g, b, a));
    S().Colour(r, g, b, a);
}
void VglColor3f(GLfloat r, GLfloat g, GLfloat b) {
    // Alpha is 1.
    VglColor4f(r, g, b, 1.0f);
}
void VglColor4fv(const GLfloat* v) {
    VglColor4f(v[0], v[1], v[2], v[3]);
}

// Matrices.
void VglMatrixMode(GLenum mode) {
    VRW_RECORD(VglMatrixMode(mode));
    S().MatrixMode(mode);
}
void VglLoadIdentity() {
    VRW_RECORD(VglLoadIdentity());
    S().LoadIdentity();
}
void VglPushMatrix() {
    VRW_RECORD(VglPushMatrix());
    S().PushMatrix();
}
void VglPopMatrix() {
    VRW_RECORD(VglPopMatrix());
    S().PopMatrix();
}
void VglTranslatef(GLfloat x, GLfloat y, GLfloat z) {
    VRW_RECORD(VglTranslatef(x, y, z));
    S().Translate(x, y, z);
}
void VglTranslated(GLdouble x, GLdouble y, GLdouble z) {
    VglTranslatef(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}
void VglRotatef(GLfloat a, GLfloat x, GLfloat y, GLfloat z) {
    VRW_RECORD(VglRotatef(a, x, y, z));
    S().Rotate(a, x, y, z);
}
void VglScalef(GLfloat x, GLfloat y, GLfloat z) {
    VRW_RECORD(VglScalef(x, y, z));
    S().Scale(x, y, z);
}
void VglOrtho(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f) {
    VRW_RECORD(VglOrtho(l, r, b, t, n, f));
    S().Ortho(l, r, b, t, n, f);
}
void VglMultMatrixf(const GLfloat* m) {
    // Column-major, 16 floats. This call and the GLU ones below have no VRW_RECORD, so during list
    // compilation they act on the state at once instead of being stored.
    TMat4 mat;
    std::memcpy(mat.data(), m, sizeof(mat));
    S().MultMatrix(mat);
}
void VglLoadMatrixf(const GLfloat* m) {
    TMat4 mat;
    std::memcpy(mat.data(), m, sizeof(mat));
    S().LoadMatrix(mat);
}
void VgluPerspective(GLdouble fovy, GLdouble aspect, GLdouble n, GLdouble f) {
    S().Perspective(fovy, aspect, n, f);
}
void VgluPickMatrix(GLdouble x, GLdouble y, GLdouble w, GLdouble h, GLint* viewport) {
    S().PickMatrix(x, y, w, h, viewport);
}

// Capabilities and queries.
void VglEnable(GLenum cap) {
    VRW_RECORD(VglEnable(cap));
    if (cap == GL_ALPHA_TEST) Program().AlphaTest = true;
    // Capabilities that TGLState handles only change its flags. GL_ALPHA_TEST is among them, so
    // after the program flag is set it also returns here and never reaches WebGL.
    if (TGLState::Handles(cap)) {
        S().SetEnabled(cap, true);
        return;
    }
    // Other capabilities go to WebGL, after drawing what was gathered under the old setting.
    Flush();
    glEnable(cap);
}
void VglDisable(GLenum cap) {
    VRW_RECORD(VglDisable(cap));
    // Flushes first so geometry already batched is still drawn with alpha test.
    if (cap == GL_ALPHA_TEST) {
        Flush();
        Program().AlphaTest = false;
    }
    if (TGLState::Handles(cap)) {
        S().SetEnabled(cap, false);
        return;
    }
    Flush();
    glDisable(cap);
}
GLboolean VglIsEnabled(GLenum cap) {
    // Alpha test is answered from the program flag before Handles, because TGLState keeps no flag
    // for it.
    if (cap == GL_ALPHA_TEST) return Program().AlphaTest;
    if (TGLState::Handles(cap)) return S().IsEnabled(cap) ? GL_TRUE : GL_FALSE;
    return glIsEnabled(cap);
}
// Matrices and current colour live in TGLState, so they are answered from it. Every other name
// goes to WebGL.
void VglGetFloatv(GLenum pname, GLfloat* out) {
    switch (pname) {
    case GL_MODELVIEW_MATRIX:
        std::memcpy(out, S().ModelView().data(), sizeof(TMat4));
        return;
    case GL_PROJECTION_MATRIX:
        std::memcpy(out, S().Projection().data(), sizeof(TMat4));
        return;
    case GL_CURRENT_COLOR:
        std::memcpy(out, S().CurrentColour().data(), sizeof(TVec4));
        return;
    default:
        glGetFloatv(pname, out);
    }
}
void VglGetIntegerv(GLenum pname, GLint* out) {
    switch (pname) {
    case GL_MATRIX_MODE:
        *out = static_cast<GLint>(S().CurrentMatrixMode());
        return;
    case GL_POLYGON_MODE:
        // Polygon mode is always reported as filled for both faces.
        out[0] = out[1] = GL_FILL;
        return;
    default:
        glGetIntegerv(pname, out);
    }
}
void VglGetBooleanv(GLenum pname, GLboolean* out) {
    // One-sided lighting is all there is here.
    if (pname == GL_LIGHT_MODEL_TWO_SIDE) {
        *out = GL_FALSE;
        return;
    }
    glGetBooleanv(pname, out);
}

// Lighting and material.
void VglLightfv(GLenum light, GLenum pname, const GLfloat* v) {
    // Only light 0 exists. Calls for other lights are ignored, even during list compilation.
    if (light != GL_LIGHT0) return;
    const TVec4 value{v[0], v[1], v[2], v[3]};
    VRW_RECORD(VglLightfv(light, pname, value.data()));
    S().Light(pname, value.data());
}
void VglMaterialfv(GLenum, GLenum pname, const GLfloat* v) {
    // Shininess reads only v[0], so the other three values are zero-filled rather than read. Other
    // parameters copy four floats.
    const TVec4 value{v[0], pname == GL_SHININESS ? 0.0f : v[1], pname == GL_SHININESS ? 0.0f : v[2],
                      pname == GL_SHININESS ? 0.0f : v[3]};
    // Recorded with GL_FRONT_AND_BACK; the face is not read in any case.
    VRW_RECORD(VglMaterialfv(GL_FRONT_AND_BACK, pname, value.data()));
    S().Material(pname, value.data());
}
void VglMaterialf(GLenum face, GLenum pname, GLfloat v) {
    const GLfloat value[4] = {v, 0.0f, 0.0f, 0.0f};
    VglMaterialfv(face, pname, value);
}
void VglColorMaterial(GLenum face, GLenum mode) {
    VRW_RECORD(VglColorMaterial(face, mode));
    S().ColourMaterial(face, mode);
}
void VglAlphaFunc(GLenum, GLclampf ref) {
    // Flushes so earlier geometry keeps the old reference. The comparison function is not read.
    Flush();
    // The kit only ever keeps the fragments above a threshold.
    Program().AlphaValue = ref;
}
// Smooth shading, nicest perspective and modulated textures are what WebGL does anyway.
void VglShadeModel(GLenum) {}
void VglHint(GLenum, GLenum) {}
void VglTexEnvi(GLenum, GLenum, GLint) {}
void VglReadBuffer(GLenum) {}

// Display lists.
GLuint VglGenLists(GLsizei range) {
    // Ids are handed out consecutively and never reused. Example: Next 1 and range 96 return 1 and
    // move Next to 97.
    const GLuint first = Lists().Next;
    Lists().Next += static_cast<GLuint>(range);
    return first;
}
void VglNewList(GLuint list, GLenum) {
    // The mode is not read, so lists are only recorded, never run while compiling. A NewList
    // during another compilation discards the calls gathered so far.
    Lists().Compiling = list;
    Lists().Current.clear();
}
void VglEndList() {
    TLists& l = Lists();
    if (l.Compiling == 0) return;
    // Recompiling an id replaces its old recording.
    l.Recorded[l.Compiling] = std::move(l.Current);
    l.Current.clear();
    l.Compiling = 0;
}
void VglCallList(GLuint list) {
    // Inside a compiling list this is stored as a call, so the nested list is looked up when the
    // outer list is replayed.
    VRW_RECORD(VglCallList(list));
    const auto it = Lists().Recorded.find(list);
    if (it == Lists().Recorded.end()) return;
    for (const std::function<void()>& call : it->second) call();
}
void VglListBase(GLuint base) {
    Lists().Base = base;
}
void VglCallLists(GLsizei n, GLenum type, const GLvoid* lists) {
    // Only byte arrays are read; other index types call nothing.
    if (type != GL_UNSIGNED_BYTE) return;
    const auto* bytes = static_cast<const GLubyte*>(lists);
    // Each byte is an offset from the base. Example: base 1000 with bytes 65 and 66 calls lists
    // 1065 and 1066.
    for (GLsizei i = 0; i < n; ++i) VglCallList(Lists().Base + bytes[i]);
}
void VglDeleteLists(GLuint list, GLsizei range) {
    for (GLsizei i = 0; i < range; ++i) Lists().Recorded.erase(list + static_cast<GLuint>(i));
}

// Attribute stacks.
void VglPushAttrib(GLbitfield mask) {
    VRW_RECORD(VglPushAttrib(mask));
    // The colour is saved whatever the mask, but it is restored only when the mask had
    // GL_CURRENT_BIT.
    TSavedAttrib saved{mask, {}, S().CurrentColour()};
    // Goes through VglIsEnabled, so each capability is read from TGLState, the program flag or
    // WebGL, wherever it lives.
    for (GLenum cap : SavedCaps) saved.Enables.emplace_back(cap, VglIsEnabled(cap) == GL_TRUE);
    AttribStack().push_back(saved);
}
void VglPopAttrib() {
    VRW_RECORD(VglPopAttrib());
    if (AttribStack().empty()) return;
    const TSavedAttrib saved = AttribStack().back();
    AttribStack().pop_back();
    for (const auto& [cap, on] : saved.Enables) {
        // Only capabilities whose state differs are toggled, which avoids flushes for unchanged
        // WebGL ones.
        if ((VglIsEnabled(cap) == GL_TRUE) == on) continue;
        if (on) VglEnable(cap);
        else VglDisable(cap);
    }
    if (saved.Mask & GL_CURRENT_BIT) {
        const TVec4& c = saved.Colour;
        S().Colour(c[0], c[1], c[2], c[3]);
    }
}
// The client state the kit saves is the pixel store and the vertex arrays, both of which it
// sets fully before use.
void VglPushClientAttrib(GLbitfield) {}
void VglPopClientAttrib() {}

// Vertex arrays: only the interleaved layout the mesh drawing uses.
void VglInterleavedArrays(GLenum format, GLsizei stride, const GLvoid* pointer) {
    TClientArrays& a = Arrays();
    // Any other format clears the array pointer, so later draws add no vertices.
    if (format != GL_T2F_N3F_V3F) {
        a.Interleaved = nullptr;
        return;
    }
    a.Interleaved = static_cast<const float*>(pointer);
    // Stride 0 means tightly packed, 8 floats. A byte stride is turned into floats, for example 32
    // bytes into 8.
    a.Stride = stride == 0 ? 8 : stride / static_cast<GLsizei>(sizeof(float));
}
void VglDrawArrays(GLenum mode, GLint first, GLsizei count) {
    // Replays the array through TGLState as if each vertex were sent by hand, with no VRW_RECORD.
    S().Begin(mode);
    for (GLint i = first; i < first + count; ++i) ArrayVertex(i);
    S().End();
}
void VglDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices) {
    S().Begin(mode);
    for (GLsizei i = 0; i < count; ++i) {
        // Other index types add no vertices.
        if (type == GL_UNSIGNED_SHORT) ArrayVertex(static_cast<const GLushort*>(indices)[i]);
        else if (type == GL_UNSIGNED_INT) ArrayVertex(static_cast<GLint>(static_cast<const GLuint*>(indices)[i]));
        else if (type == GL_UNSIGNED_BYTE) ArrayVertex(static_cast<const GLubyte*>(indices)[i]);
    }
    S().End();
}

// Selection.
void VglSelectBuffer(GLsizei size, GLuint* buffer) {
    S().SelectBuffer(size, buffer);
}
GLint VglRenderMode(GLenum mode) {
    // Flushes so geometry gathered before the switch is drawn before the mode changes.
    Flush();
    return S().RenderMode(mode);
}
void VglInitNames() {
    // The name calls have no VRW_RECORD and are ignored by TGLState outside selection.
    S().InitNames();
}
void VglPushName(GLuint name) {
    S().PushName(name);
}
void VglPopName() {
    S().PopName();
}
void VglLoadName(GLuint name) {
    S().LoadName(name);
}

// Framebuffer state: WebGL's own, once the gathered geometry is drawn.
void VglClear(GLbitfield mask) {
    // Selection draws nothing, and neither does its clear.
    if (S().Selecting()) return;
    Flush();
    glClear(mask);
}
void VglClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
    Flush();
    glClearColor(r, g, b, a);
}
void VglClearDepth(GLclampd depth) {
    Flush();
    glClearDepthf(static_cast<float>(depth));
}
void VglViewport(GLint x, GLint y, GLsizei w, GLsizei h) {
    Flush();
    glViewport(x, y, w, h);
}
void VglScissor(GLint x, GLint y, GLsizei w, GLsizei h) {
    Flush();
    glScissor(x, y, w, h);
}
void VglBlendFunc(GLenum s, GLenum d) {
    Flush();
    glBlendFunc(s, d);
}
void VglDepthFunc(GLenum f) {
    Flush();
    glDepthFunc(f);
}
void VglDepthMask(GLboolean on) {
    Flush();
    glDepthMask(on);
}
// Faces are never culled, so the winding decides nothing; WebGL still answers for it.
void VglFrontFace(GLenum mode) {
    glFrontFace(mode);
}
void VglCullFace(GLenum mode) {
    glCullFace(mode);
}
void VglFlush() {
    Flush();
}
void VglFinish() {
    Flush();
}
GLenum VglGetError() {
    return glGetError();
}

// Textures.
void VglGenTextures(GLsizei n, GLuint* ids) {
    glGenTextures(n, ids);
}
void VglBindTexture(GLenum target, GLuint id) {
    VRW_RECORD(VglBindTexture(target, id));
    // Both copies follow the binding: BoundTexture so Flush can rebind it, and TGLState to tag
    // later batches. No flush is needed because each batch carries its own texture id.
    BoundTexture = id;
    S().BindTexture(id);
    glBindTexture(target, id);
}
void VglDeleteTextures(GLsizei n, const GLuint* ids) {
    // Flushes first so batches that still refer to these ids are drawn before the textures go.
    Flush();
    glDeleteTextures(n, ids);
}
void VglTexParameteri(GLenum target, GLenum pname, GLint value) {
    Flush();
    glTexParameteri(target, pname, value);
}
void VglPixelStorei(GLenum pname, GLint value) {
    glPixelStorei(pname, value);
}

namespace {

// WebGL has no BGR and wants the internal format to match the data's. Rows keep the
// padding the unpack alignment gives them.
std::vector<GLubyte> AsRgb(GLsizei w, GLsizei h, GLenum format, const GLvoid* data,
                           GLenum& outFormat) {
    outFormat = format;
    // Other formats pass through. The empty vector tells the caller to use the original pointer.
    if (format != GL_BGR && format != GL_BGRA) return {};
    outFormat = format == GL_BGR ? GL_RGB : GL_RGBA;
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    const size_t step = format == GL_BGR ? 3 : 4;
    const size_t a = static_cast<size_t>(alignment > 0 ? alignment : 1);
    // Each row rounds up to the unpack alignment. Example: width 5 in BGR at alignment 4 gives 15
    // bytes, rounded to 16.
    const size_t stride = (static_cast<size_t>(w) * step + a - 1) / a * a;
    const auto* src = static_cast<const GLubyte*>(data);
    // Copies the whole image, padding included, then swaps bytes 0 and 2 of each pixel. BGRA alpha
    // stays at byte 3.
    std::vector<GLubyte> out(src, src + stride * static_cast<size_t>(h));
    for (size_t y = 0; y < static_cast<size_t>(h); ++y)
        for (size_t x = 0; x < static_cast<size_t>(w); ++x) {
            const size_t i = y * stride + x * step;
            out[i] = src[i + 2];
            out[i + 2] = src[i];
        }
    return out;
}

} // namespace

void VglTexImage2D(GLenum target, GLint level, GLint, GLsizei w, GLsizei h, GLint border,
                   GLenum format, GLenum type, const GLvoid* data) {
    Flush();
    GLenum rgbFormat = format;
    const std::vector<GLubyte> converted = AsRgb(w, h, format, data, rgbFormat);
    // The internal format is set to the data format and the caller's internal format is dropped.
    glTexImage2D(target, level, static_cast<GLint>(rgbFormat), w, h, border, rgbFormat, type,
                 converted.empty() ? data : converted.data());
}
GLint VgluBuild2DMipmaps(GLenum target, GLint, GLsizei w, GLsizei h, GLenum format, GLenum type,
                         const void* data) {
    Flush();
    GLenum rgbFormat = format;
    const std::vector<GLubyte> converted = AsRgb(w, h, format, data, rgbFormat);
    glTexImage2D(target, 0, static_cast<GLint>(rgbFormat), w, h, 0, rgbFormat, type,
                 converted.empty() ? data : converted.data());
    // WebGL builds the smaller levels from level 0, and the GLU result is always reported as 0.
    glGenerateMipmap(target);
    return 0;
}
void VglReadPixels(GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type,
                   GLvoid* out) {
    Flush();
    // Anything but unsigned-byte RGB goes straight to WebGL.
    if (format != GL_RGB || type != GL_UNSIGNED_BYTE) {
        glReadPixels(x, y, w, h, format, type, out);
        return;
    }
    // WebGL reads RGBA only; the caller packs RGB rows without padding (alignment 1).
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    std::vector<GLubyte> rgba(count * 4);
    // RGBA rows are 4w bytes, always a multiple of 4, so alignment 4 adds no padding and pixel i
    // starts at i*4.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    auto* dst = static_cast<GLubyte*>(out);
    // Drops alpha by copying R, G and B of each pixel into 3-byte output.
    for (size_t i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k) dst[i * 3 + static_cast<size_t>(k)] = rgba[i * 4 + static_cast<size_t>(k)];
}
