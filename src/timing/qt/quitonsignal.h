// Ends Qt's event loop on a termination signal, so the program exits as it does on "Exit".
#pragma once

#include <QObject>
#include <csignal>
#include <initializer_list>
#include <vector>

class QSocketNotifier;

namespace steptrace {

// A signal handler may do almost nothing, so it only writes one byte to a socket; the event
// loop reads it and quits, and main() returns after the window and its timers are destroyed:
// the exit status is 0, as after "Exit". One object at a time; made on the GUI thread after
// the application object. Its destruction restores the handlers it replaced.
class QuitOnSignal : public QObject {
    Q_OBJECT
public:
    explicit QuitOnSignal(std::initializer_list<int> signalNumbers, QObject* parent = nullptr);
    ~QuitOnSignal() override;

    QuitOnSignal(const QuitOnSignal&) = delete;
    QuitOnSignal& operator=(const QuitOnSignal&) = delete;

private:
    struct Replaced {
        int signalNumber;
        struct sigaction previous;
    };

    int sockets_[2] = {-1, -1};  // [0] read by the event loop, [1] written by the handler
    QSocketNotifier* notifier_ = nullptr;
    std::vector<Replaced> replaced_;
};

}  // namespace steptrace
