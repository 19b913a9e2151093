// Atomic write of the plot file: temporary file in the same folder, then rename.
#include "convert/plotfileoutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "convert/converterror.h"
#include "text/messages.h"

namespace steptrace::convert {

void writePlotFile(const std::string& path, const std::string& text) {
    const std::filesystem::path target(path);
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) throw ConvertError(messages::cannotWritePlot(path, std::strerror(errno)));
    const auto fail = [&](int error) {
        ::close(fd);
        ::unlink(name.data());
        throw ConvertError(messages::cannotWritePlot(path, std::strerror(error)));
    };
    for (std::size_t written = 0; written < text.size();) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        written += static_cast<std::size_t>(n);
    }
    // mkstemp makes the file private; a plot file is an ordinary document.
    if (::fchmod(fd, 0644) != 0 || ::fsync(fd) != 0) fail(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(name.data());
        throw ConvertError(messages::cannotWritePlot(path, std::strerror(error)));
    }
    if (std::rename(name.data(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(name.data());
        throw ConvertError(messages::cannotWritePlot(path, std::strerror(error)));
    }
}

void checkPlotIsNotTheDrawing(const std::string& plotPath, const std::string& drawingPath) {
    struct stat plot {};
    struct stat drawing {};
    if (::stat(plotPath.c_str(), &plot) != 0 || ::stat(drawingPath.c_str(), &drawing) != 0) return;
    if (plot.st_dev == drawing.st_dev && plot.st_ino == drawing.st_ino) {
        throw ConvertError(messages::plotIsTheDrawing(plotPath));
    }
}

}  // namespace steptrace::convert
