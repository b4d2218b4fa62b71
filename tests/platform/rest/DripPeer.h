// A slow server on 127.0.0.1: each reply's head goes out at once, then its
// body one piece per interval, paced on the peer's own thread, so that the
// client's speed floor and time ceiling can be met without a sleep in the
// test. One reply per connection, in the order given.
#pragma once

#include <QByteArray>
#include <QString>

#include <thread>
#include <vector>

#include "tests/support/LoopbackListener.h"

class DripPeer {
  public:
    struct Reply {
        QByteArray head;  // status line and headers, blank line included
        QByteArray piece;
        int pieces = 0;
        int intervalMs = 0;
    };

    explicit DripPeer(std::vector<Reply> replies);
    ~DripPeer();
    DripPeer(const DripPeer&) = delete;
    DripPeer& operator=(const DripPeer&) = delete;

    // "http://127.0.0.1:<port>" + path
    QString Url(const QString& path) const;

  private:
    void Serve();
    void Drip(qintptr fd, const Reply& reply);
    // False when the owner stops the peer (or poll fails) before fd is readable.
    bool WaitReadable(qintptr fd);
    // False when the owner stops the peer during the pause.
    bool Pause(int ms);

    LoopbackListener listener_;
    std::vector<Reply> replies_;
    std::thread thread_;
};
