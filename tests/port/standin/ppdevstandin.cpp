// A stand-in for the kernel's ppdev device, for tests: preloaded (or linked) into a program, it
// makes one path behave as /dev/parportN does for open, close and the ioctl requests PPEXCL,
// PPCLAIM, PPRELEASE, PPWDATA, PPRDATA and PPRSTATUS, with the simulated plotter on its lines.
//
// Written from the kernel's ppdev interface (linux/ppdev.h, the parport and ppdev chapters of
// the driver-API documentation):
// - opening registers nothing; the first PPCLAIM registers the device on the port, exclusively
//   when PPEXCL came before it; PPEXCL after that registration is refused (EINVAL) unless the
//   registration already was exclusive;
// - PPCLAIM on a claimed port is refused (EINVAL); every request but PPCLAIM and PPEXCL needs
//   the claim, PPRELEASE included, and is refused (EINVAL) without it;
// - closing a claimed port releases it (the kernel notes that user space forgot).
//
// Set by the environment, read at each open of the path:
//   PPDEV_STANDIN_PATH     the path that is the device; every other path is left alone
//   PPDEV_STANDIN_LOG      a file that gets one line per call, in order (appended)
//   PPDEV_STANDIN_FAULT    open-eacces: the open is refused (EACCES)
//                          claim-ebusy: the claim is refused (EBUSY)
//                          claim-enxio: the registration is refused (ENXIO), as the kernel does
//                                       for PPEXCL when another driver has registered
//                          write-enodev:N, write-eio:N: the device goes away after N data
//                                       writes; from then on every request fails so
//                          kill:N: the program is killed (SIGKILL) inside its Nth data write,
//                                  once the plotter has taken the byte and the log has it
//   PPDEV_STANDIN_PLOTTER  W,H,X0,Y0: the plotter's travel area and start, in steps
//
// Log lines: "open", "close", "close claimed" (closed without PPRELEASE), "PPEXCL", "PPCLAIM",
// "PPRELEASE", "PPWDATA <byte>", "PPRDATA <byte>", "PPRSTATUS <byte>", each failure followed by
// its errno name: "PPCLAIM EBUSY", "PPWDATA 19 ENODEV", "open EACCES".
//
// The real functions are found with dlsym(RTLD_NEXT), so a sanitizer runtime loaded before this
// library keeps intercepting them.
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "plotter/plottermodel.h"

namespace {

using OpenFunction = int (*)(const char*, int, ...);
using CloseFunction = int (*)(int);
using IoctlFunction = int (*)(int, unsigned long, ...);

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

OpenFunction realOpen() {
    static const OpenFunction function = next<OpenFunction>("open");
    return function;
}
OpenFunction realOpen64() {
    static const OpenFunction function = next<OpenFunction>("open64");
    return function;
}
CloseFunction realClose() {
    static const CloseFunction function = next<CloseFunction>("close");
    return function;
}
IoctlFunction realIoctl() {
    static const IoctlFunction function = next<IoctlFunction>("ioctl");
    return function;
}

enum class Fault {
    None,
    OpenRefused,
    ClaimBusy,
    ClaimNoDevice,
    WriteNoDevice,
    WriteIoError,
    KilledInWrite
};

struct Config {
    Fault fault = Fault::None;
    long writesBeforeFault = 0;
    steptrace::PlotterGeometry geometry;
};

Config readConfig() {
    Config config;
    if (const char* fault = std::getenv("PPDEV_STANDIN_FAULT")) {
        const std::string text(fault);
        const std::size_t colon = text.find(':');
        const std::string kind = text.substr(0, colon);
        if (colon != std::string::npos) config.writesBeforeFault = std::atol(fault + colon + 1);
        if (kind == "open-eacces") config.fault = Fault::OpenRefused;
        if (kind == "claim-ebusy") config.fault = Fault::ClaimBusy;
        if (kind == "claim-enxio") config.fault = Fault::ClaimNoDevice;
        if (kind == "write-enodev") config.fault = Fault::WriteNoDevice;
        if (kind == "write-eio") config.fault = Fault::WriteIoError;
        if (kind == "kill") config.fault = Fault::KilledInWrite;
    }
    if (const char* plotter = std::getenv("PPDEV_STANDIN_PLOTTER")) {
        steptrace::PlotterGeometry& g = config.geometry;
        std::sscanf(plotter, "%d,%d,%d,%d", &g.width, &g.height, &g.startX, &g.startY);
    }
    return config;
}

// One open of the device: what the kernel keeps per open file.
struct Device {
    int fd = -1;
    Config config;
    steptrace::PlotterModel plotter;
    bool exclusive = false;   // PPEXCL was asked for
    bool registered = false;  // the first claim registered the device on the port
    bool claimed = false;
    bool gone = false;  // the device went away
    long writes = 0;    // data writes made
};

std::mutex mutex;
std::optional<Device> device;  // at most one open at a time

bool isDevicePath(const char* path) {
    const char* standin = std::getenv("PPDEV_STANDIN_PATH");
    return path != nullptr && standin != nullptr && std::strcmp(path, standin) == 0;
}

void log(const std::string& line) {
    const char* file = std::getenv("PPDEV_STANDIN_LOG");
    if (file == nullptr) return;
    const int fd = realOpen()(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t written = ::write(fd, text.data(), text.size());
    realClose()(fd);
}

int failWith(const std::string& line, int err) {
    log(line + " " + strerrorname_np(err));
    errno = err;
    return -1;
}

const char* requestName(unsigned long request) {
    switch (request) {
        case PPEXCL:
            return "PPEXCL";
        case PPCLAIM:
            return "PPCLAIM";
        case PPRELEASE:
            return "PPRELEASE";
        case PPWDATA:
            return "PPWDATA";
        case PPRDATA:
            return "PPRDATA";
        case PPRSTATUS:
            return "PPRSTATUS";
        default:
            return "unknown";
    }
}

int openDevice(const char* path, OpenFunction real) {
    const std::lock_guard lock(mutex);
    Config config = readConfig();
    if (config.fault == Fault::OpenRefused) return failWith("open", EACCES);
    if (device) return failWith("open", EBUSY);  // the tests open one at a time
    // A real descriptor, so that the number is the program's own until it closes it.
    const int fd = real("/dev/null", O_RDWR | O_CLOEXEC);
    if (fd < 0) return -1;
    (void)path;
    device.emplace();
    device->fd = fd;
    device->config = config;
    device->plotter.setGeometry(config.geometry);
    log("open");
    return fd;
}

int deviceIoctl(unsigned long request, unsigned char* argument) {
    Device& d = *device;
    const std::string name = requestName(request);
    if (d.gone) {
        return failWith(name, d.config.fault == Fault::WriteIoError ? EIO : ENODEV);
    }
    if (request == PPEXCL) {
        if (d.registered && !d.exclusive) return failWith(name, EINVAL);
        d.exclusive = true;
        log(name);
        return 0;
    }
    if (request == PPCLAIM) {
        if (d.claimed) return failWith(name, EINVAL);
        if (d.config.fault == Fault::ClaimNoDevice && !d.registered) return failWith(name, ENXIO);
        if (d.config.fault == Fault::ClaimBusy) return failWith(name, EBUSY);
        d.registered = true;
        d.claimed = true;
        log(name);
        return 0;
    }
    if (!d.claimed) return failWith(name, EINVAL);
    switch (request) {
        case PPRELEASE:
            d.claimed = false;
            log(name);
            return 0;
        case PPWDATA: {
            const std::string line = name + " " + std::to_string(*argument);
            const bool faulty =
                d.config.fault == Fault::WriteNoDevice || d.config.fault == Fault::WriteIoError;
            if (faulty && d.writes >= d.config.writesBeforeFault) {
                d.gone = true;
                return failWith(line, d.config.fault == Fault::WriteIoError ? EIO : ENODEV);
            }
            ++d.writes;
            d.plotter.dataWritten(*argument);
            log(line);
            if (d.config.fault == Fault::KilledInWrite && d.writes == d.config.writesBeforeFault)
                ::raise(SIGKILL);
            return 0;
        }
        case PPRDATA:
            *argument = d.plotter.dataRegister();
            log(name + " " + std::to_string(*argument));
            return 0;
        case PPRSTATUS:
            *argument = d.plotter.status();
            log(name + " " + std::to_string(*argument));
            return 0;
        default:
            return failWith(name, EINVAL);
    }
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    if (isDevicePath(path)) return openDevice(path, realOpen());
    return realOpen()(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    if (isDevicePath(path)) return openDevice(path, realOpen64());
    return realOpen64()(path, flags, mode);
}

int close(int fd) {
    {
        const std::lock_guard lock(mutex);
        if (device && device->fd == fd) {
            // The kernel releases a port that is closed while claimed.
            log(device->claimed ? "close claimed" : "close");
            device.reset();
        }
    }
    return realClose()(fd);
}

int ioctl(int fd, unsigned long request, ...) noexcept {
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    {
        const std::lock_guard lock(mutex);
        if (device && device->fd == fd) {
            return deviceIoctl(request, static_cast<unsigned char*>(argument));
        }
    }
    return realIoctl()(fd, request, argument);
}

}  // extern "C"
