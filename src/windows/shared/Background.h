#pragma once
// Work that may take long (downloads) runs on its own thread; its result comes back to
// the UI thread through the event loop, and only while the object that asked still
// exists. Join() waits for the work, for windows that close.
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <thread>

namespace kivo {

// Calls `fn` on the UI thread later, if `guard` still exists then.
template <class TObject, class TFn>
void PostToUi(TObject* guard, TFn fn)
{
    QPointer<TObject> weak(guard);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [weak, fn = std::move(fn)]() mutable {
            if (weak)
                fn();
        },
        Qt::QueuedConnection);
}

// One background job at a time for a window.
class TBackgroundJob {
public:
    ~TBackgroundJob() { Join(); }
    // Starts the work on a new thread (the previous one is waited for first).
    void Start(std::function<void()> work)
    {
        Join();
        Thread = std::thread(std::move(work));
    }
    void Join()
    {
        if (Thread.joinable())
            Thread.join();
    }
    bool Running() const { return Thread.joinable(); }

private:
    std::thread Thread;
};

} // namespace kivo
