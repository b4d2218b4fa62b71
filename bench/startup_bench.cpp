// The program's start against the smallest Qt Widgets program with the same
// kinds of control (startup_anchor): each run is a new process, timed from
// the moment it is spawned to the moment its main window is mapped on a
// display of this benchmark's own (Xvfb, no window manager, so a mapped
// window is an exposed one). The two programs start in turns, the order
// swapped every round, so that a load that comes and goes weighs on both.
//
// Run: build/default/bench/startup_bench [--runs=N] [--ours=PATH] [--anchor=PATH]
// Prints each program's median and the ratio ours / anchor, with the load
// average before and after.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Bounds: a program that shows nothing within this time failed.
constexpr int kMapTimeoutMs = 20'000;
constexpr int kDestroyTimeoutMs = 5'000;

std::string LoadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// An Xvfb of its own, which tells its display number through a pipe.
class TDisplay {
  public:
    TDisplay() {
        int fds[2];
        if (pipe(fds) != 0) {
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
                   "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n' && number.size() < 16) {
            number += c;
        }
        close(fds[0]);
        if (!number.empty()) {
            name_ = ":" + number;
        }
    }
    ~TDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& Name() const { return name_; }

  private:
    pid_t pid_ = -1;
    std::string name_;
};

struct TConnectionDeleter {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

// Watches the display's top-level windows come and go.
class TWatcher {
  public:
    explicit TWatcher(const std::string& display)
        : connection_(xcb_connect(display.c_str(), nullptr)) {
        if (xcb_connection_has_error(connection_.get())) {
            return;
        }
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_.get())).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_.get(), root_, XCB_CW_EVENT_MASK, &mask);
        free(xcb_get_input_focus_reply(connection_.get(), xcb_get_input_focus(connection_.get()),
                                       nullptr));
        ok_ = true;
    }
    bool Ok() const { return ok_; }

    // The first top-level window mapped from now on, or nothing within the
    // time.
    std::optional<xcb_window_t> WaitMapped(int timeoutMs) {
        std::optional<xcb_window_t> mapped;
        Wait(timeoutMs, [&](const xcb_generic_event_t& event) {
            if ((event.response_type & 0x7F) != XCB_MAP_NOTIFY) {
                return false;
            }
            const auto& map = reinterpret_cast<const xcb_map_notify_event_t&>(event);
            if (map.event != root_ || map.override_redirect) {
                return false;
            }
            mapped = map.window;
            return true;
        });
        return mapped;
    }

    // Waits until the window is destroyed (its program's connection closed).
    bool WaitDestroyed(xcb_window_t window, int timeoutMs) {
        bool destroyed = false;
        Wait(timeoutMs, [&](const xcb_generic_event_t& event) {
            if ((event.response_type & 0x7F) != XCB_DESTROY_NOTIFY) {
                return false;
            }
            destroyed = reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window == window;
            return destroyed;
        });
        return destroyed;
    }

  private:
    template <class Match>
    void Wait(int timeoutMs, Match&& match) {
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_.get())) {
                const std::unique_ptr<xcb_generic_event_t, decltype(&free)> owned(event, &free);
                if (match(*event)) {
                    return;
                }
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0 || xcb_connection_has_error(connection_.get())) {
                return;
            }
            pollfd fd{xcb_get_file_descriptor(connection_.get()), POLLIN, 0};
            poll(&fd, 1, static_cast<int>(left));
        }
    }

    std::unique_ptr<xcb_connection_t, TConnectionDeleter> connection_;
    xcb_window_t root_ = 0;
    bool ok_ = false;
};

// The environment of a started program: this one's, on the benchmark's
// display through the X11 platform plugin.
std::vector<std::string> ChildEnvironment(const std::string& display) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0 &&
            std::strncmp(*e, "WAYLAND_DISPLAY=", 16) != 0) {
            env.emplace_back(*e);
        }
    }
    env.push_back("DISPLAY=" + display);
    env.emplace_back("QT_QPA_PLATFORM=xcb");
    return env;
}

// One start: milliseconds from the spawn to the main window mapped, or a
// negative figure when the program failed to show one.
double TimeStart(const std::string& program, const std::vector<std::string>& env,
                 TWatcher& watcher) {
    std::vector<char*> envp;
    for (const std::string& e : env) {
        envp.push_back(const_cast<char*>(e.c_str()));
    }
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const auto start = Clock::now();
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1;
    }
    const std::optional<xcb_window_t> window = watcher.WaitMapped(kMapTimeoutMs);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    if (!window || !watcher.WaitDestroyed(*window, kDestroyTimeoutMs)) {
        return -1;
    }
    return ms;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 20;
    std::string ours = SMSJOBS_PROGRAM;
    std::string anchor = SMSJOBS_STARTUP_ANCHOR;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--runs=", 7) == 0) {
            runs = std::max(1, std::atoi(argv[i] + 7));
        } else if (std::strncmp(argv[i], "--ours=", 7) == 0) {
            ours = argv[i] + 7;
        } else if (std::strncmp(argv[i], "--anchor=", 9) == 0) {
            anchor = argv[i] + 9;
        } else {
            std::fprintf(stderr, "usage: %s [--runs=N] [--ours=PATH] [--anchor=PATH]\n", argv[0]);
            return 2;
        }
    }
    const TDisplay display;
    if (display.Name().empty()) {
        std::fprintf(stderr, "startup_bench: Xvfb did not start\n");
        return 1;
    }
    TWatcher watcher(display.Name());
    if (!watcher.Ok()) {
        std::fprintf(stderr, "startup_bench: no connection to %s\n", display.Name().c_str());
        return 1;
    }
    const std::vector<std::string> env = ChildEnvironment(display.Name());
    std::printf("load average before: %s\n", LoadAverage().c_str());
    // One start of each first, untimed: the programs' files are in the page
    // cache for every timed run alike.
    for (const std::string* program : {&ours, &anchor}) {
        if (TimeStart(*program, env, watcher) < 0) {
            std::fprintf(stderr, "startup_bench: %s showed no window\n", program->c_str());
            return 1;
        }
    }
    std::vector<double> oursMs, anchorMs;
    for (int round = 0; round < runs; ++round) {
        const bool oursFirst = round % 2 == 0;
        for (int turn = 0; turn < 2; ++turn) {
            const bool isOurs = (turn == 0) == oursFirst;
            const double ms = TimeStart(isOurs ? ours : anchor, env, watcher);
            if (ms < 0) {
                std::fprintf(stderr, "startup_bench: a start showed no window\n");
                return 1;
            }
            (isOurs ? oursMs : anchorMs).push_back(ms);
        }
    }
    const double o = Median(oursMs);
    const double a = Median(anchorMs);
    std::printf("load average after: %s\n", LoadAverage().c_str());
    std::printf("startup, %d runs each: ours median %.1f ms, anchor median %.1f ms, ratio %.2f\n",
                runs, o, a, o / a);
    return 0;
}
