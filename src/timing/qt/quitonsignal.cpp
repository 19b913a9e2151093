// Ends Qt's event loop on a termination signal, so the program exits as it does on "Exit".
#include "timing/qt/quitonsignal.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <stdexcept>

#include "text/messages.h"

namespace steptrace {

namespace {

// The handler's end of the socket pair; -1 while no object is installed.
volatile std::sig_atomic_t signalSocket = -1;

extern "C" void onSignal(int) {
    const int savedErrno = errno;
    const char byte = 1;
    // A full socket already holds a byte that will quit the loop; nothing is lost.
    [[maybe_unused]] const ssize_t written = ::write(signalSocket, &byte, 1);
    errno = savedErrno;
}

}  // namespace

QuitOnSignal::QuitOnSignal(std::initializer_list<int> signalNumbers, QObject* parent)
    : QObject(parent) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, sockets_) != 0) {
        throw std::runtime_error(messages::systemCallFailed("socketpair", errno));
    }
    signalSocket = sockets_[1];
    notifier_ = new QSocketNotifier(sockets_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (::read(sockets_[0], bytes, sizeof bytes) > 0) {
        }
        QCoreApplication::quit();
    });

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : signalNumbers) {
        Replaced replaced{signalNumber, {}};
        if (::sigaction(signalNumber, &action, &replaced.previous) == 0) {
            replaced_.push_back(replaced);
        }
    }
}

QuitOnSignal::~QuitOnSignal() {
    for (const Replaced& replaced : replaced_) {
        ::sigaction(replaced.signalNumber, &replaced.previous, nullptr);
    }
    signalSocket = -1;
    delete notifier_;
    ::close(sockets_[0]);
    ::close(sockets_[1]);
}

}  // namespace steptrace
