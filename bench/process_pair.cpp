// Whole-process times of two commands run in turn, A B A B ..., each with
// its output thrown away: the median wall and processor time of each, and
// the median of the pairs' ratios A/B, which holds when the machine's speed
// drifts during the run. For processes of a millisecond, where a shell's
// fork and its clock reads would weigh as much as the process itself.
// Usage: process_pair [-n PAIRS] A [ARG...] --vs B [ARG...]

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Run {
    double wall_ms = 0, cpu_ms = 0;
    bool ok = false;
};

Run run_once(const std::vector<char*>& argv, int null_fd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, null_fd, STDOUT_FILENO);
    Run r;
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return r;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return r;
    r.wall_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    const auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    r.cpu_ms = ms(usage.ru_utime) + ms(usage.ru_stime);
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    int pairs = 101;
    int i = 1;
    if (i + 1 < argc && std::string(argv[i]) == "-n") {
        pairs = std::max(1, std::atoi(argv[i + 1]));
        i += 2;
    }
    std::vector<char*> a, b;
    std::vector<char*>* side = &a;
    for (; i < argc; ++i) {
        if (std::string(argv[i]) == "--vs" && side == &a) {
            side = &b;
            continue;
        }
        side->push_back(argv[i]);
    }
    if (a.empty() || b.empty()) {
        std::fprintf(stderr, "Usage: process_pair [-n PAIRS] A [ARG...] --vs B [ARG...]\n");
        return 2;
    }
    a.push_back(nullptr);
    b.push_back(nullptr);
    const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null_fd < 0) return 1;

    std::vector<double> wall_a, wall_b, cpu_a, cpu_b, wall_ratio, cpu_ratio;
    // Warm-up: the file cache and the loader's.
    run_once(a, null_fd);
    run_once(b, null_fd);
    for (int k = 0; k < pairs; ++k) {
        const Run ra = run_once(a, null_fd);
        const Run rb = run_once(b, null_fd);
        if (!ra.ok || !rb.ok) {
            std::fprintf(stderr, "process_pair: %s failed\n", ra.ok ? b[0] : a[0]);
            return 1;
        }
        wall_a.push_back(ra.wall_ms);
        wall_b.push_back(rb.wall_ms);
        cpu_a.push_back(ra.cpu_ms);
        cpu_b.push_back(rb.cpu_ms);
        wall_ratio.push_back(ra.wall_ms / rb.wall_ms);
        if (rb.cpu_ms > 0) cpu_ratio.push_back(ra.cpu_ms / rb.cpu_ms);
    }
    // One line: wall A, wall B, wall ratio, cpu A, cpu B, cpu ratio (medians, ms).
    std::printf("%.3f %.3f %.4f %.3f %.3f %.4f %d\n", median(wall_a), median(wall_b), median(wall_ratio), median(cpu_a),
                median(cpu_b), median(cpu_ratio), pairs);
    return 0;
}
