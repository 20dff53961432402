// The program's start-up as a user sees it: the time from starting the process to its main window
// being mapped on the display, on a first start (a fresh home: no settings, no caches) and on a
// later start (the home of an earlier start). Beside it in the same run, the reference: this
// benchmark started again as a bare Qt main window holding an OpenGL 3.3 window, started the same
// way. Run under xvfb-run; the program records and plays on a JACK dummy server of its own.
// Goals: the program's window mapped under 1 s on a first start and under 0.5 s on a later one.
//
// More programs (an earlier build, say) can be measured beside them in the same run: name them in
// QD_STARTUP_PROGRAMS, separated by ':'.
//
// FirstPicture: the program started with a 60 s sung voice on its command line and left running.
// Measured from the main window mapped: when its views show (the window is no longer mostly
// black), when its picture settles (the last change before it stays the same for 1.5 s), and the
// process's peak memory once it has stopped growing, and then its resident heap and anonymous
// memory (smaps). The reference is the bare window above, left running. LaterPicture: the same in
// the home of an earlier start with the voice (settings, shader and icon caches written), as a
// user starts the program.
// Goals: views within 0.5 s of mapping, the settled picture within 1.0 s, at most 330 MB, the heap
// at most 45 MB (the peers' 32-35 MB and ten).
#include "../tests/engine/audio-io/devices/JackDummyServer.h"
#include "../tests/common/SungVoice.h"

#include <benchmark/benchmark.h>

#include <xcb/xcb.h>

#include <QApplication>
#include <QMainWindow>
#include <QOpenGLFunctions>
#include <QOpenGLWindow>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace startUpBench {

using Clock = std::chrono::steady_clock;

constexpr const char* kReferenceFlag = "--startup-reference-window";
// The reference window stays up after its first picture.
constexpr const char* kStayFlag = "--stay";
// A start that maps no window within this time counts as failed.
constexpr int kTimeoutSeconds = 60;

std::string selfPath;
std::map<std::string, std::vector<double>> samples;

// The reference: what any Qt widgets program with an OpenGL view pays to put its window up (a
// main window with an OpenGL window inside, as the program's documents are drawn).
class ReferenceView : public QOpenGLWindow, protected QOpenGLFunctions
{
protected:
    void initializeGL() override { initializeOpenGLFunctions(); }
    void paintGL() override
    {
        glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // Drawn once: the program, like the program under QD_EXIT_AFTER_START, ends after its start.
        if (!qApp->arguments().contains(QLatin1String(kStayFlag)))
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
};

int runReferenceWindow(int argc, char** argv)
{
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    QSurfaceFormat::setDefaultFormat(format);
    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(QWidget::createWindowContainer(new ReferenceView));
    window.resize(1440, 810);
    window.show();
    return app.exec();
}

// Watches the display for top-level windows being mapped.
class MapWatch
{
public:
    MapWatch()
    {
        // A connection now and then is refused while the last program's are being closed.
        for (int attempt = 0; attempt < 50; ++attempt) {
            connection = xcb_connect(nullptr, nullptr);
            if (!xcb_connection_has_error(connection))
                break;
            xcb_disconnect(connection);
            connection = nullptr;
            usleep(20000);
        }
        if (!connection)
            return;
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection);
        ok = true;
    }
    ~MapWatch()
    {
        if (connection)
            xcb_disconnect(connection);
    }

    bool connected() const { return ok; }

    // Waits for a main-window-sized top-level window to be mapped; true when one was. The display is
    // the benchmark's own, so every window on it is the started program's. Sizes come from the
    // creation and configuration events, not from questions: a program that ends right after its
    // start may have destroyed its window before a question about it would arrive.
    bool waitForWindow(pid_t pid, Clock::time_point deadline)
    {
        const int fd = xcb_get_file_descriptor(connection);
        while (Clock::now() < deadline) {
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, 20);
            if (readEvents())
                return true;
            if (xcb_connection_has_error(connection))
                return false;
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                exited = true;
                // Events sent before the end may still be on their way.
                std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
                return readEvents();
            }
        }
        return false;
    }

    bool exited = false;
    xcb_window_t mapped = 0;

    // What the window shows now: a digest of its pixels and the share of them that are black;
    // false when it cannot be read.
    bool look(xcb_window_t window, std::uint64_t* digest, double* blackShare)
    {
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
        if (!geometry)
            return false;
        const int w = geometry->width, h = geometry->height;
        std::free(geometry);
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            connection, xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, w, h, ~0u), nullptr);
        if (!image)
            return false;
        const auto* pixels = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image));
        const int count = xcb_get_image_data_length(image) / 4;
        std::uint64_t hash = 1469598103934665603ull;
        int black = 0;
        for (int i = 0; i < count; ++i) {
            const std::uint32_t p = pixels[i] & 0xffffffu;
            black += p == 0;
            hash = (hash ^ p) * 1099511628211ull;
        }
        std::free(image);
        *digest = hash;
        *blackShare = count > 0 ? double(black) / count : 1.0;
        return count > 0;
    }

private:
    bool readEvents()
    {
        bool found = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            switch (event->response_type & 0x7f) {
            case XCB_CREATE_NOTIFY: {
                const auto* create = reinterpret_cast<const xcb_create_notify_event_t*>(event);
                sizes[create->window] = {create->width, create->height};
                break;
            }
            case XCB_CONFIGURE_NOTIFY: {
                const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
                sizes[configure->window] = {configure->width, configure->height};
                break;
            }
            case XCB_MAP_NOTIFY: {
                const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
                // Pop-ups and small helper windows do not count; a window of unknown size does.
                const auto size = sizes.find(map->window);
                const bool small =
                    size != sizes.end() && (size->second.first < 400 || size->second.second < 300);
                if (!map->override_redirect && !small && !found) {
                    found = true;
                    mapped = map->window;
                }
                break;
            }
            default:
                break;
            }
            std::free(event);
        }
        return found;
    }

    std::map<xcb_window_t, std::pair<int, int>> sizes;
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    bool ok = false;
};

// The environment of a start in home: per-user folders there, the program ending by itself once
// its start is complete.
std::vector<std::string> environmentFor(const QString& home, bool exitAfterStart = true)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        static const char* replaced[] = {"HOME=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "XDG_CACHE_HOME=",
                                         "QD_EXIT_AFTER_START=", "QT_QPA_PLATFORM="};
        if (std::none_of(std::begin(replaced), std::end(replaced),
                         [&](const char* name) { return entry.rfind(name, 0) == 0; }))
            env.push_back(entry);
    }
    const std::string h = home.toStdString();
    env.push_back("HOME=" + h);
    env.push_back("XDG_CONFIG_HOME=" + h + "/config");
    env.push_back("XDG_DATA_HOME=" + h + "/data");
    env.push_back("XDG_CACHE_HOME=" + h + "/cache");
    if (exitAfterStart)
        env.push_back("QD_EXIT_AFTER_START=1");
    env.push_back("QT_QPA_PLATFORM=xcb");
    return env;
}

// Starts program in home and returns the seconds to its main window mapped (negative on failure);
// waits for the program to end, so that its settings are written for the next start.
double timeStart(const std::string& program, const std::vector<std::string>& arguments, const QString& home)
{
    MapWatch watch;
    if (!watch.connected()) {
        std::fprintf(stderr, "no connection to the display\n");
        return -1.0;
    }
    std::vector<std::string> env = environmentFor(home);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        // The program's own output would drown the benchmark's.
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    if (pid < 0)
        return -1.0;
    const bool mapped = watch.waitForWindow(pid, start + std::chrono::seconds(kTimeoutSeconds));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!watch.exited) {
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(30);
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) != pid) {
            if (Clock::now() > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                break;
            }
            usleep(10000);
        }
    }
    return mapped ? seconds : -1.0;
}

struct Picture
{
    double viewsShown = -1.0;   // seconds after mapping
    double settled = -1.0;      // seconds after mapping
    double peakMegabytes = -1.0;
    // Read with the peak: the resident main heap ([heap]) and all private anonymous memory
    // (the heap, the other malloc arenas, thread stacks, the driver's own mappings).
    double heapMegabytes = -1.0;
    double anonymousMegabytes = -1.0;
};

double peakMegabytesOf(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1000.0;
    return -1.0;
}

// The resident size of the [heap] mapping and the process's anonymous memory, from smaps.
void heapMegabytesOf(pid_t pid, double* heap, double* anonymous)
{
    std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
    std::string line;
    bool inHeap = false;
    double heapKb = 0.0;
    double anonymousKb = 0.0;
    while (std::getline(smaps, line)) {
        // A mapping's first line starts with its address range ("start-end"); its fields follow
        // as "Name:   value kB".
        const std::string first = line.substr(0, line.find(' '));
        const size_t dash = first.find('-');
        if (dash != std::string::npos && dash > 0 &&
            std::all_of(first.begin(), first.end(),
                        [](char c) { return c == '-' || std::isxdigit(static_cast<unsigned char>(c)); })) {
            inHeap = line.size() >= 6 && line.compare(line.size() - 6, 6, "[heap]") == 0;
            continue;
        }
        if (inHeap && line.rfind("Rss:", 0) == 0)
            heapKb += std::atof(line.c_str() + 4);
        else if (line.rfind("Anonymous:", 0) == 0)
            anonymousKb += std::atof(line.c_str() + 10);
    }
    *heap = heapKb / 1000.0;
    *anonymous = anonymousKb / 1000.0;
}

// Starts program with arguments in home, left running until its window's picture has settled;
// then reads its peak memory and ends it.
Picture timePicture(const std::string& program, const std::vector<std::string>& arguments, const QString& home)
{
    Picture picture;
    MapWatch watch;
    if (!watch.connected())
        return picture;
    std::vector<std::string> env = environmentFor(home, false);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    if (pid < 0)
        return picture;
    if (watch.waitForWindow(pid, start + std::chrono::seconds(kTimeoutSeconds)) && !watch.exited) {
        const Clock::time_point mapped = Clock::now();
        const auto since = [&] { return std::chrono::duration<double>(Clock::now() - mapped).count(); };
        std::uint64_t last = 0;
        double changed = 0.0;
        while (since() < 30.0) {
            std::uint64_t digest = 0;
            double black = 1.0;
            if (watch.look(watch.mapped, &digest, &black)) {
                if (picture.viewsShown < 0 && black < 0.5)
                    picture.viewsShown = since();
                if (digest != last) {
                    last = digest;
                    changed = since();
                } else if (picture.viewsShown >= 0 && since() - changed >= 1.5) {
                    picture.settled = changed;
                    break;
                }
            }
            usleep(20000);
        }
        // Work that goes on after the picture (the sound font, the keyboard's pictures) counts
        // too: the peak is read once it has stopped growing for 3 s.
        const Clock::time_point until = Clock::now() + std::chrono::seconds(30);
        double peak = peakMegabytesOf(pid);
        Clock::time_point grown = Clock::now();
        while (Clock::now() < until && Clock::now() - grown < std::chrono::seconds(3)) {
            usleep(100000);
            const double now = peakMegabytesOf(pid);
            if (now > peak) {
                peak = now;
                grown = Clock::now();
            }
        }
        picture.peakMegabytes = peak;
        heapMegabytesOf(pid, &picture.heapMegabytes, &picture.anonymousMegabytes);
    }
    kill(pid, SIGTERM);
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) != pid) {
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        usleep(10000);
    }
    return picture;
}

struct Program
{
    std::string label;
    std::string path;
    std::vector<std::string> arguments;
};

void recordSample(benchmark::State& state, const std::string& key, double seconds)
{
    if (seconds < 0) {
        state.SkipWithError("no main window was mapped");
        return;
    }
    state.SetIterationTime(seconds);
    samples[key].push_back(seconds);
}

void firstStart(benchmark::State& state, const Program& program)
{
    for (auto _ : state) {
        QTemporaryDir home;
        recordSample(state, program.label + " first start", timeStart(program.path, program.arguments, home.path()));
    }
}

void laterStart(benchmark::State& state, const Program& program)
{
    QTemporaryDir home;
    // The first start makes the settings and caches the later ones find.
    if (timeStart(program.path, program.arguments, home.path()) < 0) {
        state.SkipWithError("the first start mapped no main window");
        return;
    }
    for (auto _ : state)
        recordSample(state, program.label + " later start", timeStart(program.path, program.arguments, home.path()));
}

QString voicePath;

// Later: the home of an earlier start with the voice, as a user's is (settings, the shader and
// icon caches written); first: a fresh home each time.
void picture(benchmark::State& state, const Program& program, bool later)
{
    std::vector<std::string> arguments = program.arguments;
    // The reference shows no file; the programs get the voice.
    if (program.label == "reference")
        arguments.push_back(kStayFlag);
    else
        arguments.push_back(voicePath.toStdString());
    const std::string prefix = program.label + (later ? " later start: " : " ");
    std::unique_ptr<QTemporaryDir> kept;
    if (later) {
        kept = std::make_unique<QTemporaryDir>();
        timePicture(program.path, arguments, kept->path());
    }
    for (auto _ : state) {
        QTemporaryDir fresh;
        const Picture picture = timePicture(program.path, arguments, later ? kept->path() : fresh.path());
        if (picture.viewsShown >= 0)
            samples[prefix + "views shown after mapping"].push_back(picture.viewsShown);
        if (picture.peakMegabytes >= 0)
            samples[prefix + "peak memory (MB)"].push_back(picture.peakMegabytes);
        if (picture.heapMegabytes >= 0) {
            samples[prefix + "heap (MB)"].push_back(picture.heapMegabytes);
            samples[prefix + "anonymous memory (MB)"].push_back(picture.anonymousMegabytes);
        }
        if (picture.settled < 0) {
            state.SkipWithError("the window's picture did not settle");
            return;
        }
        state.SetIterationTime(picture.settled);
        samples[prefix + "picture settled after mapping"].push_back(picture.settled);
    }
}

void firstPicture(benchmark::State& state, const Program& program)
{
    picture(state, program, false);
}

void laterPicture(benchmark::State& state, const Program& program)
{
    picture(state, program, true);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

} // namespace startUpBench

int main(int argc, char** argv)
{
    using namespace startUpBench;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], kReferenceFlag) == 0)
            return runReferenceWindow(argc, argv);
    }
    selfPath = "/proc/self/exe";
    char resolved[4096] = {};
    if (const ssize_t n = readlink("/proc/self/exe", resolved, sizeof(resolved) - 1); n > 0)
        selfPath.assign(resolved, size_t(n));

    if (!MapWatch().connected()) {
        std::fprintf(stderr, "bench_startup needs an X display (run it under xvfb-run)\n");
        return 1;
    }
    // The program's devices: a JACK dummy server of this run (its name reaches the children).
    JackDummyServer jack;
    if (!jack.start(48000, 512))
        std::fprintf(stderr, "no JACK dummy server (%s): the program starts without one\n", qPrintable(jack.error()));

    QTemporaryDir voiceDir;
    voicePath = voiceDir.filePath(QStringLiteral("voice.wav"));
    if (!sungVoice::write(voicePath, 60, 48000))
        std::fprintf(stderr, "the voice file could not be written\n");
    std::vector<Program> programs{{"reference", selfPath, {kReferenceFlag}}, {"quorindel", QD_PROGRAM_PATH, {}}};
    if (const char* more = std::getenv("QD_STARTUP_PROGRAMS")) {
        std::string list(more);
        size_t from = 0;
        while (from <= list.size()) {
            const size_t to = std::min(list.find(':', from), list.size());
            if (to > from)
                programs.push_back({list.substr(from, to - from), list.substr(from, to - from), {}});
            from = to + 1;
        }
    }
    for (const Program& program : programs) {
        benchmark::RegisterBenchmark(("FirstStart/" + program.label).c_str(), firstStart, program)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
        benchmark::RegisterBenchmark(("LaterStart/" + program.label).c_str(), laterStart, program)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
        benchmark::RegisterBenchmark(("FirstPicture/" + program.label).c_str(), firstPicture, program)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RegisterBenchmark(("LaterPicture/" + program.label).c_str(), laterPicture, program)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Medians, and each against the reference's figure of the same kind.
    std::printf("\nmedian of the runs (seconds unless named):\n");
    for (const auto& [key, values] : samples) {
        const std::string kind = key.substr(key.find(' ') + 1);
        const auto reference = samples.find("reference " + kind);
        const double m = median(values);
        if (reference != samples.end() && !reference->second.empty())
            std::printf("  %-60s %8.3f  (%.2f x the reference)\n", key.c_str(), m, m / median(reference->second));
        else
            std::printf("  %-60s %8.3f\n", key.c_str(), m);
    }
    jack.stop();
    return 0;
}
