#include "app/core/StartUp.h"

#include "app/core/AppIdentity.h"
#include "app/core/BrisantoGraphApp.h"
#include "app/core/ExitGuard.h"
#include "app/core/MainWindow.h"
#include "app/core/ProxyStyle.h"
#include "app/cmdline/CommandLine.h"
#include "app/cmdline/CrashHandling.h"
#include "app/cmdline/UnansweredDialogCloser.h"
#include "app/cmdline/WebLinkSetting.h"

#include "engine/audio-io/devices/PortAudioSystem.h"
#include "engine/signal/dsp/FrameRange.h"
#include "engine/signal/dsp/WindowFunctions.h"
#include "engine/control/facade/AppEngine.h"
#include "foundation/IO.h"
#include "foundation/Log.h"
#include "foundation/StoredSettings.h"
#include "net/SupportRequestUpload.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options-gui/ProgramObjects.h"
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
#include <QSurfaceFormat>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <memory>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace StartUp {

namespace {

// How long the clean-up after the event loop may take from the engine's shutdown on (the audio
// back-ends' part of it waits for an audio server that may have gone) before the process ends
// without the rest of it.
constexpr int kCleanUpLimitMs = 4000;
// How long a crash report waits for its user: left on a screen nobody looks at, it is closed and
// its crash files are kept for the next report.
constexpr int kUnansweredReportMs = 10 * 60 * 1000;

// The platform plug-ins a crash-report run tries, in Qt's own order for this session, ending with
// the one that needs no display: without a display the run still starts, says so in the log and
// ends normally, keeping the crash files.
QByteArray crashReportPlatforms()
{
    QByteArray platforms = qgetenv("QT_QPA_PLATFORM");
    if (platforms.isEmpty()) {
        QByteArrayList tried;
        if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland")
            tried << "wayland";
        if (qEnvironmentVariableIsSet("DISPLAY"))
            tried << "xcb";
        platforms = tried.join(';');
    }
    if (!platforms.split(';').contains("offscreen"))
        platforms += platforms.isEmpty() ? "offscreen" : ";offscreen";
    return platforms;
}

// Everything after the run: the engine's shutdown, the application object, PortAudio. Only the
// audio back-ends can hang here (an audio server that went away never lets its clients close), so
// from the engine's shutdown on the process ends within a limit, with the log stored and its lock
// given up.
int finishRun(std::unique_ptr<CBrisantoGraphApp>& app, int exitCode)
{
    // A limit the user's Exit armed earlier and that ends sooner stays.
    ExitGuard::armForEnd(kCleanUpLimitMs, exitCode);
    ExitGuard::watchExitDuringRun(false);
    bool scanLeftRunning = false;
    if (AppEngine* engine = app->engine(); engine && engine->hasImplementation()) {
        engine->shutdown();
        scanLeftRunning = engine->deviceScanLeftRunning();
    }
    app.reset();
    qInstallMessageHandler(nullptr);
    // A device scan still waiting on its server may be inside PortAudio: it is not terminated then.
    if (scanLeftRunning || !PortAudioSystem::finishAtExit())
        ExitGuard::endNow(exitCode);
    ExitGuard::disarm();
    return exitCode;
}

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

    // The OpenGL check of a first start runs on a worker while the window is built; it has ended
    // when this function has, whichever way it leaves.
    setOpenGLCheckKept(true);
    beginOpenGLCheck();
    struct CheckEnd {
        ~CheckEnd() { waitForOpenGLCheck(); }
    } checkEnd;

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
    // The devices are asked for their lists and formats on a worker from now on, while the window
    // goes up and the documents open; the set-up completes on this thread once they have answered
    // (the toolbar and the menus fill then). Whatever needs the devices earlier (a recording asked
    // for at start, a settings page) waits for them itself.
    if (engine->hasImplementation() && engine->isDeviceSetUpPending())
        engine->beginDeviceSetUp();
    // The set-up becomes due with the window's first picture (MainWindow::awaitFirstPicture).
    window->show();
    // The documents' drawing window is made once the main window is shown, so the surface format
    // that the OpenGL check decides waits until the window is on the screen. The window's
    // requests go to the display first, without running the event loop (the drawing window must
    // not be made before the format).
    sendWindowRequests();
    const bool openGL33 = isOpenGL33Available();
    // No multisampling unless chosen: the views draw their lines anti-aliased themselves, and on a
    // software renderer multisampling multiplies the cost of every pane drawn.
    const int samples = StoredSettings::MsaaSamples.read();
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

// The arguments as QCoreApplication::arguments() gives them, except that a file name that is not
// valid UTF-8 keeps its bytes for opening (arguments() would replace them for good).
QStringList argumentsOf(int argc, char** argv)
{
    QStringList arguments;
    arguments.reserve(argc);
    for (int i = 0; i < argc; ++i)
        arguments.append(IO::pathFromNativeBytes(QByteArray(argv[i])));
    return arguments;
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

    QStringList rawArguments = argumentsOf(argc, argv);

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
    // without the engine leave it alone: the crash report needs no audio device.
    const bool crashRun = RawArguments::crashRun(rawArguments);
    if (!RawArguments::skipEngine(rawArguments) && !crashRun)
        PortAudioSystem::beginInitialization();
    // Only for this process's platform choice: the program that a crash report starts again gets
    // the environment as it was.
    const bool platformWasSet = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    const QByteArray platformBefore = qgetenv("QT_QPA_PLATFORM");
    if (crashRun)
        qputenv("QT_QPA_PLATFORM", crashReportPlatforms());

    qInstallMessageHandler(qtMessageHandler);

    int exitCode = 0;
    auto app = std::make_unique<CBrisantoGraphApp>(argc, argv);
    ExitGuard::watchExitDuringRun(true);
    if (crashRun) {
        if (platformWasSet)
            qputenv("QT_QPA_PLATFORM", platformBefore);
        else
            qunsetenv("QT_QPA_PLATFORM");
    }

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
                if (QGuiApplication::platformName() == QStringLiteral("offscreen")) {
                    logMessage("The crash report cannot be shown: there is no display.");
                    return false;
                }
                SendSupportRequestDialog dialog(nullptr, true, attachment, app->logFilePath, app->userSettingsPath);
                UnansweredDialogCloser closer(dialog, kUnansweredReportMs);
                prompter().runDialog(dialog);
                if (closer.closedUnanswered()) {
                    logMessage(QStringLiteral("Nobody answered the crash report within %1 minutes; it was closed.")
                                   .arg(kUnansweredReportMs / 60000));
                    return false;
                }
                choice.restartApp = dialog.m_restartAppAfterCrash->isChecked();
                choice.restartInSafeMode = dialog.m_restartInSafeMode->isChecked();
                return true;
            };
            CrashHandling::runCrashReport(context);
        };
        // Qt has taken its own options out of argc and argv by now, as arguments() has.
        const CommandLine::Result parsed = CommandLine::handle(argumentsOf(argc, argv), out, err, actions);
        out.flush();
        err.flush();
        if (parsed.exitNow)
            return finishRun(app, parsed.exitCode);
        app->filesToOpen = parsed.filesToOpen;
        app->ignoredArguments = parsed.ignoredArguments;
        for (const QString& argument : parsed.ignoredArguments)
            logError(QStringLiteral("The command-line argument \"%1\" is neither an option nor a file name; it is "
                                    "ignored.")
                         .arg(argument));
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
    return finishRun(app, exitCode);
}

} // namespace StartUp
