// peak COMMAND...: runs COMMAND, writes the peak resident set of it (KiB,
// from wait4) to descriptor 3, and exits with its status (128 + the signal
// that ended it).
//
// A program started straight from the test process would not do: Linux
// counts the memory of the process that a program replaces into its peak,
// and posix_spawn replaces a copy of the test process, input and all.
// Forked from this small process instead, the program's own peak shows.
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char **argv) {
    if (argc < 2 || fcntl(3, F_SETFD, FD_CLOEXEC) != 0) {
        std::fprintf(stderr, "usage: peak COMMAND... (with descriptor 3)\n");
        return 125;
    }
    pid_t pid = fork();
    if (pid < 0) {
        std::perror("peak: fork");
        return 125;
    }
    if (pid == 0) {
        execvp(argv[1], argv + 1);
        std::perror("peak: exec");
        _exit(127);
    }
    int status;
    rusage usage;
    if (wait4(pid, &status, 0, &usage) < 0) {
        std::perror("peak: wait4");
        return 125;
    }
    dprintf(3, "%ld\n", usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
