#pragma once
// One request of a kind out at a time, for queries whose replies carry nothing that tells which
// request they answer. A request asked for while another is out waits until that one has been
// answered (or given up) and replaces any request already waiting; the reply of a replaced request
// is dropped. So every reply the owner accepts belongs to the latest request it made.

#include <QObject>
#include <QTimer>

#include <functional>

class KVRequestGate : public QObject {
    Q_OBJECT

public:
    // A request unanswered this long is given up (a refused query is never answered), so the
    // requests after it are not held back for ever.
    static constexpr int kGiveUpMs = 30000;

    explicit KVRequestGate(QObject* parent = nullptr);

    // A new request: sent now when nothing is out, otherwise once the request out has ended.
    void ask(std::function<void()> send);
    // The next part of the request being answered (its next page): sent at once.
    void follow(std::function<void()> send);
    // A reply arrived. True when it answers the latest request; false for a reply nothing is out
    // for, and for the reply of a replaced request (the waiting request goes out then).
    bool answer();
    // Forgets what is out and what waits (their replies can no longer come: a new connection).
    void reset();

    // Something is out or waiting.
    bool busy() const { return out_ || static_cast<bool>(waiting_); }
    void setGiveUpMs(int ms) { giveUp_.setInterval(ms); }

signals:
    // The request out was given up and none was waiting.
    void gaveUp();

private:
    void send(const std::function<void()>& send);
    void onGiveUp();

    bool out_ = false;
    std::function<void()> waiting_;
    QTimer giveUp_;
};
