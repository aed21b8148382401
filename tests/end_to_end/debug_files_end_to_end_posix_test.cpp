// Whatever lies where the trace looks for debug information (beside the
// program, in .debug/, under /usr/lib/debug by folder or by build ID, and in
// the current folder), the report completes with status 101, its frames are
// those of the intact case, and every name and position it shows is the one
// the intact files give; what cannot be read is left out. The places under
// /usr/lib/debug are a folder of the test's own, mounted there in a mount
// namespace of the run's own.
#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "tests/end_to_end/program_copies_posix.hpp"
#include "tests/end_to_end/run_program.hpp"
#include "tests/support/damaged_elf_files.hpp"
#include "tests/support/end_to_end_cases.hpp"

namespace sum64 {
namespace {

using end_to_end::can_mount_over_the_debug_root;
using end_to_end::CopiesOfTheProgram;
using end_to_end::Input;
using end_to_end::Launch;
using end_to_end::Outcome;
using end_to_end::Output;
using end_to_end::printable;
using end_to_end::run_program;
using end_to_end::trace_of;
using end_to_end::TraceFrame;
using test_support::DamagedFile;
using test_support::file_bytes;

namespace fs = std::filesystem;

// The copy of the program that runs: stripped with a debug link to its debug
// file, as built (with its own debug information), or stripped with nothing
// but its build ID to find its debug file by; and the stripped ones with
// debug files whose sections are compressed.
enum class Copy { linked, unstripped, unlinked, linked_compressed, unlinked_compressed };
enum class Place { beside, dot_debug, debug_root_folder, build_id };

// A run that ends neither way within this bound has hung.
constexpr const char* run_bound_seconds = "30";

void write_file(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::error_code ignored;
    fs::remove_all(path, ignored);
    std::ofstream(path, std::ios::binary) << bytes;
}

class DebugFiles : public CopiesOfTheProgram {
protected:
    void SetUp() override {
        CopiesOfTheProgram::SetUp();
        root_ = folder_ + "/debug-root";
        work_ = folder_ + "/work";
        fs::create_directories(root_);
        fs::create_directories(work_);
    }

    // A bad token's full trace from `program`, run in `folder` (the work
    // folder by default), with the test's own folder as /usr/lib/debug.
    Outcome run_failing(const std::string& program, const std::string& folder = "") const {
        const std::string in = folder.empty() ? work_ : folder;
        // The tools are found on PATH, which the launch does not search.
        std::vector<std::string> command{"/usr/bin/env", "timeout", run_bound_seconds};
        if (can_mount_over_the_debug_root()) {
            command.insert(command.end(), {"unshare", "--mount", "sh", "-c",
                                           "mount --bind \"$0\" /usr/lib/debug && cd \"$1\" && exec \"$2\"", root_});
        } else {
            command.insert(command.end(), {"sh", "-c", "cd \"$0\" && exec \"$1\""});
        }
        command.insert(command.end(), {in, program});
        return run_program(
            {command, "1 x\n", Input::pipe, Output::pipe, Output::pipe, {"SUM64_STACK_TRACE=full"}, nullptr, false});
    }

    std::string root_;  // mounted as /usr/lib/debug
    std::string work_;  // the current folder of the runs
};

// The address of each physical frame, read from the frame lines alone, so
// that lines of any other content cannot hide them.
std::vector<std::string> frame_addresses(const std::string& errors) {
    static const std::regex frame_line(R"(\n +[0-9]+: 0x([0-9a-f]+))");
    std::vector<std::string> found;
    for (auto match = std::sregex_iterator(errors.begin(), errors.end(), frame_line); match != std::sregex_iterator();
         ++match) {
        if (found.empty() || found.back() != (*match)[1]) found.push_back((*match)[1]);
    }
    return found;
}

// What is wrong with a trace against the intact one: other frames, a name or
// a position that the intact trace does not show at that address; empty
// when nothing is.
std::string trace_difference(const Outcome& intact, const Outcome& outcome, bool names_checked) {
    if (outcome.status != 101) return "status " + std::to_string(outcome.status.value_or(-outcome.signal));
    const std::string header = intact.errors.substr(0, intact.errors.find("stack backtrace:\n"));
    if (!outcome.errors.starts_with(header)) return "another report";
    if (!outcome.errors.ends_with("\n")) return "a cut report";
    if (frame_addresses(outcome.errors) != frame_addresses(intact.errors)) return "other frames";
    if (!names_checked) return "";
    const std::vector<TraceFrame> expected = trace_of(intact);
    const std::vector<TraceFrame> frames = trace_of(outcome);
    for (const TraceFrame& frame : frames) {
        const bool known = std::any_of(expected.begin(), expected.end(), [&](const TraceFrame& e) {
            return e.address == frame.address && (frame.name.empty() || frame.name == e.name) &&
                   (frame.position.empty() || frame.position == e.position);
        });
        if (!known) return "frame " + frame.address + " shows " + frame.name + " at " + frame.position;
    }
    return "";
}

class EveryPlace : public DebugFiles, public ::testing::WithParamInterface<std::tuple<Copy, Place>> {
protected:
    void SetUp() override {
        DebugFiles::SetUp();
        if (std::get<1>(GetParam()) != Place::beside && std::get<1>(GetParam()) != Place::dot_debug &&
            !can_mount_over_the_debug_root()) {
            GTEST_SKIP() << "no mount namespace, or no /usr/lib/debug to mount over";
        }
        switch (std::get<0>(GetParam())) {
        case Copy::linked:
            program_ = stripped_copy("--strip-all", "sum64.debug");
            intact_ = file_bytes(folder_ + "/sum64.debug");
            fs::remove(folder_ + "/sum64.debug");
            break;
        case Copy::unstripped:
            program_ = folder_ + "/sum64";
            fs::copy_file(SUM64_PROGRAM, program_);
            break;
        case Copy::unlinked:
        case Copy::unlinked_compressed: program_ = stripped_copy("--strip-all"); break;
        case Copy::linked_compressed:
            program_ = stripped_copy("--strip-all");
            tool({SUM64_OBJCOPY, "--only-keep-debug", "--compress-debug-sections=zlib-gabi", SUM64_PROGRAM,
                  folder_ + "/sum64.debug"});
            tool({SUM64_OBJCOPY, "--add-gnu-debuglink=" + folder_ + "/sum64.debug", program_});
            intact_ = file_bytes(folder_ + "/sum64.debug");
            fs::remove(folder_ + "/sum64.debug");
            break;
        }
        if (intact_.empty()) {
            const bool compressed = std::get<0>(GetParam()) == Copy::unlinked_compressed;
            tool({SUM64_OBJCOPY, "--only-keep-debug",
                  compressed ? "--compress-debug-sections=zlib-gabi" : "--compress-debug-sections=none", SUM64_PROGRAM,
                  folder_ + "/kept.debug"});
            intact_ = file_bytes(folder_ + "/kept.debug");
        }
        switch (std::get<1>(GetParam())) {
        case Place::beside: place_ = folder_ + "/sum64.debug"; break;
        case Place::dot_debug: place_ = folder_ + "/.debug/sum64.debug"; break;
        case Place::debug_root_folder: place_ = root_ + folder_ + "/sum64.debug"; break;
        case Place::build_id: place_ = root_ + "/" + test_support::build_id_path(intact_); break;
        }
    }

    // Whether names are checked for a form: a stripped program without a
    // debug link has only the build ID to know its debug file by, so a file
    // with that ID whose content is spoiled is read as the debug file.
    bool names_checked(bool structure_damaged) const {
        const Copy copy = std::get<0>(GetParam());
        return structure_damaged || (copy != Copy::unlinked && copy != Copy::unlinked_compressed);
    }

    Outcome intact_run() {
        write_file(place_, intact_);
        const Outcome intact = run_failing(program_);
        EXPECT_EQ(intact.status, 101) << printable(intact.errors);
        const std::vector<TraceFrame> frames = trace_of(intact);
        EXPECT_TRUE(std::any_of(frames.begin(), frames.end(),
                                [](const TraceFrame& frame) {
                                    return frame.name == "sum64::run_sum_command()" &&
                                           frame.position.starts_with("sum/main.cpp:");
                                }))
            << "the intact debug file is read\n"
            << printable(intact.errors);
        return intact;
    }

    std::string program_;
    std::string intact_;  // the debug file of the build
    std::string place_;
};

TEST_P(EveryPlace, NoDamagedDebugFileCrashesHangsOrMisleadsTheTrace) {
    const Outcome intact = intact_run();
    std::size_t failures = 0;
    test_support::for_each_damaged_form(intact_, [&](const DamagedFile& form) {
        if (failures > 5) return;
        write_file(place_, form.bytes);
        const std::string difference =
            trace_difference(intact, run_failing(program_), names_checked(form.structure_damaged));
        if (!difference.empty()) ++failures;
        EXPECT_EQ(difference, "") << form.name;
    });
}

// Not a regular file, or one too large to be a debug file: nothing is read
// from it and nothing waits for it.
TEST_P(EveryPlace, NoFileOfAnotherKindIsReadOrWaitedFor) {
    const Outcome intact = intact_run();
    const struct {
        std::string name;
        void (*make)(const std::string& path, const std::string& intact);
    } kinds[] = {
        {"a FIFO", [](const std::string& path, const std::string&) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }},
        {"a folder", [](const std::string& path, const std::string&) { fs::create_directory(path); }},
        {"a device that never ends",
         [](const std::string& path, const std::string&) { fs::create_symlink("/dev/zero", path); }},
        {"a socket",
         [](const std::string& path, const std::string&) {
             const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             ASSERT_LT(path.size(), sizeof address.sun_path);
             path.copy(address.sun_path, path.size());
             ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
                 << std::strerror(errno);
             ::close(listener);
         }},
        {"a huge sparse file",
         [](const std::string& path, const std::string& bytes) {
             write_file(path, bytes);
             // 2^41 bytes, or as many as a 32-bit machine's off_t can say.
             const auto size = std::min<std::uint64_t>(std::uint64_t{1} << 41, std::numeric_limits<off_t>::max());
             ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0) << std::strerror(errno);
         }},
        {"an unreadable file",
         [](const std::string& path, const std::string& bytes) {
             write_file(path, bytes);
             fs::permissions(path, fs::perms::none);
         }},
    };
    for (const auto& kind : kinds) {
        std::error_code ignored;
        fs::remove_all(place_, ignored);
        fs::create_directories(fs::path(place_).parent_path());
        kind.make(place_, intact_);
        EXPECT_EQ(trace_difference(intact, run_failing(program_), true), "") << kind.name;
    }
}

// The debug file of another program, under the name the trace looks for, and
// the same with this build's ID put in its note.
TEST_P(EveryPlace, TheDebugFileOfAnotherBuildIsNotRead) {
    const Outcome intact = intact_run();
    tool({SUM64_OBJCOPY, "--only-keep-debug", SUM64_PROBE, folder_ + "/other.debug"});
    tool({SUM64_OBJCOPY, "-O", "binary", "--only-section=.note.gnu.build-id", SUM64_PROGRAM, folder_ + "/id"});
    tool({SUM64_OBJCOPY, "--update-section", ".note.gnu.build-id=" + folder_ + "/id", folder_ + "/other.debug",
          folder_ + "/other-with-our-id.debug"});
    write_file(place_, file_bytes(folder_ + "/other.debug"));
    EXPECT_EQ(trace_difference(intact, run_failing(program_), true), "") << "another build ID";
    // Only a CRC or the program's own debug information can tell this one.
    if (std::get<0>(GetParam()) == Copy::unlinked || std::get<0>(GetParam()) == Copy::unlinked_compressed) return;
    write_file(place_, file_bytes(folder_ + "/other-with-our-id.debug"));
    EXPECT_EQ(trace_difference(intact, run_failing(program_), true), "") << "this build's ID";
}

std::string copy_and_place(const ::testing::TestParamInfo<std::tuple<Copy, Place>>& param) {
    constexpr const char* copies[] = {"Linked", "Unstripped", "Unlinked", "LinkedCompressed", "UnlinkedCompressed"};
    constexpr const char* places[] = {"Beside", "DotDebug", "DebugRootFolder", "BuildId"};
    return std::string(copies[static_cast<int>(std::get<0>(param.param))]) +
           places[static_cast<int>(std::get<1>(param.param))];
}

INSTANTIATE_TEST_SUITE_P(
    DebugFiles, EveryPlace,
    ::testing::Values(std::tuple{Copy::linked, Place::beside}, std::tuple{Copy::linked, Place::dot_debug},
                      std::tuple{Copy::linked, Place::debug_root_folder}, std::tuple{Copy::linked, Place::build_id},
                      std::tuple{Copy::unstripped, Place::build_id}, std::tuple{Copy::unlinked, Place::build_id},
                      std::tuple{Copy::linked_compressed, Place::beside},
                      std::tuple{Copy::unlinked_compressed, Place::build_id}),
    copy_and_place);

// Whether a damaged copy of a program still loads as the intact one does:
// the same bytes wherever the loader reads (the file header but for its
// section fields, the program headers, every loadable segment).
bool still_loads(const std::string& intact, const std::string& damaged) {
    using Header = ElfW(Ehdr);
    using Segment = ElfW(Phdr);
    Header header;
    std::memcpy(&header, intact.data(), sizeof header);
    Header damaged_header{};
    if (damaged.size() < sizeof header) return false;
    std::memcpy(&damaged_header, damaged.data(), sizeof damaged_header);
    damaged_header.e_shoff = header.e_shoff;
    damaged_header.e_shnum = header.e_shnum;
    damaged_header.e_shstrndx = header.e_shstrndx;
    damaged_header.e_shentsize = header.e_shentsize;
    if (std::memcmp(&damaged_header, &header, sizeof header) != 0) return false;
    // Bounded by the file's size before they are narrowed to a 32-bit size_t.
    const auto same = [&](std::uint64_t offset, std::uint64_t size) {
        const auto at = static_cast<std::size_t>(offset), length = static_cast<std::size_t>(size);
        return offset + size <= damaged.size() && intact.compare(at, length, damaged, at, length) == 0;
    };
    if (!same(header.e_phoff, std::uint64_t{header.e_phnum} * sizeof(Segment))) return false;
    for (std::size_t index = 0; index < header.e_phnum; ++index) {
        Segment segment;
        std::memcpy(&segment, intact.data() + header.e_phoff + index * sizeof segment, sizeof segment);
        if (segment.p_type != PT_NULL && !same(segment.p_offset, segment.p_filesz)) return false;
    }
    return true;
}

// The program's own file, damaged wherever it still loads: its section
// headers, its symbol table and its debug information.
TEST_F(DebugFiles, NoDamageToTheProgramsOwnFileCrashesHangsOrMisleadsTheTrace) {
    const Outcome intact = run_failing(SUM64_PROGRAM);
    ASSERT_EQ(intact.status, 101);
    const std::string program = file_bytes(SUM64_PROGRAM);
    const std::string copy = folder_ + "/sum64";
    std::size_t runs = 0;
    test_support::for_each_damaged_form(program, [&](const DamagedFile& form) {
        if (!still_loads(program, form.bytes)) return;
        ++runs;
        write_file(copy, form.bytes);
        fs::permissions(copy, fs::perms::owner_all);
        // Spoiled debug information of the program's own is still its own:
        // only the structure can be checked, not the content.
        EXPECT_EQ(trace_difference(intact, run_failing(copy), form.structure_damaged), "") << form.name;
    });
    EXPECT_GT(runs, 50u);
}

// The loader lists the system's own code by a bare name, linux-vdso.so.1;
// whatever of that name lies in the current folder is never opened.
TEST_F(DebugFiles, NothingInTheCurrentFolderIsRead) {
    const Outcome clean = run_failing(SUM64_PROGRAM);
    ASSERT_EQ(clean.status, 101);
    const std::string planted = work_ + "/linux-vdso.so.1";
    const std::string program = file_bytes(SUM64_PROGRAM);
    const struct {
        std::string name;
        std::string bytes;  // a FIFO where empty and `fifo`
        bool fifo = false;
    } kinds[] = {{"an empty file", ""},
                 {"a FIFO", "", true},
                 {"a cut program", program.substr(0, 1000)},
                 {"the program", program}};
    for (const auto& kind : kinds) {
        std::error_code ignored;
        fs::remove_all(planted, ignored);
        if (kind.fifo) {
            ASSERT_EQ(::mkfifo(planted.c_str(), 0644), 0);
        } else {
            write_file(planted, kind.bytes);
        }
        const Outcome outcome = run_failing(SUM64_PROGRAM);
        EXPECT_EQ(outcome.status, 101) << kind.name;
        EXPECT_EQ(outcome.errors, clean.errors) << kind.name;
    }
}

// Names and file names from a debug file are written as safe text: a control
// character or a byte of an invalid UTF-8 sequence becomes U+FFFD, so that
// no debug file adds a line or a terminal sequence to the report.
TEST_F(DebugFiles, NamesFromADebugFileAreWrittenAsSafeText) {
    tool({SUM64_OBJCOPY, "--only-keep-debug", SUM64_PROGRAM, folder_ + "/sum64.debug"});
    std::string debug_file = file_bytes(folder_ + "/sum64.debug");
    const std::string hostile_function = "run\nsum\a\x1b[2J\xff\xfex";
    const std::string hostile_file =
        "m\na\a\xff"
        "cpp";
    const std::pair<std::string, std::string> replacements[] = {{"run_sum_command", hostile_function},
                                                                {"main.cpp", hostile_file}};
    for (const auto& [name, hostile] : replacements) {
        ASSERT_EQ(name.size(), hostile.size());
        for (std::size_t at = debug_file.find(name); at != std::string::npos; at = debug_file.find(name, at)) {
            debug_file.replace(at, name.size(), hostile);
        }
    }
    write_file(folder_ + "/sum64.debug", debug_file);
    const std::string copy = folder_ + "/sum64";
    tool({SUM64_OBJCOPY, "--strip-all", SUM64_PROGRAM, copy});
    tool({SUM64_OBJCOPY, "--add-gnu-debuglink=" + folder_ + "/sum64.debug", copy});

    const Outcome original = run_failing(SUM64_PROGRAM);
    const Outcome hostile = run_failing(copy);
    EXPECT_EQ(hostile.status, 101);
    // The header's position is the program's own; only the trace is rewritten.
    const std::size_t trace_at = original.errors.find("stack backtrace:\n");
    ASSERT_NE(trace_at, std::string::npos);
    std::string expected = original.errors;
    const std::string fffd = "\xef\xbf\xbd";
    const std::pair<std::string, std::string> safe[] = {
        {"run_sum_command", "run" + fffd + "sum" + fffd + fffd + "[2J" + fffd + fffd + "x"},
        {"main.cpp", "m" + fffd + "a" + fffd + fffd + "cpp"}};
    for (const auto& [name, written] : safe) {
        for (std::size_t at = expected.find(name, trace_at); at != std::string::npos;
             at = expected.find(name, at + written.size())) {
            expected.replace(at, name.size(), written);
        }
    }
    EXPECT_NE(expected, original.errors);
    EXPECT_EQ(printable(hostile.errors), printable(expected));
}

}  // namespace
}  // namespace sum64
