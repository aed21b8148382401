// Runs a command, waits for every process it leaves behind as well (their
// orphans are adopted here), and writes the largest peak resident size among
// them, in KiB, to a file; ends with the command's status, or 128 plus the
// signal that ended it:
//   sum64_process_tree_peak FILE COMMAND [ARGUMENT]...
// The trace's reader is a child of the program that may outlive it by a
// moment, so the program's own peak does not tell what the trace cost.
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

int main(int argc, char** argv) {
    if (argc < 3 || ::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) return 125;
    const pid_t command = ::fork();
    if (command < 0) return 125;
    if (command == 0) {
        ::execv(argv[2], argv + 2);
        ::_exit(127);
    }
    int command_status = 0;
    for (;;) {
        int status = 0;
        const pid_t ended = ::wait(&status);
        if (ended < 0 && errno == EINTR) continue;
        if (ended < 0) break;
        if (ended == command) command_status = status;
    }
    rusage usage{};
    if (::getrusage(RUSAGE_CHILDREN, &usage) != 0) return 125;
    std::ofstream(argv[1]) << usage.ru_maxrss << "\n";
    return WIFEXITED(command_status) ? WEXITSTATUS(command_status) : 128 + WTERMSIG(command_status);
}
