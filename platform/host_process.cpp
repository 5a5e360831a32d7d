// Process exit through the restore procedures, fatal signals and std::terminate as run-time
// errors, break keys ignored, SIGHUP and SIGTERM remembered as a hang-up.
#include "platform/host_process.h"

#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>

namespace {

void real_exit(int code) { std::exit(code); }

constexpr host_process_ops real_process_ops = {real_exit};

// Restore procedures; a handful of devices register one each.
constexpr int restore_slots = 16;
void (*restores[restore_slots])() = {};
int restore_count = 0;

void (*runtime_handler)(int, uint64_t) = nullptr;
volatile sig_atomic_t hangup_flag = 0;
volatile sig_atomic_t in_fatal = 0;

// Room for the handler when the fault was a stack overflow: the whole fatal-error road
// (screen drawing, the caller's line, the error log) runs on it.
alignas(16) char alternate_stack[262144];

struct fatal_signal {
    int signal_number;
    int error_number;
};
constexpr fatal_signal fatal_signals[] = {
    {SIGSEGV, host_error_protection},      {SIGBUS, host_error_protection},
    {SIGFPE, host_error_division},         {SIGILL, host_error_illegal},
    {SIGABRT, host_error_invalid_pointer},
};

uint64_t faulting_address(const siginfo_t* info, void* context) {
    const ucontext_t* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    if (uc) return uint64_t(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
    if (uc) return uint64_t(uint32_t(uc->uc_mcontext.gregs[REG_EIP]));
#elif defined(__aarch64__)
    if (uc) return uint64_t(uc->uc_mcontext.pc);
#elif defined(__arm__)
    if (uc) return uint64_t(uc->uc_mcontext.arm_pc);
#else
    (void)uc;
#endif
    return info ? uint64_t(reinterpret_cast<uintptr_t>(info->si_addr)) : 0;
}

// A fault while handling a fault, or a handler stuck for a minute: put the devices back
// and end at once.
[[noreturn]] void emergency_exit() {
    host_run_restores();
    ::_exit(99);
}

void on_watchdog(int) { emergency_exit(); }

void run_runtime_error(int error_number, uint64_t address) {
    if (in_fatal) emergency_exit();
    in_fatal = 1;
    struct sigaction watchdog = {};
    watchdog.sa_handler = on_watchdog;
    sigemptyset(&watchdog.sa_mask);
    ::sigaction(SIGALRM, &watchdog, nullptr);
    ::alarm(60);
    if (runtime_handler) runtime_handler(error_number, address);
    host_exit(99);
}

void on_fatal_signal(int signal_number, siginfo_t* info, void* context) {
    int error_number = host_error_protection;
    for (const fatal_signal& f : fatal_signals)
        if (f.signal_number == signal_number) error_number = f.error_number;
    run_runtime_error(error_number, faulting_address(info, context));
}

void on_terminate() {
    run_runtime_error(host_error_illegal, uint64_t(reinterpret_cast<uintptr_t>(__builtin_return_address(0))));
}

void on_hangup(int) { hangup_flag = 1; }

}  // namespace

host_process_ops host_process = real_process_ops;

void reset_host_process() {
    host_process = real_process_ops;
    for (auto& r : restores) r = nullptr;
    restore_count = 0;
    runtime_handler = nullptr;
    hangup_flag = 0;
    in_fatal = 0;
}

void host_run_restores() {
    for (int i = restore_count - 1; i >= 0; i--) {
        void (*restore)() = restores[i];
        restores[i] = nullptr;
        if (restore) restore();
    }
}

void host_exit(int code) {
    host_run_restores();
    host_process.exit(code);
    std::_Exit(code);
}

void host_add_restore(void (*restore)()) {
    if (!restore) return;
    for (int i = 0; i < restore_count; i++)
        if (restores[i] == restore) return;
    if (restore_count < restore_slots) restores[restore_count++] = restore;
}

void host_set_runtime_error_handler(void (*handler)(int, uint64_t)) { runtime_handler = handler; }

void host_install_signal_handlers() {
    stack_t stack = {};
    stack.ss_sp = alternate_stack;
    stack.ss_size = sizeof alternate_stack;
    ::sigaltstack(&stack, nullptr);

    struct sigaction fatal = {};
    fatal.sa_sigaction = on_fatal_signal;
    fatal.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&fatal.sa_mask);
    for (const fatal_signal& f : fatal_signals) ::sigaction(f.signal_number, &fatal, nullptr);
    std::set_terminate(on_terminate);

    struct sigaction hangup = {};
    hangup.sa_handler = on_hangup;
    hangup.sa_flags = 0;  // no SA_RESTART: a blocked poll() returns with EINTR
    sigemptyset(&hangup.sa_mask);
    ::sigaction(SIGHUP, &hangup, nullptr);
    ::sigaction(SIGTERM, &hangup, nullptr);

    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
    // A write past the host's file-size limit then comes back short, as on a full disk.
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

void host_ignore_break_keys() {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, nullptr);
    ::sigaction(SIGQUIT, &ignore, nullptr);
    ::sigaction(SIGTSTP, &ignore, nullptr);
}

bool host_hangup_signalled() { return hangup_flag != 0; }

void host_signal_hangup_for_test() { hangup_flag = 1; }
