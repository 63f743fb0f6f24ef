// Medians of the window's two costs the user feels: start-up to the first
// idle event with a 4-block EDID loaded, and the refresh after a byte edit
// (the session's edit, hex view, tree with its expansion restored, repaint),
// in that EDID and in the same EDID with zero bytes behind it to 64 MiB, the
// largest input the program takes: an edit costs what it changes, so the
// second may cost at most 10 times the first.
//
// Start-up is measured in fresh processes: the harness runs itself again
// with --startup-child and the spawn time, and the child reports when its
// first idle event arrives. Run under Xvfb.

#include <fmt/format.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "document/edid_document.h"
#include "event_loop.h"
#include "toolkit_tuning.h"
#include "vantrel_frame.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

const std::string SAMPLE = std::string(VANTREL_SAMPLES_DIR) + "/tv-4block.bin";
constexpr int STARTUP_RUNS = 15;
constexpr int RELOAD_WARMUP = 10;
int reload_runs = 100;  // --reload-only N changes it, for profiling
// A product-code byte: every edit changes shown text but no structure.
constexpr long EDIT_OFFSET = 10;

double ms_since(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

std::int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

struct Stats {
    double median = 0, min = 0, max = 0;
    std::size_t runs = 0;
};

Stats stats_of(std::vector<double> v) {
    Stats s;
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    s.median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    s.min = v.front();
    s.max = v.back();
    s.runs = n;
    return s;
}

class BenchApp : public wxApp {
public:
    BenchApp() { prepare_toolkit_start(); }  // as the program's own application object
    bool OnInit() override {
        undo_toolkit_start();
        wxInitAllImageHandlers();  // as the program's own OnInit
        return true;               // the base would parse argv and reject the harness's flags
    }
};

using gui::drain;

// Runs the event loop until `painted` holds, for at most a second. It polls
// every 0.1 ms: gui::wait_until's 5 ms sleeps would show in the timings.
template <class Pred>
bool wait_until_painted(Pred painted) {
    const auto until = Clock::now() + std::chrono::seconds(1);
    for (;;) {
        drain();
        if (painted()) return true;
        if (Clock::now() > until) return false;
        wxMicroSleep(100);
    }
}

// A pause between two edits, as a user's would be. GTK paces its frames (60
// a second): a reload that came right after the previous frame would wait
// for the next one, which a user never sees.
void settle() {
    wxMilliSleep(25);
    drain();
}

// Recent files and geometry go into a temporary folder, not the user's configuration.
std::filesystem::path make_appdata() {
    std::string templ = (std::filesystem::temp_directory_path() / "vantrel-bench-XXXXXX").string();
    if (!mkdtemp(templ.data())) return {};
    setenv("XDG_CONFIG_HOME", (std::filesystem::path(templ) / "config").c_str(), 1);
    return templ;
}

// ---------------------------------------------------------------- start-up

// The child: the program's start-up, plus the file load, up to the first idle event.
int startup_child(std::int64_t spawned_ns, Clock::time_point main_entry, int argc, char** argv) {
    const std::filesystem::path appdata = make_appdata();
    std::error_code ec;
    if (!wxEntryStart(argc, argv)) {
        std::filesystem::remove_all(appdata, ec);
        return 1;
    }
    wxTheApp->CallOnInit();

    auto* frame = new Vantrel_Frame();
    wxTheApp->SetTopWindow(frame);
    frame->Show();
    frame->_open_file_by_path(SAMPLE);

    bool reported = false;
    wxTheApp->Bind(wxEVT_IDLE, [&](wxIdleEvent& event) {
        event.Skip();
        if (reported) return;
        reported = true;
        const double from_spawn = static_cast<double>(now_ns() - spawned_ns) / 1e6;
        const double from_main = ms_since(main_entry);
        const bool loaded = frame->document().has_value();
        std::printf("%.3f %.3f %d\n", from_spawn, from_main, loaded ? 1 : 0);
        std::fflush(stdout);
        wxTheApp->ExitMainLoop();
    });
    wxTheApp->OnRun();

    frame->Destroy();
    drain();
    wxTheApp->OnExit();
    wxEntryCleanup();
    std::filesystem::remove_all(appdata, ec);
    return reported ? 0 : 1;
}

// What one start-up child reported, and what the system counted of it.
struct ChildRun {
    bool ok = false, loaded = false;
    double from_spawn = 0, from_main = 0, cpu_ms = 0;
    long voluntary_switches = 0;
};

ChildRun run_child(const std::string& exe, const std::string& flag) {
    ChildRun out;
    int fds[2];
    if (pipe(fds) != 0) return out;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);

    const std::int64_t spawned = now_ns();
    std::string program = exe;
    std::string when = std::to_string(spawned);
    std::string flag_copy = flag;
    std::vector<char*> child_argv = {program.data()};
    if (!flag_copy.empty()) child_argv.push_back(flag_copy.data());
    child_argv.push_back(when.data());
    child_argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, child_argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        std::fprintf(stderr, "cannot start %s\n", exe.c_str());
        return out;
    }
    std::string text;
    char buf[256];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    int loaded = 0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::sscanf(text.c_str(), "%lf %lf %d", &out.from_spawn, &out.from_main, &loaded) != 3)
        return out;
    const auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    out.cpu_ms = ms(usage.ru_utime) + ms(usage.ru_stime);
    out.voluntary_switches = usage.ru_nvcsw;
    out.loaded = loaded == 1;
    out.ok = true;
    return out;
}

struct StartupTimes {
    std::vector<double> from_spawn, from_main, cpu, switches;
    // The bare frame's, and the program's over the bare frame's, pair by pair.
    std::vector<double> bare_from_spawn, bare_cpu, bare_switches, ratio, cpu_ratio;
    bool all_loaded = true;
};

// Spawns `runs` pairs of children, the program's start-up and then the bare
// frame's, and collects what they report.
StartupTimes measure_startup(int runs) {
    StartupTimes out;
    for (int i = 0; i < runs; ++i) {
        // In turn which comes first: the first of two start-ups in a row is the slower.
        ChildRun program, bare;
        if (i % 2 == 0) {
            program = run_child("/proc/self/exe", "--startup-child");
            bare = run_child(BARE_FRAME, "");
        } else {
            bare = run_child(BARE_FRAME, "");
            program = run_child("/proc/self/exe", "--startup-child");
        }
        if (!program.ok || !bare.ok) {
            std::fprintf(stderr, "start-up child %d failed (%s)\n", i, program.ok ? "bare frame" : "program");
            continue;
        }
        out.from_spawn.push_back(program.from_spawn);
        out.from_main.push_back(program.from_main);
        out.cpu.push_back(program.cpu_ms);
        out.switches.push_back(static_cast<double>(program.voluntary_switches));
        out.bare_from_spawn.push_back(bare.from_spawn);
        out.bare_cpu.push_back(bare.cpu_ms);
        out.bare_switches.push_back(static_cast<double>(bare.voluntary_switches));
        out.ratio.push_back(program.from_spawn / bare.from_spawn);
        if (bare.cpu_ms > 0) out.cpu_ratio.push_back(program.cpu_ms / bare.cpu_ms);
        out.all_loaded = out.all_loaded && program.loaded;
    }
    return out;
}

// ---------------------------------------------------------------- reload

void expand_all(FieldTreeView* tree, wxDataViewItem item) {
    for (wxDataViewItem c = tree->first_child(item); c.IsOk(); c = tree->next_sibling(c)) {
        if (!tree->first_child(c).IsOk()) continue;
        tree->Expand(c);
        expand_all(tree, c);
    }
}

std::size_t count_rows(FieldTreeView* tree, wxDataViewItem item, bool expanded_only, std::size_t& branches) {
    std::size_t n = 0;
    for (wxDataViewItem c = tree->first_child(item); c.IsOk(); c = tree->next_sibling(c)) {
        ++n;
        if (!tree->first_child(c).IsOk()) continue;
        ++branches;
        if (!expanded_only || tree->IsExpanded(c)) n += count_rows(tree, c, expanded_only, branches);
    }
    return n;
}

struct ReloadTimes {
    std::vector<double> handler, with_paint, undo, redo, core_load, hex, populate, status, summary;
    std::size_t rows = 0, shown_rows = 0, branches = 0;
    long hex_paints = 0;
    int unpainted = 0;  // reloads after which a view did not paint within a second
    bool expansion_kept = true;
};

ReloadTimes measure_reload(bool expand_everything, const std::string& file = SAMPLE) {
    ReloadTimes out;
    auto* frame = new Vantrel_Frame();
    frame->Show();
    drain();
    frame->_open_file_by_path(file);
    drain();
    FieldTreeView* tree = frame->tree()->tree();
    if (expand_everything) expand_all(tree, wxDataViewItem());
    drain();
    std::size_t branches_all = 0;
    out.rows = count_rows(tree, wxDataViewItem(), false, branches_all);
    out.branches = 0;
    out.shown_rows = count_rows(tree, wxDataViewItem(), true, out.branches);
    out.branches = branches_all;

    long paints = 0;
    frame->hex()->Bind(wxEVT_PAINT, [&paints](wxPaintEvent& e) {
        ++paints;
        e.Skip();
    });

    const std::uint8_t original = (*frame->document()->raw)[EDIT_OFFSET];
    for (int i = 0; i < RELOAD_WARMUP + reload_runs; ++i) {
        const int value = (i % 2) ? original : original ^ 1;
        HexByteEditedEvent edit(EDIT_OFFSET, value, frame->document()->raw);
        settle();
        const long hex_before = paints;
        const auto t0 = Clock::now();
        frame->_on_hex_byte_edited(edit);
        const double handler = ms_since(t0);
        // GTK lays out and paints in its own frame, which may come a little
        // later: the time runs until the window has painted. It paints all of
        // it in one pass, the field tree with the hex view.
        const bool painted = wait_until_painted([&] { return paints > hex_before; });
        const double total = ms_since(t0);
        drain();
        if (!painted) ++out.unpainted;
        if (i >= RELOAD_WARMUP) {
            out.handler.push_back(handler);
            out.with_paint.push_back(total);
        }
    }
    // Undo and redo of those edits, through the menu handlers, to the window painted.
    for (int i = 0; i < RELOAD_WARMUP + 2 * reload_runs; ++i) {
        const bool back = i % 2 == 0;
        settle();
        const long before = paints;
        wxCommandEvent command(wxEVT_MENU, back ? wxID_UNDO : wxID_REDO);
        const auto t0 = Clock::now();
        if (back)
            frame->_on_undo(command);
        else
            frame->_on_redo(command);
        const bool painted = wait_until_painted([&] { return paints > before; });
        const double total = ms_since(t0);
        drain();
        if (!painted) ++out.unpainted;
        if (i >= RELOAD_WARMUP) (back ? out.undo : out.redo).push_back(total);
    }
    out.hex_paints = paints;
    std::size_t branches_after = 0;
    out.expansion_kept = count_rows(tree, wxDataViewItem(), true, branches_after) == out.shown_rows;

    // The steps of the document load on their own, in its order.
    for (int i = 0; i < RELOAD_WARMUP + reload_runs; ++i) {
        settle();
        auto t0 = Clock::now();
        vantrel::EdidData doc = vantrel::load_edid_document(frame->document()->raw);
        const std::string summary = vantrel::build_summary(*doc.base_block, doc.extension_blocks);
        const std::string size_status = vantrel::format_size_status(doc);
        const std::string checksum_status = vantrel::format_checksum_status(doc);
        const double load = ms_since(t0);
        t0 = Clock::now();
        frame->hex()->set_data(doc.raw);
        const double hex = ms_since(t0);
        t0 = Clock::now();
        frame->tree()->populate(doc.base_block, doc.extension_blocks);
        const double populate = ms_since(t0);
        t0 = Clock::now();
        frame->SetStatusText(to_wx(size_status), 1);
        frame->SetStatusText(to_wx(checksum_status), 2);
        frame->SetStatusText(to_wx(fmt::format("Byte 0x{:04X} updated to 0x{:02X}", EDIT_OFFSET, i & 0xFF)), 0);
        const double status = ms_since(t0);
        t0 = Clock::now();
        frame->summary_text()->ChangeValue(to_wx(summary));
        const double summary_ms = ms_since(t0);
        drain();
        if (i >= RELOAD_WARMUP) {
            out.core_load.push_back(load);
            out.hex.push_back(hex);
            out.populate.push_back(populate);
            out.status.push_back(status);
            out.summary.push_back(summary_ms);
        }
    }
    frame->Destroy();
    drain();
    return out;
}

// ---------------------------------------------------------------- huge inputs

constexpr std::size_t LARGEST_INPUT = std::size_t{64} << 20;

// SAMPLE with zero bytes behind its blocks up to LARGEST_INPUT, in `folder`.
std::string write_padded_sample(const std::filesystem::path& folder) {
    vantrel::Bytes bytes(LARGEST_INPUT, 0);
    if (std::FILE* in = std::fopen(SAMPLE.c_str(), "rb")) {
        const std::size_t n = std::fread(bytes.data(), 1, bytes.size(), in);
        std::fclose(in);
        if (n == 0) return {};
    }
    const std::string file = (folder / "padded.bin").string();
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return {};
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return file;
}

// What a user waits for with the largest inputs the program takes: a 50 MB
// binary file opened and shown, and its hex view scrolled to the last row
// and painted.
struct HugeTimes {
    std::vector<double> open, scroll;
};

HugeTimes measure_huge(int runs) {
    HugeTimes out;
    std::string templ = (std::filesystem::temp_directory_path() / "vantrel-bench-huge-XXXXXX").string();
    if (!mkdtemp(templ.data())) return out;
    const std::filesystem::path file = std::filesystem::path(templ) / "huge.bin";
    {
        // A base block announcing 255 extensions, then CTA-like blocks to 50 MB.
        vantrel::Bytes bytes(50'000'000, 0);
        for (std::size_t i = 0; i < 8; ++i) bytes[i] = vantrel::EDID_HEADER[i];
        bytes[126] = 255;
        for (std::size_t b = 128; b < bytes.size(); b += 128) bytes[b] = 0x02;
        std::FILE* f = std::fopen(file.c_str(), "wb");
        if (f) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
    }
    auto* frame = new Vantrel_Frame();
    frame->Show();
    drain();
    long paints = 0;
    frame->hex()->Bind(wxEVT_PAINT, [&paints](wxPaintEvent& e) {
        ++paints;
        e.Skip();
    });
    for (int i = 0; i < runs; ++i) {
        settle();
        frame->hex()->Scroll(0, 0);
        drain();
        long before = paints;
        auto t0 = Clock::now();
        frame->_open_file_by_path(file.string());
        wait_until_painted([&] { return paints > before; });
        out.open.push_back(ms_since(t0));

        settle();
        before = paints;
        t0 = Clock::now();
        HexViewerPanel* hex = frame->hex();
        hex->Scroll(0, static_cast<int>((hex->data().size() - 1) / BYTES_PER_ROW));
        hex->Refresh();
        wait_until_painted([&] { return paints > before; });
        out.scroll.push_back(ms_since(t0));
    }
    frame->Destroy();
    drain();
    std::error_code ec;
    std::filesystem::remove_all(templ, ec);
    return out;
}

void print_row(const char* what, const Stats& s, const char* target) {
    std::printf("%-58s %9.3f %9.3f %9.3f %5zu   %s\n", what, s.median, s.min, s.max, s.runs, target);
}

void print_startup(const StartupTimes& startup) {
    std::printf("\n%-58s %9s %9s %9s %5s   %s\n", "", "median", "min", "max", "runs", "target");
    print_row("start-up to first idle, from process start", stats_of(startup.from_spawn), "<= 300");
    print_row("start-up to first idle, from main()", stats_of(startup.from_main), "");
    print_row("  the bare frame of the same anatomy, from process start", stats_of(startup.bare_from_spawn), "");
    print_row("  start-up over the bare frame's, pair by pair (ratio)", stats_of(startup.ratio), "<= 1.1");
    print_row("  processor time (ms)", stats_of(startup.cpu), "");
    print_row("  the bare frame's processor time (ms)", stats_of(startup.bare_cpu), "");
    print_row("  processor time over the bare frame's (ratio)", stats_of(startup.cpu_ratio), "");
    print_row("  voluntary context switches", stats_of(startup.switches), "");
    print_row("  the bare frame's voluntary context switches", stats_of(startup.bare_switches), "");
}

int run_all(int argc, char** argv, bool skip_startup) {
    std::printf("Window benchmark: %s (%d start-ups, each beside a bare frame's, %d reloads), times in ms\n",
                SAMPLE.c_str(), STARTUP_RUNS, reload_runs);
    const StartupTimes startup = skip_startup ? StartupTimes{} : measure_startup(STARTUP_RUNS);

    const std::filesystem::path appdata = make_appdata();
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "Cannot start the toolkit (is DISPLAY set?)\n");
        return 1;
    }
    wxTheApp->CallOnInit();
    const ReloadTimes roots = measure_reload(false);
    const ReloadTimes all = measure_reload(true);
    const std::string padded = write_padded_sample(appdata);
    const ReloadTimes large = padded.empty() ? ReloadTimes{} : measure_reload(false, padded);
    const HugeTimes huge = skip_startup ? HugeTimes{} : measure_huge(5);
    wxTheApp->OnExit();
    wxEntryCleanup();
    std::error_code ec;
    std::filesystem::remove_all(appdata, ec);

    if (!skip_startup) print_startup(startup);
    std::printf("\n%-58s %9s %9s %9s %5s   %s\n", "", "median", "min", "max", "runs", "target");
    const auto reload_rows = [](const char* label, const ReloadTimes& r) {
        std::printf("reload after a byte edit, %s (%zu of %zu rows shown):\n", label, r.shown_rows, r.rows);
        print_row("  handler returned (parse, hex view, tree, status)", stats_of(r.handler), "");
        print_row("  handler + layout and paint (window painted)", stats_of(r.with_paint), "<= 3");
        print_row("  undo (Ctrl+Z) to the window painted", stats_of(r.undo), "<= 3");
        print_row("  redo (Ctrl+Shift+Z) to the window painted", stats_of(r.redo), "<= 3");
        print_row("  step: document load, summary and status texts (core)", stats_of(r.core_load), "");
        print_row("  step: hex view set_data (a whole reload's, not an edit's)", stats_of(r.hex), "");
        print_row("  step: field tree populate (expansion restored)", stats_of(r.populate), "");
        print_row("  step: three status fields", stats_of(r.status), "");
        print_row("  step: summary line", stats_of(r.summary), "");
        const double reloads = RELOAD_WARMUP + reload_runs;  // as many undos and redos again
        std::printf("  hex view paints per reload: %.2f\n", static_cast<double>(r.hex_paints) / (3 * reloads));
    };
    reload_rows("root rows expanded", roots);
    reload_rows("every row expanded", all);
    if (!large.with_paint.empty()) {
        reload_rows("the same EDID with zero bytes behind it to 64 MiB, root rows expanded", large);
        const auto ratio = [](const std::vector<double>& big, const std::vector<double>& small) {
            return stats_of(big).median / std::max(1e-9, stats_of(small).median);
        };
        std::printf("  64 MiB against %zu bytes, same run: byte edit %.2f, undo %.2f, redo %.2f times   target <= 10\n",
                    std::filesystem::file_size(SAMPLE), ratio(large.with_paint, roots.with_paint),
                    ratio(large.undo, roots.undo), ratio(large.redo, roots.redo));
    }
    if (!huge.open.empty()) {
        std::printf("a 50 MB binary file with 255 extension blocks:\n");
        print_row("  File > Open to the window painted", stats_of(huge.open), "");
        print_row("  hex view scrolled to the last row and painted", stats_of(huge.scroll), "");
    }

    bool ok = skip_startup || (startup.all_loaded && startup.from_spawn.size() == STARTUP_RUNS);
    for (const ReloadTimes* r : {&roots, &all, &large}) {
        if (r->with_paint.empty()) continue;
        if (!r->expansion_kept) {
            std::printf("warning: the expansion was not restored after a reload\n");
            ok = false;
        }
        if (r->unpainted > 0) {
            std::printf("warning: %d of %d reloads were not painted within a second\n", r->unpainted,
                        RELOAD_WARMUP + reload_runs);
            ok = false;
        }
    }
    if (!startup.all_loaded) std::printf("warning: a start-up child had no document loaded\n");
    return ok ? 0 : 1;
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv) {
    const auto main_entry = Clock::now();
    if (argc == 3 && std::string(argv[1]) == "--startup-child") {
        int child_argc = 1;
        return startup_child(std::stoll(argv[2]), main_entry, child_argc, argv);
    }
    // --startup-only N: N start-up pairs alone, for profiling the start-up.
    if (argc >= 2 && std::string(argv[1]) == "--startup-only") {
        const StartupTimes startup = measure_startup(argc >= 3 ? std::max(1, std::atoi(argv[2])) : STARTUP_RUNS);
        print_startup(startup);
        return startup.all_loaded && !startup.from_spawn.empty() ? 0 : 1;
    }
    // --reload-only: no start-up children, for profiling the reload.
    const bool reload_only = argc >= 2 && std::string(argv[1]) == "--reload-only";
    if (reload_only && argc >= 3) reload_runs = std::max(1, std::atoi(argv[2]));
    int wx_argc = 1;
    return run_all(reload_only ? wx_argc : argc, argv, reload_only);
}
