#include "render/ShaderProgramCache.h"

#include "foundation/Log.h"
#include "options/AnalyzerDisplayType.h"
#include "render/OpenGLCheckCache.h"

#include <cstdlib>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLShaderProgram>
#include <QRegularExpression>
#include <QSettings>
#include <QSurfaceFormat>

#include <atomic>
#include <optional>
#include <thread>

namespace ShaderCacheDetail {

bool probed = false;
bool available = false;
bool keepCheck = false;

QString rendererOf(QOpenGLFunctions* f)
{
    auto text = [f](GLenum name) {
        const GLubyte* s = f->glGetString(name);
        return s ? QString::fromLatin1(reinterpret_cast<const char*>(s)) : QString();
    };
    return text(GL_RENDERER) + QStringLiteral(" / ") + text(GL_VERSION);
}
std::atomic<bool> softwareForced{false};
std::unique_ptr<QOpenGLFunctions> plainFunctions;
std::unique_ptr<QOpenGLFunctions_3_3_Core> functions33;

QString stageSource(int id, int stage)
{
    QString source = shaderSource(id);
    if (!isOpenGL33Available())
        downgradeShaderSource(source, stage);
    return source;
}

// The cache's programs are linked from Qt's on-disk cache of program binaries when the driver
// offers them: compiling every shader again cost a noticeable part of each start's first paint.
// The sources are compiled (and a failure reported) at link time.
bool addCacheableStage(QOpenGLShaderProgram* program, int id, int stage)
{
    return program->addCacheableShaderFromSourceCode(stage == 0 ? QOpenGLShader::Vertex : QOpenGLShader::Fragment,
                                                     stageSource(id, stage));
}

} // namespace ShaderCacheDetail

ShaderProgramCache::ShaderProgramCache() = default;
ShaderProgramCache::~ShaderProgramCache() = default;

QOpenGLShaderProgram* ShaderProgramCache::failureProgram()
{
    // Built on first use, after the application object exists; never linked.
    static QOpenGLShaderProgram failure;
    return &failure;
}

QOpenGLShaderProgram* ShaderProgramCache::program(int vertexId, int fragmentId)
{
    const auto key = std::make_pair(vertexId, fragmentId);
    auto it = programs_.find(key);
    if (it == programs_.end()) {
        // Stored before compiling: a program that fails stays, so it is never compiled again.
        it = programs_.emplace(key, Entry{std::make_unique<QOpenGLShaderProgram>(), false}).first;
        Entry& entry = it->second;
        QOpenGLShaderProgram* p = entry.program.get();
        ++compiled_;
        entry.failed = true;
        if (!ShaderCacheDetail::addCacheableStage(p, vertexId, 0)) {
            logPrintf(1, "failed to compile vertex shader %i", vertexId);
            logPrintf(1, "error init line vshader: %s", p->log().toUtf8().constData());
            return failureProgram();
        }
        if (!ShaderCacheDetail::addCacheableStage(p, fragmentId, 1)) {
            logPrintf(1, "failed to compile fragment shader %i", fragmentId);
            logPrintf(1, "error init line fshader: %s", p->log().toUtf8().constData());
            return failureProgram();
        }
        if (!p->link()) {
            logPrintf(1, "failed to compile or link shaders %i and %i", vertexId, fragmentId);
            logPrintf(1, "error link line shader: %s", p->log().toUtf8().constData());
            return failureProgram();
        }
        entry.failed = false;
    }
    QOpenGLShaderProgram* p = it->second.program.get();
    // Binding would link a half-built program on the spot (an empty one links on some drivers),
    // so a pair that failed once stays failed.
    if (it->second.failed || !p->bind()) {
        logPrintf(1, "error bind line shader: %s", p->log().toUtf8().constData());
        return failureProgram();
    }
    return p;
}

// Cacheable like the cache's own programs: when every program of a start comes from Qt's binary
// cache, the driver never sets up its shader compiler (with the software rasteriser that alone
// holds about 6 MB for the rest of the run).
bool compileVertexShaderById(QOpenGLShaderProgram* program, int id)
{
    if (ShaderCacheDetail::addCacheableStage(program, id, 0))
        return true;
    logPrintf(1, "failed to compile vertex shader %i", id);
    return false;
}

bool compileFragmentShaderById(QOpenGLShaderProgram* program, int id)
{
    if (ShaderCacheDetail::addCacheableStage(program, id, 1))
        return true;
    logPrintf(1, "failed to compile fragment shader %i", id);
    return false;
}

void downgradeShaderSource(QString& source, int stage)
{
    static const QRegularExpression outputDeclaration(QStringLiteral("out vec4 fragment\\w*color;"));
    static const QRegularExpression outputUse(QStringLiteral("fragment\\w*color"));
    static const QRegularExpression inWord(QStringLiteral("\\bin "));
    static const QRegularExpression outWord(QStringLiteral("\\bout "));
    source.replace(QStringLiteral("#version 330"), QStringLiteral("precision highp float;"));
    source.remove(outputDeclaration);
    source.replace(outputUse, QStringLiteral("gl_FragColor"));
    source.replace(QStringLiteral("texture("), QStringLiteral("texture2D("));
    if (stage == 0) {
        source.replace(inWord, QStringLiteral("attribute "));
        source.replace(outWord, QStringLiteral("varying "));
    } else if (stage == 1) {
        source.replace(inWord, QStringLiteral("varying "));
    }
}

bool versionOffersOpenGL33(int major, int minor)
{
    if (major <= 2)
        return false;
    if (major == 3)
        return minor > 2;
    return true;
}

namespace ShaderCacheDetail {

struct CheckAnswer
{
    bool available = false;
    QString renderer;
};

QSurfaceFormat checkFormat()
{
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setSamples(16);
    return format;
}

// A context of the check's format on the surface, made current on the calling thread and let go.
CheckAnswer probeWith(QOffscreenSurface& surface)
{
    CheckAnswer answer;
    QOpenGLContext context;
    context.setFormat(checkFormat());
    if (context.create() && context.makeCurrent(&surface)) {
        if (QOpenGLFunctions* f = context.functions()) {
            GLint major = 0;
            GLint minor = 0;
            f->glGetIntegerv(GL_MAJOR_VERSION, &major);
            f->glGetIntegerv(GL_MINOR_VERSION, &minor);
            logPrintf(3, "obtained GL context version %i.%i", major, minor);
            answer.available = versionOffersOpenGL33(major, minor);
            answer.renderer = rendererOf(f);
        }
        context.doneCurrent();
    }
    return answer;
}

// The check begun on a worker, and its answer once it has ended (none when no surface could be
// made there: the check then runs on the GUI thread).
struct PendingCheck
{
    std::thread worker;
    std::optional<CheckAnswer> answer;
    QString key;
};
std::optional<PendingCheck> pending;

// The answer kept by an earlier start, taken as the probe's.
bool takeKeptAnswer(QSettings& settings, const QString& key)
{
    const std::optional<bool> kept = OpenGLCheckCache::storedAnswer(settings, key);
    if (!kept)
        return false;
    logPrintf(LogMessage, "GL version check of the last start: OpenGL 3.3 %s", *kept ? "available" : "unavailable");
    probed = true;
    available = *kept;
    return true;
}

// The probe's answer is the process's, and with the check kept the next start's too.
void settle(const CheckAnswer& answer, const QString& key)
{
    probed = true;
    available = answer.available;
    if (keepCheck) {
        QSettings settings;
        OpenGLCheckCache::storeAnswer(settings, key, answer.renderer, answer.available);
    }
}

// The probe on the calling thread, whose current context it gives back afterwards.
void probeOnThisThread(const QString& key)
{
    QOpenGLContext* previousContext = QOpenGLContext::currentContext();
    QSurface* previousSurface = previousContext ? previousContext->surface() : nullptr;
    QOffscreenSurface surface;
    surface.setFormat(checkFormat());
    surface.create();
    const CheckAnswer answer = probeWith(surface);
    if (previousContext && previousSurface)
        previousContext->makeCurrent(previousSurface);
    settle(answer, key);
}

} // namespace ShaderCacheDetail

void beginOpenGLCheck()
{
    using namespace ShaderCacheDetail;
    if (probed || pending || !keepCheck)
        return;
    QSettings settings;
    const QString key = OpenGLCheckCache::environmentKey();
    if (takeKeptAnswer(settings, key))
        return;
    // On X the offscreen surface is a pixel buffer of the display, which any thread may make (on
    // other platforms it may be a hidden window, which only the GUI thread may make).
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    logMessage("checking available GL version");
    PendingCheck& check = pending.emplace();
    check.key = key;
    // The first surface and context of a process load the driver and set up the software
    // rasteriser's code, the longest step of a first start: the worker takes them while the main
    // window is built. Made, used and let go on the worker.
    check.worker = std::thread([&check] {
        QOffscreenSurface surface;
        surface.setFormat(checkFormat());
        surface.create();
        if (surface.isValid())
            check.answer = probeWith(surface);
    });
}

void waitForOpenGLCheck()
{
    using namespace ShaderCacheDetail;
    if (!pending)
        return;
    pending->worker.join();
    if (pending->answer)
        settle(*pending->answer, pending->key);
    else
        probeOnThisThread(pending->key);
    pending.reset();
}

bool isOpenGL33Available(bool forceUnavailable)
{
    using namespace ShaderCacheDetail;
    waitForOpenGLCheck();
    if (probed)
        return available;
    if (forceUnavailable) {
        probed = true;
        available = false;
        return false;
    }
    QString key;
    if (keepCheck) {
        QSettings settings;
        key = OpenGLCheckCache::environmentKey();
        if (takeKeptAnswer(settings, key))
            return available;
    }
    logMessage("checking available GL version");
    probeOnThisThread(key);
    return available;
}

void setOpenGLCheckKept(bool keep)
{
    ShaderCacheDetail::keepCheck = keep;
}

void confirmOpenGLRenderer()
{
    if (!ShaderCacheDetail::keepCheck)
        return;
    QOpenGLContext* context = QOpenGLContext::currentContext();
    QOpenGLFunctions* f = context ? context->functions() : nullptr;
    if (!f)
        return;
    QSettings settings;
    OpenGLCheckCache::confirmRenderer(settings, ShaderCacheDetail::rendererOf(f));
}

void setSoftwareRendererForced(bool forced)
{
    ShaderCacheDetail::softwareForced = forced;
}

void limitSoftwareRasterThreads()
{
    // Mesa's software rasteriser starts a thread for every core and wakes them all for each frame.
    // The views' frames redraw small parts of the window, which two threads fill as quickly, for
    // about a quarter less of the process's CPU during playback. Other renderers ignore it.
    if (!std::getenv("LP_NUM_THREADS"))
        setenv("LP_NUM_THREADS", "2", 1);
}

bool isSoftwareRendererForced()
{
    return ShaderCacheDetail::softwareForced;
}

bool hardwareShadingEnabled(const Options::AnalyzerDisplayType& display)
{
    return !isSoftwareRendererForced() && display.useSpectrogramShadeEffect;
}

void initGLFunctions(bool with33)
{
    using namespace ShaderCacheDetail;
    plainFunctions = std::make_unique<QOpenGLFunctions>();
    plainFunctions->initializeOpenGLFunctions();
    functions33.reset();
    if (with33) {
        functions33 = std::make_unique<QOpenGLFunctions_3_3_Core>();
        if (!functions33->initializeOpenGLFunctions())
            functions33.reset();
    }
}

void releaseGLFunctions()
{
    ShaderCacheDetail::plainFunctions.reset();
    ShaderCacheDetail::functions33.reset();
}

QOpenGLFunctions* glFunctions()
{
    return ShaderCacheDetail::plainFunctions.get();
}

QOpenGLFunctions_3_3_Core* gl33Functions()
{
    return ShaderCacheDetail::functions33.get();
}

void drawBlendedTriangles(int indexCount)
{
    QOpenGLFunctions* f = glFunctions();
    if (indexCount == 0 || !f)
        return;
    f->glEnable(GL_BLEND);
    f->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    f->glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, nullptr);
    f->glDisable(GL_BLEND);
}
