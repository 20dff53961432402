#include "app/core/StartUp.h"

#include "app/core/AppIdentity.h"
#include "app/core/BrisantoGraphApp.h"
#include "app/core/MainWindow.h"
#include "app/core/ProxyStyle.h"
#include "app/cmdline/CommandLine.h"
#include "app/cmdline/CrashHandling.h"
#include "app/cmdline/WebLinkSetting.h"

#include "Engine/devices/PortAudioSystem.h"
#include "Engine/dsp/FrameRange.h"
#include "Engine/dsp/WindowFunctions.h"
#include "Engine/engine/AppEngine.h"
#include "Engine/engine/AppEngineImplementation.h"
#include "foundation/Log.h"
#include "net/SupportRequestUpload.h"
#include "options/BrisantoGraphOptions.h"
#include "options/ProgramObjects.h"
#include "render/ShaderProgramCache.h"
#include "system/check/SendSupportRequestDialog.h"
#include "system/check/SystemCheckDialog.h"
#include "widgets/Prompter.h"
#include "views/AnalyzerDisplayModes.h"
#include "views/SessionUpdateHub.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QFontDatabase>
#include <QSettings>
#include <QSurfaceFormat>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace StartUp {

namespace {

// The program's font: "Segoe UI" at 9 points where it is installed, else the system's sans font
// at the same size.
QFont applicationFont()
{
    if (QFontDatabase::hasFamily(QStringLiteral("Segoe UI")))
        return QFont(QStringLiteral("Segoe UI"), 9);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(9);
    return font;
}

void sendWindowRequests()
{
#if QT_CONFIG(xcb)
    // Only the xcb platform has a connection of its own (the offscreen one may answer without).
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        return;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (xcb_connection_t* connection = x11 ? x11->connection() : nullptr)
        xcb_flush(connection);
#endif
}

void runMainWindow(CBrisantoGraphApp& app, int& exitCode)
{
    // The proxy over the platform style, owned by the application object.
    QApplication::setStyle(ProxyStyle::createApplicationStyle(&app));

    // The display options answer with the views' display modes, and every document window's
    // update hub drives the views' update threads.
    AnalyzerDisplayModes::installProvider();
    registerSessionUpdateHubs();

    AppEngine* engine = app.engine();
    engine->options().initialNumSliders = 0;
    // The support request's "system check" link.
    SendSupportRequestDialog::setSystemCheckRunner([](QWidget* parent) {
        AppEngine* current = AppEngine::global();
        if (!current)
            return 0;
        SystemCheckDialog check(*current, CBrisantoGraphApp::sampleFilesFolder(), parent);
        prompter().runDialog(check);
        return check.runCount();
    });
    auto window = std::make_unique<MainWindow>();
    app.setMainWindow(window.get());
    engine->reopenInputMixer();
    window->initAfterConstruction();
    // The devices are set up on the event loop's first turn: after the window is on the screen,
    // before the documents the first show opens (a recording asked for at start among them) and
    // before the user's first input. Whatever needs them earlier sets them up itself.
    if (AppEngineImplementation* impl = engine->implementation(); impl && impl->isDeviceSetUpPending()) {
        QTimer::singleShot(0, &app, [&app]() {
            if (AppEngine* current = app.engine(); current && current->hasImplementation())
                current->implementation()->completeDeviceSetUp();
        });
    }
    window->show();
    if (AppEngineImplementation* impl = engine->implementation())
        impl->setDeviceSetUpDue();
    // The documents' drawing window is made once the main window is shown, so the OpenGL check (a
    // context of its own, the longest step of a first start) and the surface format it decides
    // wait until the window is on the screen. The window's requests go to the display first,
    // without running the event loop (the drawing window must not be made before the format).
    sendWindowRequests();
    setOpenGLCheckKept(true);
    const bool openGL33 = isOpenGL33Available();
    QSettings settings;
    // No multisampling unless chosen: the views draw their lines anti-aliased themselves, and on a
    // software renderer multisampling multiplies the cost of every pane drawn.
    const int samples = settings.value(QStringLiteral("MSAA-Samples"), 0).toInt();
    QSurfaceFormat format;
    if (openGL33) {
        format.setVersion(3, 3);
        format.setProfile(QSurfaceFormat::CoreProfile);
        format.setSamples(samples);
    }
    QSurfaceFormat::setDefaultFormat(format);
    exitCode = app.exec();

    app.aboutToQuit();
    app.setMainWindow(nullptr);
    window.reset();
    logMessage("main window deleted");
}

} // namespace

int run(int argc, char** argv)
{
    // Resource trees, profile managers and constants come first and go last.
    ProgramObjects programObjects;
    // The analysis window cache is made at start-up, not by the first analysis.
    WindowCache::instance();

    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Floor);
    AppIdentity::setApplicationNames();

    QStringList rawArguments;
    rawArguments.reserve(argc);
    for (int i = 0; i < argc; ++i)
        rawArguments.append(QString::fromLocal8Bit(argv[i]));

    bool softwareRendererForced = false;
    if (rawArguments.contains(QStringLiteral("--useAngle")) || rawArguments.contains(QStringLiteral("/ANGLE")) ||
        AppIdentity::readUseAngleSetting()) {
        QCoreApplication::setAttribute(Qt::AA_UseSoftwareOpenGL);
        // Mesa picks its software renderer from the environment before the first context.
        qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
        softwareRendererForced = true;
    }

    limitSoftwareRasterThreads();

    // PortAudio reads the system's audio devices while the application and its settings are set
    // up (after the environment is settled: the libraries it loads read it). Runs that end
    // without the engine leave it alone.
    if (!rawArguments.contains(QStringLiteral("/install")) && !rawArguments.contains(QStringLiteral("/verify")))
        PortAudioSystem::beginInitialization();

    qInstallMessageHandler(qtMessageHandler);

    int exitCode = 0;
    auto app = std::make_unique<CBrisantoGraphApp>(argc, argv);

    // Support requests and crash reports go to the support service the settings name; without
    // one the support dialog says that none is configured.
    std::unique_ptr<SupportRequestUpload> supportUpload;
    if (const SupportService service = SupportService::fromSettings(); service.isConfigured()) {
        supportUpload = std::make_unique<SupportRequestUpload>(service, QString::fromLatin1(AppIdentity::versionText));
        SendSupportRequestDialog::setSender(supportUpload.get());
    }
    struct SenderReset {
        ~SenderReset() { SendSupportRequestDialog::setSender(nullptr); }
    } senderReset;

    if (argc > 1) {
        QTextStream out(stdout);
        QTextStream err(stderr);
        CommandLine::Actions actions;
        actions.setWebLinks = [&out](bool enable) { setWebLinksEnabled(enable, out); };
        actions.crashReport = [&app]() {
            CrashHandling::CrashReportContext context;
            context.dumpsFolder = app->dataFolder + QStringLiteral("CrashDumps/");
            context.applicationFolder = app->appFolder;
            context.showReport = [&app](const QString& attachment, CrashHandling::ReportChoice& choice) {
                // A run without a user (process tests, the build's smoke test) has nobody to ask.
                if (qEnvironmentVariableIsSet("QD_EXIT_AFTER_START"))
                    return false;
                SendSupportRequestDialog dialog(nullptr, true, attachment, app->logFilePath, app->userSettingsPath);
                prompter().runDialog(dialog);
                choice.restartApp = dialog.m_restartAppAfterCrash->isChecked();
                choice.restartInSafeMode = dialog.m_restartInSafeMode->isChecked();
                return true;
            };
            CrashHandling::runCrashReport(context);
        };
        const CommandLine::Result parsed = CommandLine::handle(app->arguments(), out, err, actions);
        out.flush();
        err.flush();
        if (parsed.exitNow) {
            exitCode = parsed.exitCode;
            app.reset();
            qInstallMessageHandler(nullptr);
            return exitCode;
        }
        app->filesToOpen = parsed.filesToOpen;
        softwareRendererForced = softwareRendererForced || parsed.softwareRender;
    }

    CrashHandling::install();

    qRegisterMetaType<FrameRange>("FrameRange");
    qRegisterMetaType<qint64>("int64");

    QApplication::setFont(applicationFont());

    const int initialized = app->initialize();
    if (initialized == 1) {
        if (softwareRendererForced) {
            logMessage("Forcing the OpenGL software renderer.");
            std::puts("Forcing the OpenGL software renderer.");
            std::fflush(stdout);
            setSoftwareRendererForced(true);
        }
        runMainWindow(*app, exitCode);
    } else {
        exitCode = initialized;
    }

    if (AppEngine* engine = app->engine(); engine && engine->hasImplementation())
        engine->shutdown();
    app.reset();
    qInstallMessageHandler(nullptr);
    return exitCode;
}

} // namespace StartUp
