/* Runs a program several times on one input and reports the median wall
 * time and the largest peak resident set of the program itself.
 *
 *   measure RUNS INPUT file|pipe OUTPUT PROGRAM [ARGUMENT...]
 *
 * "file" gives the program the input file as its standard input; "pipe"
 * feeds it through a pipe from a child that copies the file. The program's
 * standard output of the last run goes to OUTPUT. Prints one line:
 * "MEDIAN_SECONDS PEAK_RSS_KIB EXIT_STATUS USER_SECONDS SYSTEM_SECONDS
 * PAGE_FAULTS" (user and system time and the minor page faults are medians
 * too), or "timeout" when a run took
 * longer than SUM64_BENCH_TIMEOUT seconds (default 30). Runs stop early
 * once they have taken 10 seconds together. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static void die(const char* what) {
    perror(what);
    exit(2);
}

/* Copies the file into the pipe the way a shell's cat would. */
static pid_t start_feeder(const char* input, int pipe_write) {
    const pid_t pid = fork();
    if (pid < 0) die("fork");
    if (pid > 0) return pid;
    signal(SIGPIPE, SIG_DFL);
    const int fd = open(input, O_RDONLY);
    if (fd < 0) die(input);
    static char chunk[131072];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0) _exit(0);
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = write(pipe_write, chunk + done, (size_t)(n - done));
            if (w < 0) _exit(0); /* the program stopped reading */
            done += w;
        }
    }
}

static volatile pid_t running_child;
static volatile sig_atomic_t timed_out;

static void stop_running_child(int signal_number) {
    (void)signal_number;
    timed_out = 1;
    kill(running_child, SIGKILL);
}

static int compare_doubles(const void* a, const void* b) {
    const double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

static double median(double* values, int count) {
    qsort(values, (size_t)count, sizeof *values, compare_doubles);
    return count % 2 ? values[count / 2] : (values[count / 2 - 1] + values[count / 2]) / 2;
}

int main(int argc, char** argv) {
    if (argc < 6) {
        fprintf(stderr, "usage: measure RUNS INPUT file|pipe OUTPUT PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    int runs = atoi(argv[1]);
    const char* timeout_text = getenv("SUM64_BENCH_TIMEOUT");
    const unsigned timeout = timeout_text ? (unsigned)atoi(timeout_text) : 30;
    double spent = 0;
    signal(SIGALRM, stop_running_child);
    const char* input = argv[2];
    const int use_pipe = strcmp(argv[3], "pipe") == 0;
    const char* output = argv[4];
    char** program = argv + 5;
    double* times = calloc((size_t)runs, sizeof *times);
    double* user_times = calloc((size_t)runs, sizeof *user_times);
    double* system_times = calloc((size_t)runs, sizeof *system_times);
    double* faults = calloc((size_t)runs, sizeof *faults);
    long peak_kib = 0;
    int status_code = 0;

    for (int run = 0; run < runs; ++run) {
        int in_fd;
        int pipe_fds[2] = {-1, -1};
        pid_t feeder = -1;
        if (use_pipe) {
            if (pipe(pipe_fds) != 0) die("pipe");
            feeder = start_feeder(input, pipe_fds[1]);
            close(pipe_fds[1]);
            in_fd = pipe_fds[0];
        } else {
            in_fd = open(input, O_RDONLY);
            if (in_fd < 0) die(input);
        }
        const int out_fd = open(output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out_fd < 0) die(output);

        const double start = now();
        const pid_t pid = fork();
        if (pid < 0) die("fork");
        if (pid == 0) {
            dup2(in_fd, 0);
            dup2(out_fd, 1);
            const int null_fd = open("/dev/null", O_WRONLY);
            dup2(null_fd, 2);
            execvp(program[0], program);
            _exit(127);
        }
        close(in_fd);
        close(out_fd);
        int status;
        struct rusage usage;
        running_child = pid;
        alarm(timeout);
        while (wait4(pid, &status, 0, &usage) < 0) {
            if (errno != EINTR) die("wait4");
        }
        alarm(0);
        if (timed_out) {
            if (feeder > 0) kill(feeder, SIGKILL);
            printf("timeout\n");
            return 0;
        }
        times[run] = now() - start;
        user_times[run] = (double)usage.ru_utime.tv_sec + (double)usage.ru_utime.tv_usec * 1e-6;
        system_times[run] = (double)usage.ru_stime.tv_sec + (double)usage.ru_stime.tv_usec * 1e-6;
        faults[run] = (double)usage.ru_minflt;
        spent += times[run];
        if (usage.ru_maxrss > peak_kib) peak_kib = usage.ru_maxrss;
        status_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (feeder > 0) waitpid(feeder, NULL, 0);
        if (spent > 10 && run + 1 < runs) runs = run + 1;
    }
    printf("%.6f %ld %d %.6f %.6f %.0f\n", median(times, runs), peak_kib, status_code, median(user_times, runs),
           median(system_times, runs), median(faults, runs));
    return 0;
}
