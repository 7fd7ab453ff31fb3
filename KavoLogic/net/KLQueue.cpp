#include "net/KLQueue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <atomic>
#include <cstdio>

struct KLQueue::Private {
    QString label;
    QThread thread;
    QObject* context = nullptr;
    // Items queued and not yet finished: the destructor drains until it reaches zero, so work
    // queued by queued work still runs.
    std::atomic<long> pending{0};
};

KLQueue::KLQueue(const QString& label) : d(std::make_unique<Private>()) {
    d->label = label;
    d->thread.setObjectName(label);
    d->context = new QObject;
    d->context->moveToThread(&d->thread);
    d->thread.start();
}

KLQueue::~KLQueue() {
    if (isCurrent()) {
        // A thread cannot join itself: stop its loop and let the thread object go with the process.
        std::fprintf(stderr, "KLQueue %s destroyed on its own thread\n", qPrintable(d->label));
        d->thread.quit();
        (void)d.release();
        return;
    }
    do {
        sync([] {});
    } while (d->pending.load() > 0);
    // Delete the context on its own thread, so objects parented to it go where they live.
    sync([this] {
        delete d->context;
        d->context = nullptr;
    });
    d->thread.quit();
    d->thread.wait();
}

QString KLQueue::label() const {
    return d->label;
}

void KLQueue::async(std::function<void()> fn) {
    if (!fn) return;
    Private* p = d.get();
    p->pending.fetch_add(1);
    QMetaObject::invokeMethod(
        p->context,
        [p, fn = std::move(fn)] {
            fn();
            p->pending.fetch_sub(1);
        },
        Qt::QueuedConnection);
}

void KLQueue::sync(const std::function<void()>& fn) {
    if (!fn) return;
    if (isCurrent()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(
        d->context, [&fn] { fn(); }, Qt::BlockingQueuedConnection);
}

bool KLQueue::isCurrent() const {
    return QThread::currentThread() == &d->thread;
}

QThread* KLQueue::thread() const {
    return &d->thread;
}

QObject* KLQueue::context() const {
    return d->context;
}

void KLMainQueue::async(std::function<void()> fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!fn || !app) return;
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

bool KLMainQueue::isCurrent() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}
