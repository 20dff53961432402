#pragma once
// One cache of linked shader programs per main GL window, keyed by a pair of numeric shader ids,
// plus the process-wide OpenGL 3.3 probe, the software-renderer switch and the GL function
// tables. Shaders are written for GLSL 330 and rewritten into the older dialect when no 3.3
// context is available. GUI thread with a current context unless noted.

#include <QString>

#include <map>
#include <memory>
#include <utility>

class QOpenGLFunctions;
class QOpenGLFunctions_3_3_Core;
class QOpenGLShaderProgram;

namespace Options {
class AnalyzerDisplayType;
}

// The shader-text store (thread-safe, created on first use).
QString shaderSource(int id);
QString identifierName(int id);

class ShaderProgramCache
{
public:
    ShaderProgramCache();
    ~ShaderProgramCache();
    ShaderProgramCache(const ShaderProgramCache&) = delete;
    ShaderProgramCache& operator=(const ShaderProgramCache&) = delete;

    // A linked, bound program for the pair, or failureProgram(). Owned by the cache.
    QOpenGLShaderProgram* program(int vertexId, int fragmentId);
    // The never-linked program that stands for "no program".
    static QOpenGLShaderProgram* failureProgram();

    // How many programs were compiled (for callers that check the cache works).
    int compiledCount() const { return compiled_; }

private:
    struct Entry
    {
        std::unique_ptr<QOpenGLShaderProgram> program;
        bool failed = false;
    };
    std::map<std::pair<int, int>, Entry> programs_;
    int compiled_ = 0;
};

// Add a stage to a program of the caller's own; where the driver offers program binaries the
// stage is compiled (and a failure reported) at link time, or the program comes from Qt's cache.
bool compileVertexShaderById(QOpenGLShaderProgram* program, int id);
bool compileFragmentShaderById(QOpenGLShaderProgram* program, int id);
// stage 0 vertex, 1 fragment.
void downgradeShaderSource(QString& source, int stage);

// Probed once per process; forceUnavailable before the first probe fixes the answer to false.
// With the check kept, the answer of an earlier start is taken while nothing it depends on changed.
bool isOpenGL33Available(bool forceUnavailable = false);
// The program keeps the answer across starts in its settings (off by default, so tests probe).
void setOpenGLCheckKept(bool keep);
// With the check kept and no answer kept for this environment: the probe begins on a worker
// (GUI thread; the first isOpenGL33Available waits for it). waitForOpenGLCheck ends it.
void beginOpenGLCheck();
void waitForOpenGLCheck();
// With a context current: a kept answer found under another renderer is dropped for the next start.
void confirmOpenGLRenderer();
// The answer for a context of the given version.
bool versionOffersOpenGL33(int major, int minor);
void setSoftwareRendererForced(bool forced);
bool isSoftwareRendererForced();
// Before the first GL context: the software renderer's thread count, unless the environment
// sets one.
void limitSoftwareRasterThreads();
bool hardwareShadingEnabled(const Options::AnalyzerDisplayType& display);

void initGLFunctions(bool with33);
void releaseGLFunctions();
QOpenGLFunctions* glFunctions();
QOpenGLFunctions_3_3_Core* gl33Functions();
void drawBlendedTriangles(int indexCount);
