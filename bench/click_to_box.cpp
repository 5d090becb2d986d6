// Click to box: how long a user waits from the click on "Compress" or "Decompress" to the result
// box, on a large real image, set against the time petran alone takes for the same work, and the
// desktop program's own CPU time per operation.
//
// The program runs as its own process, started with the image on its command line, on the current
// X display under a window manager (run it under xvfb-run and with-window-manager.sh). The clicks
// are real pointer clicks (XTest) on the buttons, the box counts as shown when the window manager
// maps it, and it is answered with Return as a user does. Where the buttons stand in the window is
// read from a window this program opens itself, built by the same code.
//
//   click_to_box [--runs N] [--image FILE] [--program PATH]   (another build of the program, to
//                                                             compare with)
#include "app/my_app.h"
#include "app/okno.h"
#include "pages/com_decom.h"

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

// The toolkit's application, for the window that shows where the buttons stand (outside the
// anonymous namespace: the toolkit's declaration names it in a function of its own).
class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

namespace {

double NowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The CPU time (user and system) all threads of process `pid` have used so far, in ms: the
// scheduler's own account, finer than the clock ticks of /proc/PID/stat. A child's time is not in it.
double ProcessCpuMs(pid_t pid)
{
    double total = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir)
        return 0;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
        double ns = 0;
        if (stat >> ns)
            total += ns / 1e6;
    }
    closedir(dir);
    return total;
}

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnvironment, bool quiet)
{
    std::vector<std::string> environment(extraEnvironment);
    for (char** variable = environ; *variable; ++variable)
        environment.emplace_back(*variable); // the first of a name wins in getenv
    std::vector<char*> argv, envp;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The wall time of one petran run, in ms.
double PetranMs(const std::vector<std::string>& args)
{
    const double start = NowMs();
    const pid_t pid = Spawn(args, {}, true);
    int status = 0;
    if (pid > 0)
        waitpid(pid, &status, 0);
    return NowMs() - start;
}

std::optional<unsigned long> CardinalOf(Display* display, Window window, const char* name)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<unsigned long> value;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == Success &&
        data && count == 1 && format == 32)
        value = *reinterpret_cast<unsigned long*>(data);
    if (data)
        XFree(data);
    return value;
}

std::string NameOf(Display* display, Window window)
{
    char* name = nullptr;
    std::string text;
    if (XFetchName(display, window, &name) && name)
        text = name;
    if (name)
        XFree(name);
    return text;
}

int IgnoreErrors(Display*, XErrorEvent*)
{
    return 0; // windows come and go while they are looked at
}

// Watches the display for the top-level windows of one process as they are mapped and unmapped.
class WindowWatch {
public:
    WindowWatch(Display* display, pid_t pid) : m_display(display), m_pid(pid)
    {
        XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
        XSync(display, False);
    }

    // Waits up to `ms` for a window of the process called `title` to be mapped (any title when
    // empty); its id, or 0.
    Window WaitForMap(const std::string& title, double ms)
    {
        const double end = NowMs() + ms;
        XEvent event;
        while (NextEvent(event, end)) {
            if (event.type == CreateNotify) {
                const Window window = event.xcreatewindow.window;
                XWindowAttributes attributes{};
                if (XGetWindowAttributes(m_display, window, &attributes) && attributes.map_state == IsViewable &&
                    Ours(window, title))
                    return window;
            } else if (event.type == MapNotify && Ours(event.xmap.window, title)) {
                return event.xmap.window;
            }
        }
        return 0;
    }

    bool WaitForUnmap(Window window, double ms)
    {
        const double end = NowMs() + ms;
        XEvent event;
        while (NextEvent(event, end))
            if ((event.type == UnmapNotify && event.xunmap.window == window) ||
                (event.type == DestroyNotify && event.xdestroywindow.window == window))
                return true;
        return false;
    }

private:
    // The next event, polled for until `end`; false when none came. Every new window is watched
    // for its own mapping from the moment it is made.
    bool NextEvent(XEvent& event, double end)
    {
        while (!XPending(m_display)) {
            if (NowMs() >= end)
                return false;
            usleep(200);
        }
        XNextEvent(m_display, &event);
        if (event.type == CreateNotify)
            XSelectInput(m_display, event.xcreatewindow.window, StructureNotifyMask);
        return true;
    }

    bool Ours(Window window, const std::string& title)
    {
        const std::optional<unsigned long> owner = CardinalOf(m_display, window, "_NET_WM_PID");
        return owner && static_cast<pid_t>(*owner) == m_pid && (title.empty() || NameOf(m_display, window) == title);
    }

    Display* m_display;
    pid_t m_pid;
};

void Click(Display* display, int x, int y)
{
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
}

void PressReturn(Display* display)
{
    const KeyCode key = XKeysymToKeycode(display, XStringToKeysym("Return"));
    XTestFakeKeyEvent(display, key, True, CurrentTime);
    XTestFakeKeyEvent(display, key, False, CurrentTime);
    XFlush(display);
}

wxPoint ClientOrigin(Display* display, Window window)
{
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {x, y};
}

// Where the middle of each operation button stands in the main window's own area.
struct ButtonPlaces {
    wxPoint compress, decompress;
};

ButtonPlaces MeasureButtons()
{
    Okno* window = OpenMainWindow(*wxTheApp);
    const double end = NowMs() + 3000;
    while (NowMs() < end) { // mapped, framed and laid out
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    const wxPoint origin = window->ClientToScreen(wxPoint(0, 0));
    const auto middle = [&](int id) {
        const wxRect rect = window->FindWindow(id)->GetScreenRect();
        return rect.GetPosition() + rect.GetSize() / 2 - origin;
    };
    ButtonPlaces places{middle(ComDecom::ID_COMPRESS), middle(ComDecom::ID_DECOMPRESS)};
    window->Close(true);
    wxTheApp->ProcessIdle();
    return places;
}

std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

struct Operation {
    const char* name;
    const char* button; // its label, for the report
    wxPoint ButtonPlaces::*place;
    std::vector<std::string> petranArguments;
    std::vector<double> clickToBox, petran, cpu;
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv)
{
    int runs = 10;
    std::string image = std::string(QUARNEL_CORPUS_DIR) + "/elf2e32_next/libcrypto-2.4.5.sym.dll";
    std::string program = QUARNEL_PROGRAM;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--image") == 0)
            image = argv[i + 1];
        else if (std::strcmp(argv[i], "--program") == 0)
            program = argv[i + 1];
    }
    if (!std::filesystem::is_regular_file(image)) {
        std::fprintf(stderr, "click_to_box: no image at %s\n", image.c_str());
        return 2;
    }
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "click_to_box: no X display\n");
        return 2;
    }
    delete wxLog::SetActiveTarget(new wxLogStderr);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "click_to_box: no X display\n");
        return 2;
    }
    XSetErrorHandler(IgnoreErrors);

    const std::filesystem::path scratch = std::filesystem::temp_directory_path() /
                                          ("click-to-box-" + std::to_string(getpid()));
    std::filesystem::create_directories(scratch / "tmp");
    const std::string file = (scratch / "image.dll").string();
    const std::string petranFile = (scratch / "petran-image.dll").string();
    std::filesystem::copy_file(image, file);
    std::filesystem::copy_file(image, petranFile);
    for (const std::string& copy : {file, petranFile}) // the corpus is read-only
        std::filesystem::permissions(copy, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);

    const ButtonPlaces places = MeasureButtons();

    const pid_t pid = Spawn({program, file}, {"TMPDIR=" + (scratch / "tmp").string(), "GSETTINGS_BACKEND=memory"},
                            false);
    WindowWatch watch(display, pid);
    const Window main = watch.WaitForMap("Quarnelv3 by Tovendi", 20000);
    if (pid <= 0 || main == 0) {
        std::fprintf(stderr, "click_to_box: the program's window did not show\n");
        return 1;
    }
    usleep(1500 * 1000); // placed by the window manager and idle

    Operation operations[] = {
        {"compress (deflate)", "Compress", &ButtonPlaces::compress,
         {PETRAN_EXECUTABLE, "-compress", "-compressionmethod", "deflate", petranFile}, {}, {}, {}},
        {"decompress", "Decompress", &ButtonPlaces::decompress, {PETRAN_EXECUTABLE, "-nocompress", petranFile}, {}, {}, {}},
    };
    // The program's CPU time of an operation runs from the click to the next operation's click (or
    // a quiet moment after the last one): all it does for the operation, the box and what follows
    // its answer included.
    std::vector<std::pair<Operation*, double>> cpuMarks;
    for (int run = 0; run < runs; ++run) {
        for (Operation& operation : operations) {
            // petran alone first, then the program, each after a quiet moment: the other's
            // writes are flushed by then and do not weigh on its own.
            usleep(300 * 1000);
            operation.petran.push_back(PetranMs(operation.petranArguments));
            usleep(300 * 1000);
            const wxPoint origin = ClientOrigin(display, main);
            const wxPoint button = origin + places.*operation.place;
            cpuMarks.emplace_back(&operation, ProcessCpuMs(pid));
            const double clicked = NowMs();
            Click(display, button.x, button.y);
            const Window box = watch.WaitForMap("", 60000);
            const double shown = NowMs();
            if (box == 0) {
                std::fprintf(stderr, "click_to_box: no box after the click on %s\n", operation.button);
                kill(pid, SIGTERM);
                return 1;
            }
            const std::string title = NameOf(display, box);
            usleep(300 * 1000); // the box drawn and idle, as a user reads it
            PressReturn(display);
            watch.WaitForUnmap(box, 10000);
            usleep(500 * 1000); // the program done with the box and idle again
            if (title != "Info") {
                std::fprintf(stderr, "click_to_box: %s gave the box \"%s\"\n", operation.button, title.c_str());
                kill(pid, SIGTERM);
                return 1;
            }
            operation.clickToBox.push_back(shown - clicked);
        }
    }
    usleep(2000 * 1000);
    cpuMarks.emplace_back(nullptr, ProcessCpuMs(pid));
    for (size_t mark = 0; mark + 1 < cpuMarks.size(); ++mark)
        cpuMarks[mark].first->cpu.push_back(cpuMarks[mark + 1].second - cpuMarks[mark].second);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    std::filesystem::remove_all(scratch);

    std::printf("program: %s\nimage: %s (%ju bytes), %d runs of each operation, load average %s\n", program.c_str(),
                image.c_str(), static_cast<uintmax_t>(std::filesystem::file_size(image)), runs, LoadAverage().c_str());
    std::printf("%-20s %14s %12s %16s %16s\n", "operation", "click-to-box", "petran", "program's share",
                "program's CPU");
    for (const Operation& operation : operations) {
        const double box = Median(operation.clickToBox), petran = Median(operation.petran);
        std::printf("%-20s %11.1f ms %9.1f ms %13.1f ms %13.1f ms\n", operation.name, box, petran, box - petran,
                    Median(operation.cpu));
    }
    std::printf("(medians; the program's share is click-to-box less petran's own time; its CPU time runs from "
                "the click to the next click, the box and what follows its answer included, petran's not)\n");
    XCloseDisplay(display);
    wxEntryCleanup();
    return 0;
}
