/*
 * Lets one request be out at a time: ask() parks a newer request in waiting_ while one is out, and
 * answer() or the single-shot give-up timer ends it and sends whatever waits. send() marks out_
 * and starts the timer before calling the sender, so a reply arriving during that call still
 * counts.
 */
#include "screens/history/KVRequestGate.h"

KVRequestGate::KVRequestGate(QObject* parent) : QObject(parent) {
    giveUp_.setSingleShot(true);
    giveUp_.setInterval(kGiveUpMs);
    connect(&giveUp_, &QTimer::timeout, this, &KVRequestGate::onGiveUp);
}

void KVRequestGate::ask(std::function<void()> send) {
    if (out_) {
        waiting_ = std::move(send);
        return;
    }
    waiting_ = nullptr;
    this->send(send);
}

void KVRequestGate::follow(std::function<void()> send) {
    this->send(send);
}

bool KVRequestGate::answer() {
    if (!out_) return false;
    out_ = false;
    giveUp_.stop();
    if (!waiting_) return true;
    // Moved out and cleared before sending, so a request asked for from inside next lands in
    // waiting_ instead of being wiped.
    const std::function<void()> next = std::move(waiting_);
    waiting_ = nullptr;
    send(next);
    return false;
}

void KVRequestGate::reset() {
    out_ = false;
    waiting_ = nullptr;
    giveUp_.stop();
}

void KVRequestGate::send(const std::function<void()>& send) {
    out_ = true;
    giveUp_.start();
    send();
}

void KVRequestGate::onGiveUp() {
    out_ = false;
    if (waiting_) {
        const std::function<void()> next = std::move(waiting_);
        waiting_ = nullptr;
        send(next);
        return;
    }
    emit gaveUp();
}
