// Debug files written on purpose: each passes every check of the trace's gate
// (the build ID is read from the program, a CRC is given by four appended
// bytes) and asks the reader for more than a trace may spend. In each place
// the trace looks, the run ends with status 101 and a complete report whose
// frames are those of the intact trace, and within the reader's bounds
// (diagnostics/contained_reader.hpp), checked generously here: a run that was
// not contained would take minutes or gigabytes, or be cut. What such a file
// makes the trace name is false, but only its frames' names.
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <tuple>

#include "tests/end_to_end/debug_file_runs_posix.hpp"
#include "tests/support/crc_forger.hpp"
#include "tests/support/damaged_elf_files.hpp"
#include "tests/support/end_to_end_cases.hpp"
#include "tests/support/hostile_debug_files.hpp"

namespace sum64 {
namespace {

using end_to_end::DebugFiles;
using end_to_end::Outcome;
using end_to_end::printable;
using end_to_end::trace_difference;
using end_to_end::trace_of;
using end_to_end::write_file;
using test_support::HostileShape;

namespace fs = std::filesystem;

// Where the trace finds the debug file: by the debug link's name beside the
// program or in .debug/ beside it, or by the build ID under /usr/lib/debug,
// with the link's CRC or, for a program without a link, the build ID alone.
enum class Place { beside, dot_debug, build_id_with_link, build_id_without_link };

// Ten times the reader's bounds: 2 s of waiting, 256 MiB beyond the program.
constexpr auto contained_run_time = std::chrono::seconds(20);
constexpr long contained_peak_kib = 512 * 1024;

constexpr const char* closing_line =
    "note: some frames are omitted; run with SUM64_STACK_TRACE=full to see every frame\n";

class PlacedDebugFile : public DebugFiles {
protected:
    void place(Place where) {
        if ((where == Place::build_id_with_link || where == Place::build_id_without_link) &&
            !end_to_end::can_mount_over_the_debug_root()) {
            GTEST_SKIP() << "no mount namespace, or no /usr/lib/debug to mount over";
        }
        linked_ = where != Place::build_id_without_link;
        if (linked_) {
            program_ = stripped_copy("--strip-all", "sum64.debug");
            intact_ = test_support::file_bytes(folder_ + "/sum64.debug");
            fs::remove(folder_ + "/sum64.debug");
        } else {
            program_ = stripped_copy("--strip-all");
            tool({SUM64_OBJCOPY, "--only-keep-debug", SUM64_PROGRAM, folder_ + "/kept.debug"});
            intact_ = test_support::file_bytes(folder_ + "/kept.debug");
        }
        switch (where) {
        case Place::beside: place_ = folder_ + "/sum64.debug"; break;
        case Place::dot_debug: place_ = folder_ + "/.debug/sum64.debug"; break;
        case Place::build_id_with_link:
        case Place::build_id_without_link: place_ = root_ + "/" + test_support::build_id_path(intact_); break;
        }
    }

    // `bytes` where the trace looks, with the CRC that the program's debug
    // link asks for.
    void put(const std::string& bytes) const {
        write_file(place_, linked_ ? test_support::with_crc(bytes, test_support::crc32_of(intact_)) : bytes);
    }

    std::string program_;
    std::string intact_;  // the debug file of the build
    std::string place_;
    bool linked_ = false;
};

const char* name_of(Place place) {
    constexpr const char* names[] = {"Beside", "DotDebug", "BuildIdWithLink", "BuildIdWithoutLink"};
    return names[static_cast<int>(place)];
}

const auto every_place =
    ::testing::Values(Place::beside, Place::dot_debug, Place::build_id_with_link, Place::build_id_without_link);

// The files below reach the reader: the same forgery of a file with one name
// changed makes the trace show that name.
class ForgedDebugFile : public PlacedDebugFile, public ::testing::WithParamInterface<Place> {};

TEST_P(ForgedDebugFile, PassesTheGateAndNamesWhatItSays) {
    place(GetParam());
    if (IsSkipped()) return;
    std::string forged = intact_;
    const std::string name = "run_sum_command";
    for (std::size_t at = forged.find(name); at != std::string::npos; at = forged.find(name, at)) {
        forged.replace(at, name.size(), "forged_function");
    }
    put(forged);
    const Outcome outcome = run_failing(program_, "", "1");
    ASSERT_EQ(outcome.status, 101) << printable(outcome.errors);
    const auto frames = trace_of(outcome);
    EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [](const auto& frame) {
        return frame.name == "sum64::forged_function()";
    })) << printable(outcome.errors);
}

INSTANTIATE_TEST_SUITE_P(DebugFiles, ForgedDebugFile, every_place,
                         [](const ::testing::TestParamInfo<Place>& param) { return name_of(param.param); });

class HostileDebugFile : public PlacedDebugFile,
                         public ::testing::WithParamInterface<std::tuple<HostileShape, Place>> {};

TEST_P(HostileDebugFile, CostsOnlyNamesWithinTheBounds) {
    place(std::get<1>(GetParam()));
    if (IsSkipped()) return;
    put(intact_);
    const Outcome intact = run_failing(program_, "", "1");
    ASSERT_EQ(intact.status, 101) << printable(intact.errors);

    put(test_support::hostile_debug_file(intact_, std::get<0>(GetParam())));
    const std::string peak_file = folder_ + "/peak";
    const auto start = std::chrono::steady_clock::now();
    const Outcome outcome = run_failing(program_, "", "1", {SUM64_PROCESS_TREE_PEAK, peak_file});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(trace_difference(intact, outcome, false), "") << printable(outcome.errors);
    EXPECT_TRUE(outcome.errors.ends_with(closing_line)) << printable(outcome.errors);
    EXPECT_LT(took, contained_run_time);
    long peak_kib = 0;
    std::ifstream(peak_file) >> peak_kib;
    EXPECT_GT(peak_kib, 0);
    EXPECT_LT(peak_kib, contained_peak_kib);
}

INSTANTIATE_TEST_SUITE_P(DebugFiles, HostileDebugFile,
                         ::testing::Combine(::testing::ValuesIn(test_support::every_hostile_shape), every_place),
                         [](const ::testing::TestParamInfo<std::tuple<HostileShape, Place>>& param) {
                             return std::string(test_support::name_of(std::get<0>(param.param))) +
                                    name_of(std::get<1>(param.param));
                         });

// Cuts a file to its first page once something opens it, after a delay.
class CutOnOpen {
public:
    CutOnOpen(const std::string& path, std::chrono::microseconds delay) {
        const int events = ::inotify_init1(IN_CLOEXEC);
        EXPECT_GE(events, 0);
        EXPECT_GE(::inotify_add_watch(events, path.c_str(), IN_OPEN), 0);
        EXPECT_EQ(::pipe2(stop_, O_CLOEXEC), 0);
        watcher_ = std::thread([events, path, delay, stop = stop_[0]] {
            pollfd waits[] = {{events, POLLIN, 0}, {stop, POLLIN, 0}};
            if (::poll(waits, 2, -1) > 0 && (waits[0].revents & POLLIN) != 0) {
                std::this_thread::sleep_for(delay);
                EXPECT_EQ(::truncate(path.c_str(), 4096), 0);
            }
            ::close(events);
        });
    }
    CutOnOpen(const CutOnOpen&) = delete;
    CutOnOpen& operator=(const CutOnOpen&) = delete;
    ~CutOnOpen() {
        EXPECT_EQ(::write(stop_[1], "", 1), 1);
        watcher_.join();
        ::close(stop_[0]);
        ::close(stop_[1]);
    }

private:
    int stop_[2] = {-1, -1};
    std::thread watcher_;
};

// The reader maps the debug file; cut while mapped, its pages past the new
// end fault (SIGBUS). At any moment of the trace, the cut costs only names.
TEST_F(DebugFiles, AFileCutWhileTheTraceReadsItCostsOnlyNames) {
    const std::string program = stripped_copy("--strip-all", "sum64.debug");
    const std::string debug_file = folder_ + "/sum64.debug";
    const std::string intact_bytes = test_support::file_bytes(debug_file);
    const Outcome intact = run_failing(program, "", "1");
    ASSERT_EQ(intact.status, 101) << printable(intact.errors);
    for (const int delay : {0, 10, 20, 50, 100, 200, 300, 500, 1000, 2000, 3000, 5000}) {
        write_file(debug_file, intact_bytes);
        Outcome outcome;
        {
            const CutOnOpen cut(debug_file, std::chrono::microseconds(delay));
            outcome = run_failing(program, "", "1");
        }
        EXPECT_EQ(trace_difference(intact, outcome, false), "") << delay << " µs\n" << printable(outcome.errors);
        EXPECT_TRUE(outcome.errors.ends_with(closing_line)) << printable(outcome.errors);
    }
}

}  // namespace
}  // namespace sum64
